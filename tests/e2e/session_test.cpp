#include "e2e_fixture.h"
#include "platform/files/files.h"
#include "robot/session_state.h"
#include "text/encoding.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

sim::ScenarioMessage Message(std::size_t fromMember, std::string fromUserName, std::string content,
                             std::int64_t createTime)
{
    sim::ScenarioMessage message;
    message.from_member = fromMember;
    message.from_user_name = std::move(fromUserName);
    message.content = std::move(content);
    message.create_time = createTime;
    return message;
}

} // namespace

TEST_F(EndToEndTest, SessionStartFillsTheListWithGapsAndWritesTheAnswer)
{
    sim::Scenario scenario;
    scenario.members = {
        {"@a1", "张三", "zhangsan", "/head/a1"},
        {"@b2", "李四😀", "", ""}, // no alias and no picture: no row
        {"@c3", "王五", "", "/head/c3"},
        {"@@g4", "群聊", "", "/head/g4"},
    };
    Start(scenario);
    LogIn();

    ASSERT_TRUE(WaitFor([this] { return RowCount() == 3; }));
    struct Row
    {
        const char* number;
        const char* nick;
        const char* alias;
        const char* user;
    } expected[] = {
        {"1", "张三", "zhangsan", "@a1"},
        {"3", "王五", "", "@c3"},
        {"4", "群聊", "", "@@g4"},
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(row, controls::kColumnNumber), expected[row].number);
        EXPECT_EQ(Cell(row, controls::kColumnNickName), expected[row].nick);
        EXPECT_EQ(Cell(row, controls::kColumnAlias), expected[row].alias);
        EXPECT_EQ(Cell(row, controls::kColumnUserName), expected[row].user);
        EXPECT_EQ(Cell(row, controls::kColumnStatus), "");
        EXPECT_EQ(Gui().ListViewGetStateImage(controls::kContactList, row), 0);
    }
    EXPECT_EQ(Caption(controls::kMainStatusLabel), "澄岚测试号  登陆成功！");

    // 1.txt holds the contact answer in GB18030.
    auto answers = Service().Requests(Endpoint::GetContact);
    ASSERT_EQ(answers.size(), 1u);
    std::string stored = ReadFile(GetRunDirectory() + "/1.txt");
    EXPECT_EQ(stored, Utf8ToGbk(answers[0].answer));
    EXPECT_NE(stored.find(Utf8ToGbk("李四😀")), std::string::npos);

    // webwxinit: 8 digits of r, a body of exactly BaseRequest; the contact list: 13 of r.
    auto init = Service().Requests(Endpoint::WebInit);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].Query("r").size(), 8u);
    nlohmann::json body = nlohmann::json::parse(init[0].body);
    EXPECT_EQ(body.size(), 1u);
    EXPECT_TRUE(body["BaseRequest"]["Uin"].is_string());
    EXPECT_EQ(answers[0].Query("r").size(), 13u);

    SessionFields session = robot().Session().Snapshot();
    EXPECT_EQ(Utf8(session.OwnNickName), "澄岚测试号");
    EXPECT_FALSE(session.SyncKeyString.empty());
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(EndToEndTest, NewsLeadsToOneSyncAndTheFirstTextMessageIsLogged)
{
    sim::Scenario scenario;
    scenario.members = {{"@a1", "张三", "zhangsan", "/head/a1"}};
    Start(scenario);
    LogIn();
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck, 1));

    Service().DeliverMessage(Message(0, "", "你好\r\n第二行", 1700000000));
    ASSERT_TRUE(WaitFor([this] { return !Content(controls::kMessageLog).empty(); }));
    EXPECT_EQ(Content(controls::kMessageLog),
              "【2023-11-15 06:13:20】\r\n【我】<--【张三】：你好\r\n第二行\r\n");

    // A sender no row knows.
    Service().DeliverMessage(Message(0, "@stranger", "hi", 1700000001));
    ASSERT_TRUE(WaitFor(
        [this] { return Content(controls::kMessageLog).find("未知用户") != std::string::npos; }));
    EXPECT_NE(Content(controls::kMessageLog).find("【我】<--【未知用户】：hi\r\n"),
              std::string::npos);

    // Each sync echoed the SyncKey it was given, and the next synccheck carried the new one:
    // the service checks both, and found nothing wrong.
    EXPECT_GE(Service().RequestCount(Endpoint::WebSync), 2u);
    auto syncChecks = Service().Requests(Endpoint::SyncCheck);
    ASSERT_GE(syncChecks.size(), 2u);
    EXPECT_EQ(Utf8(robot().Session().Get(&SessionFields::SyncKeyString)),
              Service().Requests(Endpoint::SyncCheck).back().Query("synckey"));
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(EndToEndTest, ALostSessionSetsTheWindowsBackForANewLogin)
{
    sim::Scenario scenario;
    Start(scenario);
    LogIn();
    ASSERT_TRUE(WaitFor([this] { return RowCount() > 0; }));
    SessionFields before = robot().Session().Snapshot();
    std::size_t jslogins = Service().RequestCount(Endpoint::JsLogin);

    Service().EndSession();
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "登陆"; }));
    EXPECT_EQ(Caption(controls::kMainStatusLabel), "登陆失败！请重新扫描二维码登陆，");
    EXPECT_TRUE(LoginWindowVisible());
    EXPECT_EQ(RowCount(), 0);
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::JsLogin, jslogins + 1));
    // The keys stay until a new login replaces them.
    EXPECT_EQ(robot().Session().Get(&SessionFields::Skey), before.Skey);
    EXPECT_EQ(robot().Workers().RunningCount(), 1u);
}

TEST_F(EndToEndTest, ClosingTheProgramDuringTheLongPollEndsAtOnce)
{
    sim::Scenario scenario;
    scenario.poll_hold = 60s;
    Start(scenario);
    LogIn();
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));
    EndProgram(); // returns only once every worker has been joined
    SUCCEED();
}
