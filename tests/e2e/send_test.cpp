/*
 * End-to-end tests of the send button. Each test starts the simulated service, logs in, waits for
 * the five contact rows, ticks rows and types into the send box, then clicks send. It then checks
 * the status column, the message log, the messages the service recorded and, in one case, the
 * warning box. The helpers below build the scenario, give expected log times on the UTC+8 clock,
 * pull time and arrow out of logged lines, and find a shown message box.
 */
#include "e2e_fixture.h"
#include "sim/wire_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

namespace {

// Five members that the tests read as rows 0 to 4 in this order, so row 0 is "@a", row 2 "@c" and
// row 3 "@d", as the receivers below show.
sim::Scenario FiveContacts()
{
    sim::Scenario scenario;
    scenario.members = {
        {"@a", "甲", "a", "/h/a"}, {"@b", "乙", "b", "/h/b"}, {"@c", "丙", "c", "/h/c"},
        {"@d", "丁", "d", "/h/d"}, {"@e", "戊", "e", "/h/e"},
    };
    return scenario;
}

// A Unix time as "YYYY-MM-DD hh:mm:ss" on the wall clock of UTC+8.
std::string BeijingTime(std::int64_t unixSeconds)
{
    // Adding eight hours and reading the result with gmtime_r gives the UTC+8 wall clock whatever
    // the process zone is, which the zone test changes; 0 becomes "1970-01-01 08:00:00".
    const std::time_t shifted = unixSeconds + 8 * 3600;
    std::tm parts{};
    gmtime_r(&shifted, &parts);
    // The format gives 19 characters for a four-digit year, so 32 bytes hold it with its
    // terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The bracketed time of one logged line, and its arrow: "<--" for a message that came in, "-->"
// for one that was sent.
struct LoggedLine
{
    std::string time;
    std::string arrow;
};

std::vector<LoggedLine> LoggedLines(const std::string& log)
{
    // Group 1 is the text inside 【】 before a CRLF, and group 2 is the arrow after 【我】; log text
    // not shaped so is skipped. The regex is static, so it is built once.
    static const std::regex line("【([^】]*)】\r\n【我】(<--|-->)");
    std::vector<LoggedLine> lines;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it) {
        lines.push_back({(*it)[1].str(), (*it)[2].str()});
    }
    return lines;
}

// Returns the first visible top-level QMessageBox, or null while none is shown, so WaitFor can
// poll it.
QMessageBox* OpenMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

class SendTest : public EndToEndTest
{
protected:
    void Type(const std::string& text) { Gui().SetContent(controls::kSendBox, Gbk(text)); }
    void Tick(int row)
    {
        // Setting a row's state image to checked is how a row is ticked.
        Gui().ListViewSetStateImage(controls::kContactList, row, gui::kRowChecked);
    }
};

TEST_F(SendTest, SendsToEveryTickedRowInOrderWithAStatusEach)
{
    sim::Scenario scenario = FiveContacts();
    // Member index 3, "@d" on row 3, is answered with return code 1205, which its status cell
    // shows after "发送失败".
    scenario.send_ret_by_member = {{3, 1205}};
    Start(scenario);
    LogIn();
    ASSERT_TRUE(WaitFor([this] { return RowCount() == 5; }));
    Tick(0);
    Tick(2);
    Tick(3);
    // Quote, backslash, CRLF and an emoji outside the BMP check that the content reaches the
    // service unchanged.
    const std::string text = "引号\"反斜杠\\换行\r\n表情😀";
    Type(text);
    Click(controls::kSendButton);

    // Row 3 is the last ticked row, so once its status is set, all three sends have been answered.
    ASSERT_TRUE(WaitFor([this] { return !Cell(3, controls::kColumnStatus).empty(); }));
    EXPECT_EQ(Cell(0, controls::kColumnStatus), "发送成功");
    EXPECT_EQ(Cell(1, controls::kColumnStatus), "");
    EXPECT_EQ(Cell(2, controls::kColumnStatus), "发送成功");
    EXPECT_EQ(Cell(3, controls::kColumnStatus), "发送失败 1205");
    EXPECT_EQ(Cell(4, controls::kColumnStatus), "");

    auto sent = Service().SentMessages();
    ASSERT_EQ(sent.size(), 3u);
    // Messages go out in row order: rows 0, 2 and 3.
    const char* receivers[] = {"@a", "@c", "@d"};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].to_user_name, receivers[i]);
        EXPECT_EQ(sent[i].content, text);
        // 17 characters: a 13-digit millisecond stamp followed by four digits, as the next test
        // relies on.
        EXPECT_EQ(sent[i].local_id.size(), 17u);
    }
    // Two successes in the log, none for the failure.
    ASSERT_TRUE(WaitFor(
        [this] { return Content(controls::kMessageLog).find("【丙】") != std::string::npos; }));
    std::string log = Content(controls::kMessageLog);
    // A logged success reads 【我】-->【nick】：text then CRLF; the text keeps its own CRLF.
    EXPECT_NE(log.find("【我】-->【甲】：" + text + "\r\n"), std::string::npos) << log;
    // The failed send to 丁 leaves no trace in the log.
    EXPECT_EQ(log.find("【丁】"), std::string::npos);
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(SendTest, TwoWorkersSendingInOneMillisecondGiveEveryMessageItsOwnId)
{
    // Every message falls into the same millisecond.
    const std::string stamp = "1704067200123";
    // Every message id takes this fixed millisecond as its first 13 digits.
    messageClock = [] { return SystemTime(std::chrono::milliseconds(1704067200123)); };
    Start(FiveContacts());
    LogIn();
    ASSERT_TRUE(WaitFor([this] { return RowCount() == 5; }));
    for (int row = 0; row < 5; ++row) {
        Tick(row);
    }
    Type("x");
    Click(controls::kSendButton);
    // Two clicks start two send workers over the same five ticked rows, so ten messages go out.
    Click(controls::kSendButton);

    ASSERT_TRUE(WaitFor([this] { return Service().SentMessages().size() == 10; }));
    std::set<std::string> ids;
    for (const sim::SentMessage& message : Service().SentMessages()) {
        EXPECT_EQ(message.local_id.substr(0, 13), stamp) << message.local_id;
        EXPECT_TRUE(ids.insert(message.local_id).second) << "repeated " << message.local_id;
    }
    EXPECT_TRUE(Service().Problems().empty());

    // Random tails seldom meet, so the ids above may differ by luck. Certain is this: the rest of
    // that millisecond's ids, drawn from the robot's one source, are all new, and the id after
    // them is in the next millisecond. Had each worker a source of its own, the robot's would
    // give their ids out again.
    constexpr std::size_t kIdsPerMillisecond = 10000; // the four digits after the stamp
    std::size_t rest = 0;
    std::vector<GbkText> again;
    // Drawing further ids from the robot's own source continues the sequence that the workers
    // used.
    GbkText id = robot().MessageIds().Next();
    for (; id.substr(0, 13) == stamp; id = robot().MessageIds().Next()) {
        ++rest;
        if (ids.count(id) != 0) {
            again.push_back(id);
        }
    }
    EXPECT_TRUE(again.empty()) << again.size() << " sent ids given out again, the first "
                               << again.front();
    // With four digits there are 10000 ids per millisecond; ten were sent, so 9990 remain.
    EXPECT_EQ(rest, kIdsPerMillisecond - ids.size());
    // Once the millisecond's ids run out, the next id moves on to ...124.
    EXPECT_EQ(id.substr(0, 13), "1704067200124");
}

TEST_F(SendTest, AnEmptyAnswerShowsTheFailureWithoutACode)
{
    Start(FiveContacts());
    LogIn();
    ASSERT_TRUE(WaitFor([this] { return RowCount() == 5; }));
    Tick(1);
    Type("x");
    // The send request is answered with an empty body, so there is no return code to show.
    Service().InjectFault(Endpoint::SendMsg, sim::Fault::EmptyBody);
    Click(controls::kSendButton);
    ASSERT_TRUE(WaitFor([this] { return !Cell(1, controls::kColumnStatus).empty(); }));
    // The status keeps the space after "发送失败" and ends there, with no code.
    EXPECT_EQ(Cell(1, controls::kColumnStatus), "发送失败 ");
}

TEST_F(SendTest, NoTickedRowShowsTheBoxAndSendsNothing)
{
    Start(FiveContacts());
    LogIn();
    ASSERT_TRUE(WaitFor([this] { return RowCount() == 5; }));
    Type("x");
    Click(controls::kSendButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = OpenMessageBox()) != nullptr; }));
    // The warning's text, title and icon are checked exactly.
    EXPECT_EQ(box->text(), QStringLiteral("未选中目标群！请检查！"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    box->accept();
    // Once the send worker has ended, no message of its can come any more.
    EXPECT_TRUE(WaitFor([this] { return robot().Workers().RunningCount() == 1; }));
    EXPECT_EQ(Service().RequestCount(Endpoint::SendMsg), 0u);
}

TEST_F(SendTest, AReplyIsLoggedOnTheClockOfTheMessageItAnswersInEveryZone)
{
    // POSIX TZ strings, whose offsets have the opposite sign: "<-05>5" is UTC−5 and "<+14>-14" is
    // UTC+14. The log must show UTC+8 in each.
    const char* zones[] = {"<-05>5", "UTC0", "<+08>-8", "<+14>-14"};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        UseTimeZone(zone);
        Start(FiveContacts());
        LogIn();
        ASSERT_TRUE(WaitFor([this] { return RowCount() == 5; }));

        // Read on the clock that stamps the message with the moment the service hands it over.
        const std::int64_t before = sim::UnixSeconds();
        // A text message from member 0 arrives, so the row-0 reply below answers it.
        Service().DeliverMessage(sim::ScenarioMessage::Text(0, "此刻的消息"));
        ASSERT_TRUE(WaitFor([this] {
            return Content(controls::kMessageLog).find("此刻的消息") != std::string::npos;
        }));
        Tick(0);
        Type("reply");
        Click(controls::kSendButton);
        ASSERT_TRUE(WaitFor(
            [this] { return Content(controls::kMessageLog).find("-->") != std::string::npos; }));
        const std::int64_t after = sim::UnixSeconds();

        // Both lines show a moment between the two readings, on the clock of UTC+8.
        const std::string log = Content(controls::kMessageLog);
        const std::vector<LoggedLine> lines = LoggedLines(log);
        // Exactly two lines are expected: the incoming message and the reply.
        ASSERT_EQ(lines.size(), 2u) << log;
        EXPECT_EQ(lines[0].arrow, "<--");
        EXPECT_EQ(lines[1].arrow, "-->");
        for (const LoggedLine& line : lines) {
            // The fixed-width "YYYY-MM-DD hh:mm:ss" text sorts as the time does, so string
            // comparison bounds it.
            EXPECT_GE(line.time, BeijingTime(before)) << log;
            EXPECT_LE(line.time, BeijingTime(after)) << log;
        }
        EXPECT_LE(lines[0].time, lines[1].time) << log;
        // The program ends so that the next zone starts it afresh.
        EndProgram();
    }
}
