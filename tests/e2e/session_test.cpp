#include "e2e_fixture.h"
#include "robot/core/session_state.h"
#include "robot/session_start.h"
#include "text/encoding.h"

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

namespace {

sim::ScenarioMessage Message(int cycle, std::string fromUserName, std::string content,
                             std::int64_t createTime, int msgType = 1)
{
    sim::ScenarioMessage message;
    message.cycle = cycle;
    message.from_user_name = std::move(fromUserName);
    message.content = std::move(content);
    message.create_time = createTime;
    message.msg_type = msgType;
    return message;
}

// The synccheck keys in the order the robot sent them, each once.
std::vector<std::string> SyncKeysSent(const std::vector<sim::RecordedRequest>& checks)
{
    std::vector<std::string> keys;
    for (const sim::RecordedRequest& check : checks) {
        if (keys.empty() || keys.back() != check.Query("synckey")) {
            keys.push_back(check.Query("synckey"));
        }
    }
    return keys;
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
        // Texts that do not come back whole from GB18030 read as the system's text reads them.
        {"a byte that is no UTF-8 and a private-use character",
         "{\"MemberList\":[{\"NickName\":\"\xFF\xE7\x94\xB2\",\"Alias\":\"\xEE\x9E\x8D\"}]}",
         {"1|\xEF\xBF\xBD甲|?||"}},
        {"no MemberList", R"({"BaseResponse":{"Ret":0}})", {}},
        {"empty answer", "", {}},
        {"not JSON", "<html>", {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        std::vector<TextArray> rows = ContactRowsFromAnswer(row.answer);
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
    scenario.members = {{"@a1", "张三😀", "zhangsan", "/head/a1"}};
    scenario.sync_key_values = {650000001, 650000002, 650000003, 1700000000};
    // Three news, each due at a synccheck of its own: a batch of two texts, a picture, and a
    // text from a sender no row knows.
    scenario.messages = {
        Message(1, "@a1", "你好😀\r\n第二行", 1700000000),
        Message(1, "@a1", "second of the batch", 1700000000),
        Message(2, "@a1", "<msg><img length=\"1\"/></msg>", 1700000001, 3),
        Message(3, "@stranger", "hi", 1700000002),
    };
    Start(scenario);
    LogIn();
    ASSERT_TRUE(WaitFor([this] { return RowCount() == 1; }));
    // The emoji's four GB18030 bytes reach the list cell.
    EXPECT_EQ(Gui().ListViewGetItemText(controls::kContactList, 0, controls::kColumnNickName),
              "\xD5\xC5\xC8\xFD\x94\x39\xFC\x36");

    const std::string keyAfterThreeSyncs = "1_650000004|2_650000005|3_650000006|1000_1700000000";
    ASSERT_TRUE(Service().WaitUntil([&](const std::vector<sim::RecordedRequest>& requests) {
        return !requests.empty() && requests.back().endpoint == Endpoint::SyncCheck &&
               requests.back().Query("synckey") == keyAfterThreeSyncs;
    }));
    // Two more checks without news follow, and lead to no sync.
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck,
                                         Service().RequestCount(Endpoint::SyncCheck) + 2));
    // Only the first message of a batch, and no picture; the emoji as it came.
    const std::string log = "【2023-11-15 06:13:20】\r\n【我】<--【张三😀】：你好😀\r\n第二行\r\n"
                            "【2023-11-15 06:13:22】\r\n【我】<--【未知用户】：hi\r\n";
    EXPECT_TRUE(WaitFor([&] { return Content(controls::kMessageLog) == log; }))
        << Content(controls::kMessageLog);
    EXPECT_NE(Gui().GetContent(controls::kMessageLog).find("\x94\x39\xFC\x36"), GbkText::npos);

    // One webwxsync per news, and each synccheck carries the key the last answer gave.
    EXPECT_EQ(Service().RequestCount(Endpoint::WebSync), 3u);
    const std::vector<std::string> expected = {
        "1_650000001|2_650000002|3_650000003|1000_1700000000",
        "1_650000002|2_650000003|3_650000004|1000_1700000000",
        "1_650000003|2_650000004|3_650000005|1000_1700000000",
        keyAfterThreeSyncs,
    };
    EXPECT_EQ(SyncKeysSent(Service().Requests(Endpoint::SyncCheck)), expected);
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(EndToEndTest, ACookieTheServiceChangesDuringTheSessionIsSentBack)
{
    sim::Scenario scenario;
    scenario.members = {{"@a1", "张三", "zhangsan", "/head/a1"}};
    scenario.new_data_ticket_at_sync = true;
    Start(scenario);
    LogIn();
    ASSERT_TRUE(WaitFor([this] { return RowCount() == 1; }));
    const std::string first = Service().CurrentSession().data_ticket;

    // Each webwxsync answer sets a new webwx_data_ticket: the service refuses a request with
    // an older one and notes it.
    for (const char* text : {"one", "two"}) {
        Service().DeliverMessage(sim::ScenarioMessage::Text(0, text));
        ASSERT_TRUE(WaitFor(
            [&] { return Content(controls::kMessageLog).find(text) != std::string::npos; }));
    }
    const std::string renewed = Service().CurrentSession().data_ticket;
    ASSERT_NE(renewed, first);
    Gui().SetContent(controls::kSendBox, Gbk("hello"));
    Gui().ListViewSetStateImage(controls::kContactList, 0, gui::kRowChecked);
    Click(controls::kSendButton);
    ASSERT_TRUE(WaitFor([this] { return Cell(0, controls::kColumnStatus) == "发送成功"; }));

    auto sends = Service().Requests(Endpoint::SendMsg);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_NE(sends[0].Header("Cookie").find("webwx_data_ticket=" + renewed), std::string::npos)
        << sends[0].Header("Cookie");
    EXPECT_NE(robot().Session().Get(&SessionFields::Cookies).find("webwx_data_ticket=" + renewed),
              GbkText::npos);
    EXPECT_EQ(Caption(controls::kLoginButton), "注销");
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
