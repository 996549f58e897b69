#include "e2e_fixture.h"
#include "robot/session_start.h"
#include "robot/session_state.h"
#include "text/encoding.h"

#include <nlohmann/json.hpp>

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

namespace {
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

// The rows of a contact answer, cells 编号, 昵称, 微信号, 微信ID, 状态 joined by "|".
TEST(ContactRowsFromAnswer, RowsNumberedByPlaceWithGaps)
{
    struct Row
    {
        const char* name;
        const char* answer;
        std::vector<std::string> rows;
    };
    const Row table[] = {
        {"second member without alias and picture",
         R"({"MemberList":[{"UserName":"@a","NickName":"甲","Alias":"wa","HeadImgUrl":""},)"
         R"({"UserName":"@b","NickName":"乙","Alias":"","HeadImgUrl":""},)"
         R"({"UserName":"@c","NickName":"丙","Alias":"","HeadImgUrl":"/i"}]})",
         {"1|甲|wa|@a|", "3|丙||@c|"}},
        {"members that are no object and missing cells",
         R"({"MemberList":["x",{"HeadImgUrl":"/i"},7,{"Alias":"z","NickName":"😀"}]})",
         {"2||||", "4|😀|z||"}},
        {"no MemberList", R"({"BaseResponse":{"Ret":0}})", {}},
        {"empty answer", "", {}},
        {"not JSON", "<html>", {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        std::vector<TextArray> rows = ContactRowsFromAnswer(Gbk(row.answer));
        ASSERT_EQ(rows.size(), row.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 5u);
            std::string joined;
            for (std::size_t cell = 0; cell < rows[i].size(); ++cell) {
                joined += (cell == 0 ? "" : "|") + Utf8(rows[i][cell]);
            }
            EXPECT_EQ(joined, row.rows[i]);
        }
    }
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

    // The synccheck after each sync carries the key that the sync's answer gave.
    auto requests = Service().Requests();
    std::size_t syncs = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].endpoint != Endpoint::WebSync || !requests[i].answered) {
            continue;
        }
        std::string expected;
        nlohmann::json answer = nlohmann::json::parse(requests[i].answer);
        for (const auto& item : answer["SyncKey"]["List"]) {
            expected += (expected.empty() ? "" : "|") +
                        std::to_string(item["Key"].get<long long>()) + "_" +
                        std::to_string(item["Val"].get<long long>());
        }
        for (std::size_t j = i + 1; j < requests.size(); ++j) {
            if (requests[j].endpoint == Endpoint::SyncCheck) {
                EXPECT_EQ(requests[j].Query("synckey"), expected);
                ++syncs;
                break;
            }
        }
    }
    EXPECT_GE(syncs, 1u);
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(EndToEndTest, ALostSessionSetsTheWindowsBackForANewLogin)
{
    // Only the test confirms, so the new login after the lost session stays at its QR code.
    sim::Scenario scenario;
    scenario.polls_before_scan = std::nullopt;
    scenario.polls_before_confirm = std::nullopt;
    Start(scenario);
    LogInByHand();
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
    // Every worker is joined, its held poll aborted rather than waited for.
    EXPECT_LT(TimeToEndProgram(), kAtOnce);
}
