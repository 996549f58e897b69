// The long poll against the simulated service: what each synccheck answer leads to, the
// lost-session steps, and the sync state and the session kept through network trouble.
#include "e2e_fixture.h"
#include "robot/core/session_state.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTableWidget>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSessionLost = "登陆失败！请重新扫描二维码登陆，";

std::string SyncCheckAnswer(const std::string& retcode, const std::string& selector)
{
    return "window.synccheck={retcode:\"" + retcode + "\",selector:\"" + selector + "\"}";
}

// The index in requests of the first request of the endpoint after position `after`.
std::optional<std::size_t> NextOf(const std::vector<sim::RecordedRequest>& requests,
                                  Endpoint endpoint, std::size_t after)
{
    for (std::size_t i = after + 1; i < requests.size(); ++i) {
        if (requests[i].endpoint == endpoint) {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t CountBetween(const std::vector<sim::RecordedRequest>& requests, Endpoint endpoint,
                         std::size_t from, std::size_t to)
{
    std::size_t count = 0;
    for (std::size_t i = from + 1; i < to && i < requests.size(); ++i) {
        count += requests[i].endpoint == endpoint ? 1 : 0;
    }
    return count;
}

// The SyncKey of a webwxsync body, as JSON text; empty when it has none.
std::string SyncKeyOfBody(const sim::RecordedRequest& request)
{
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("SyncKey")) {
        return {};
    }
    return body["SyncKey"].dump();
}

// A login that only the live controls move: a new login stays at its code.
sim::Scenario LoginByHand()
{
    sim::Scenario scenario;
    scenario.polls_before_scan = std::nullopt;
    scenario.polls_before_confirm = std::nullopt;
    return scenario;
}

// Waits for the condition with the UI thread's events held back: the test is the UI thread, so
// nothing that a worker queued for it runs meanwhile.
bool WaitHoldingEvents(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

QMessageBox* OpenMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Calls back on the events of one widget, as they are sent.
class EventWatch : public QObject
{
public:
    EventWatch(QObject* watched, std::function<void(QEvent::Type)> seen) : m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_seen(event->type());
        return false;
    }

private:
    std::function<void(QEvent::Type)> m_seen;
};

} // namespace

class LongPollTest : public EndToEndTest
{
protected:
    // Waits until a synccheck has got the scripted answer; its place among all requests.
    std::optional<std::size_t> ScriptedCheckAnswered(const std::string& answer)
    {
        std::optional<std::size_t> found;
        WaitFor([&] {
            auto requests = Service().Requests();
            for (const auto& request : requests) {
                if (request.endpoint == Endpoint::SyncCheck && request.answered &&
                    request.answer == answer) {
                    found = request.index;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    bool LogContains(const std::string& text)
    {
        return Content(controls::kMessageLog).find(text) != std::string::npos;
    }
};

TEST_F(LongPollTest, EachSyncCheckAnswerLeadsToItsStep)
{
    struct Row
    {
        const char* retcode;
        const char* selector;
        std::size_t syncs; // webwxsync exchanges before the next synccheck
        bool lost;
    };
    const Row table[] = {
        {"0", "0", 0, false}, {"0", "2", 1, false},   {"0", "6", 1, false},
        {"0", "7", 1, false}, {"1100", "0", 0, true}, {"1101", "2", 0, true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(std::string("retcode ") + row.retcode + ", selector " + row.selector);
        sim::Scenario scenario;
        scenario.poll_hold = 5s; // no answer of the service's own comes in between
        Start(scenario);
        LogIn();
        ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));
        const std::size_t jslogins = Service().RequestCount(Endpoint::JsLogin);

        Service().ScriptSyncCheck(row.retcode, row.selector);
        std::optional<std::size_t> scripted =
            ScriptedCheckAnswered(SyncCheckAnswer(row.retcode, row.selector));
        ASSERT_TRUE(scripted);
        if (row.lost) {
            ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "登陆"; }));
            ASSERT_TRUE(Service().WaitForRequest(Endpoint::JsLogin, jslogins + 1));
            auto requests = Service().Requests();
            EXPECT_EQ(CountBetween(requests, Endpoint::WebSync, *scripted, requests.size()), 0u);
            EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 2u);
        } else {
            std::optional<std::size_t> next;
            ASSERT_TRUE(WaitFor([&] {
                next = NextOf(Service().Requests(), Endpoint::SyncCheck, *scripted);
                return next.has_value();
            }));
            auto requests = Service().Requests();
            EXPECT_EQ(CountBetween(requests, Endpoint::WebSync, *scripted, *next), row.syncs);
            EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), jslogins);
            EXPECT_EQ(Caption(controls::kLoginButton), "注销");
        }
        EXPECT_TRUE(Service().Problems().empty());
        EndProgram();
    }
}

TEST_F(LongPollTest, TheLostSessionStepsRunInOrder)
{
    Start(LoginByHand());
    LogInByHand();
    ASSERT_TRUE(WaitFor([this] { return RowCount() > 0; }));
    ASSERT_FALSE(LoginWindowVisible());
    const std::string loginLabelBefore = Caption(controls::kLoginStatusLabel);
    ASSERT_NE(loginLabelBefore, kSessionLost);

    // What the windows hold at the two steps that Qt reports as they happen: the login window
    // shown (step 2) and the rows removed (step 6).
    struct Moment
    {
        std::string mainLabel, loginLabel, caption;
        int rows = 0;
        std::size_t loginWorkers = 0;
    };
    std::vector<std::pair<std::string, Moment>> moments;
    auto note = [&](const std::string& step) {
        moments.emplace_back(step, Moment{Caption(controls::kMainStatusLabel),
                                          Caption(controls::kLoginStatusLabel),
                                          Caption(controls::kLoginButton), RowCount(),
                                          robot().Workers().LoginWorkersStarted()});
    };
    EventWatch shown(Gui().FindWindow(controls::kLoginWindow), [&](QEvent::Type type) {
        if (type == QEvent::Show) {
            note("login window shown");
        }
    });
    auto* list = Control<QTableWidget>(controls::kContactList);
    ASSERT_NE(list, nullptr);
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, list,
                     [&] { note("rows removed"); });
    const int rows = RowCount();

    Service().EndSession();
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "登陆"; }));
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(moments[0].first, "login window shown");
    const Moment& shownAt = moments[0].second;
    EXPECT_EQ(shownAt.mainLabel, kSessionLost);      // step 1 came before
    EXPECT_EQ(shownAt.loginWorkers, 1u);             // step 3 comes after
    EXPECT_EQ(shownAt.loginLabel, loginLabelBefore); // step 4 comes after
    EXPECT_EQ(shownAt.caption, "注销");              // step 5 comes after
    EXPECT_EQ(shownAt.rows, rows);                   // step 6 comes after
    EXPECT_EQ(moments[1].first, "rows removed");
    const Moment& removedAt = moments[1].second;
    EXPECT_EQ(removedAt.loginWorkers, 2u);
    EXPECT_EQ(removedAt.loginLabel, kSessionLost);
    EXPECT_EQ(removedAt.caption, "登陆");
    EXPECT_EQ(removedAt.rows, 0);

    // Afterwards: the new login's code is offered, the log and the keys are kept.
    EXPECT_TRUE(LoginWindowVisible());
    EXPECT_EQ(Caption(controls::kMainStatusLabel), kSessionLost);
    EXPECT_TRUE(Service().WaitForRequest(Endpoint::QrCode, 2));
    EXPECT_EQ(robot().Session().Get(&SessionFields::Sid), Gbk(Service().CurrentSession().sid));
}

TEST_F(LongPollTest, AFailedSyncKeepsTheSyncKeyAndTheNextMessageIsLogged)
{
    Timings().retryFirst = 100ms;
    sim::Scenario scenario;
    scenario.poll_hold = 5s;
    Start(scenario);
    LogIn();
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));

    const sim::Fault faults[] = {sim::Fault::BadGateway, sim::Fault::DropConnection,
                                 sim::Fault::EmptyBody};
    for (const sim::Fault fault : faults) {
        Service().InjectFault(Endpoint::WebSync, fault);
        const std::size_t syncs = Service().RequestCount(Endpoint::WebSync);
        Service().ScriptSyncCheck("0", "2");
        ASSERT_TRUE(Service().WaitForAnswer(Endpoint::WebSync, syncs + 1));
        const sim::RecordedRequest failed = Service().Requests(Endpoint::WebSync).at(syncs);
        SCOPED_TRACE("webwxsync answered with " + failed.fault);
        ASSERT_FALSE(failed.fault.empty());

        // A message after the fault still comes and is logged.
        const std::string text = "after the " + failed.fault;
        Service().DeliverMessage(sim::ScenarioMessage::Text(0, text));
        ASSERT_TRUE(WaitFor([&] { return LogContains(text); }));

        auto requests = Service().Requests();
        std::optional<std::size_t> checkBefore;
        for (std::size_t i = 0; i < failed.index; ++i) {
            if (requests[i].endpoint == Endpoint::SyncCheck) {
                checkBefore = i;
            }
        }
        std::optional<std::size_t> checkAfter = NextOf(requests, Endpoint::SyncCheck, failed.index);
        std::optional<std::size_t> syncAfter = NextOf(requests, Endpoint::WebSync, failed.index);
        ASSERT_TRUE(checkBefore && checkAfter && syncAfter);
        EXPECT_FALSE(requests[*checkAfter].Query("synckey").empty());
        EXPECT_EQ(requests[*checkAfter].Query("synckey"), requests[*checkBefore].Query("synckey"));
        EXPECT_FALSE(SyncKeyOfBody(requests[*syncAfter]).empty());
        EXPECT_EQ(SyncKeyOfBody(requests[*syncAfter]), SyncKeyOfBody(failed));
    }
    EXPECT_EQ(Caption(controls::kLoginButton), "注销");
    EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(LongPollTest, ASyncCheckWithoutAnswerIsAskedAgainInTheSameSession)
{
    // No answer at all, and a gateway's page without a retcode: the network failed, not the
    // session.
    Timings().retryFirst = 100ms;
    const sim::Fault faults[] = {sim::Fault::DropConnection, sim::Fault::BadGateway};
    for (const sim::Fault fault : faults) {
        Start();
        LogIn();
        ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));
        const std::size_t checks = Service().RequestCount(Endpoint::SyncCheck);
        Service().InjectFault(Endpoint::SyncCheck, fault, 3);
        ASSERT_TRUE(Service().WaitForAnswer(Endpoint::SyncCheck, checks + 4));
        SCOPED_TRACE("synccheck answered with " +
                     Service().Requests(Endpoint::SyncCheck).at(checks).fault);
        Service().DeliverMessage(sim::ScenarioMessage::Text(0, "after the trouble"));
        EXPECT_TRUE(WaitFor([&] { return LogContains("after the trouble"); }));
        EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), 1u);
        EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
        EXPECT_EQ(Caption(controls::kLoginButton), "注销");
        EXPECT_TRUE(Service().Problems().empty());
        EndProgram();
    }
}

TEST_F(LongPollTest, TheLabelSaysTheServiceCannotBeReachedWhileTheCheckGetsNoAnswer)
{
    Timings().retryFirst = 200ms;
    Start();
    LogIn();
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));
    const std::size_t checks = Service().RequestCount(Endpoint::SyncCheck);
    Service().InjectFault(Endpoint::SyncCheck, sim::Fault::DropConnection, 1000);
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::SyncCheck, checks + 1));
    EXPECT_TRUE(WaitFor(
        [this] { return Caption(controls::kMainStatusLabel) == "无法连接服务器，正在重试……"; }));
    Service().ClearFaults(Endpoint::SyncCheck);
    const std::string nickLine = Service().CurrentSession().own_nick_name + "  登陆成功！";
    EXPECT_TRUE(WaitFor([&] { return Caption(controls::kMainStatusLabel) == nickLine; }));
    EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
}

TEST_F(LongPollTest, AnAnsweredAgainLineQueuedBeforeALogoutDoesNotLandAfterIt)
{
    Timings().retryFirst = 100ms;
    Start(LoginByHand());
    LogInByHand();
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));
    Service().InjectFault(Endpoint::SyncCheck, sim::Fault::DropConnection, 1000);
    ASSERT_TRUE(WaitFor(
        [this] { return Caption(controls::kMainStatusLabel) == "无法连接服务器，正在重试……"; }));

    // The next check is answered: the poll queues its nickname line and asks again, while the
    // UI thread runs nothing. Then 注销, before that line has run.
    Service().ClearFaults(Endpoint::SyncCheck);
    const std::size_t checks = Service().RequestCount(Endpoint::SyncCheck);
    ASSERT_TRUE(WaitHoldingEvents(
        [&] { return Service().RequestCount(Endpoint::SyncCheck) >= checks + 2; }));
    Click(controls::kLoginButton);
    EXPECT_EQ(Caption(controls::kMainStatusLabel), kSessionLost);

    ASSERT_TRUE(RunQueuedUiJobs());
    EXPECT_EQ(Caption(controls::kMainStatusLabel), kSessionLost);
    EXPECT_EQ(Caption(controls::kLoginButton), "登陆");
}

TEST_F(LongPollTest, ALongSilenceEndsTheSessionOnce)
{
    constexpr auto kLimit = 2s;
    Timings().retryFirst = 100ms;
    Timings().retryCeiling = 400ms;
    Timings().sessionSilenceLimit = kLimit;
    Start(LoginByHand());
    LogInByHand();
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));
    // The session runs sound for longer than the limit first: the silence is counted from the
    // last answer, not from the session's start.
    const auto firstCheck = Service().Requests(Endpoint::SyncCheck).front().time;
    ASSERT_TRUE(WaitFor([&] {
        return Service().Requests(Endpoint::SyncCheck).back().time - firstCheck > kLimit + 500ms;
    }));
    const std::size_t checks = Service().RequestCount(Endpoint::SyncCheck);
    Service().InjectFault(Endpoint::SyncCheck, sim::Fault::DropConnection, 1000);

    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "登陆"; }));
    const auto lost = std::chrono::system_clock::now();
    EXPECT_EQ(Caption(controls::kMainStatusLabel), kSessionLost);
    EXPECT_TRUE(LoginWindowVisible());
    // The whole limit passed after the last check that was answered ...
    std::optional<std::chrono::system_clock::time_point> lastAnswered;
    for (const sim::RecordedRequest& check : Service().Requests(Endpoint::SyncCheck)) {
        if (check.answered && check.fault.empty()) {
            lastAnswered = check.time;
        }
    }
    ASSERT_TRUE(lastAnswered);
    const auto silence =
        std::chrono::duration_cast<std::chrono::milliseconds>(lost - *lastAnswered);
    EXPECT_GE(silence, kLimit);
    // ... and the check was asked again several times in it.
    EXPECT_GE(Service().RequestCount(Endpoint::SyncCheck), checks + 3);
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::JsLogin, 2));
    // The old poll ended: only the new login worker, which stays at its code, runs. Whatever
    // the old one queued has run by now, so steps run twice would have started a third login.
    EXPECT_TRUE(WaitFor([this] { return robot().Workers().RunningCount() == 1; }));
    ASSERT_TRUE(RunQueuedUiJobs());
    EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 2u);
    EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), 2u);
}

TEST_F(LongPollTest, StepsQueuedByAnEndedPollRunOnlyWhileItsLoginIsTheCurrentOne)
{
    // The long poll learns that the session has ended, queues the lost-session steps for the UI
    // thread and ends; before the UI thread runs them, the user presses a button. A logout
    // starts a newer login, which owns the windows from then on: the ended poll's steps must not
    // start yet another one. A send joins the ended poll's worker, but its session is still the
    // current one: its steps must run all the same, and they stop that send.
    struct Row
    {
        const char* press;
        std::size_t loginWorkersAtPress; // login workers started once the press is handled
    };
    const Row table[] = {{"注销", 2}, {"发送", 1}};
    for (const Row& row : table) {
        SCOPED_TRACE(std::string("pressing ") + row.press + " before the steps ran");
        sim::Scenario scenario = LoginByHand();
        scenario.poll_hold = 30s;
        Start(scenario);
        LogInByHand();
        // The session start's last write is the nickname line: none of its writes is left in
        // the queue to land after the press.
        ASSERT_TRUE(WaitFor([this] {
            return RowCount() > 0 && Caption(controls::kMainStatusLabel).ends_with("登陆成功！");
        }));
        ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));

        Service().EndSession();
        ASSERT_TRUE(WaitHoldingEvents([this] { return robot().Workers().RunningCount() == 0; }));
        ASSERT_EQ(Caption(controls::kLoginButton), "注销"); // the steps still wait
        if (std::string(row.press) == "注销") {
            Click(controls::kLoginButton);
        } else {
            Gui().ListViewSetStateImage(controls::kContactList, 0, gui::kRowChecked);
            Gui().SetContent(controls::kSendBox, Gbk("x"));
            Click(controls::kSendButton);
        }
        EXPECT_EQ(robot().Workers().LoginWorkersStarted(), row.loginWorkersAtPress);

        // Now the queue runs: the steps first, then whatever the workers wrote after them. The
        // login that owns the windows polls its code, and it is the only new one.
        ASSERT_TRUE(WaitFor([this] {
            auto polls = Service().Requests(Endpoint::LoginPoll);
            return Service().RequestCount(Endpoint::JsLogin) >= 2 && !polls.empty() &&
                   polls.back().Query("uuid") == Service().CurrentUuid() &&
                   Caption(controls::kLoginStatusLabel) == "请扫描二维码登陆，";
        }));
        if (std::string(row.press) == "发送") {
            // The send's reads of the rows came to run after the steps, which had stopped it:
            // it ends without a message, and without the box of an empty list.
            EXPECT_TRUE(WaitFor([this] { return robot().Workers().RunningCount() == 1; }));
            ASSERT_TRUE(RunQueuedUiJobs());
            EXPECT_EQ(OpenMessageBox(), nullptr);
            EXPECT_EQ(Service().RequestCount(Endpoint::SendMsg), 0u);
        }
        // The steps ran before the newest login's first write: a login they started would be
        // counted by now.
        EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 2u);
        EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), 2u);
        EXPECT_EQ(Caption(controls::kLoginStatusLabel), "请扫描二维码登陆，");
        EXPECT_EQ(Caption(controls::kMainStatusLabel), kSessionLost);
        EXPECT_EQ(Caption(controls::kLoginButton), "登陆");
        EXPECT_TRUE(LoginWindowVisible());
        EXPECT_EQ(RowCount(), 0);
        EndProgram();
    }
}
