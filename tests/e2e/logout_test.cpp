#include "e2e_fixture.h"
#include "robot/core/session_state.h"
#include "web/cookie_jar.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSessionLost = "登陆失败！请重新扫描二维码登陆，";

// A login that only the live controls move forward; the old long poll is held when the
// logout comes.
sim::Scenario ManualLogin()
{
    sim::Scenario scenario;
    scenario.poll_hold = 30s;
    scenario.polls_before_scan = std::nullopt;
    scenario.polls_before_confirm = std::nullopt;
    return scenario;
}

// The two ways a session ends under the user: 注销, or the service ending it.
const char* const kSessionEnds[] = {"logout", "lost session"};

bool CarriesSessionCookie(const sim::RecordedRequest& request)
{
    const std::string cookies = request.Header("Cookie");
    return cookies.find("wxsid") != std::string::npos ||
           cookies.find("wxuin") != std::string::npos ||
           cookies.find("webwx_data_ticket") != std::string::npos;
}

} // namespace

class LogoutTest : public EndToEndTest
{
protected:
    // Logs in by hand and waits for the long poll.
    void LogInAndPoll()
    {
        LogInByHand();
        ASSERT_TRUE(WaitFor([this] { return RowCount() > 0; }));
        ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));
    }
    // Logs in, presses 注销 with the logout's answer held back, and completes the next login.
    void LogInAgainWhileTheLogoutIsHeld()
    {
        Start(ManualLogin());
        LogInAndPoll();
        const std::string uuid = Service().CurrentUuid();
        Service().InjectFault(Endpoint::Logout, sim::Fault::Hold);
        Click(controls::kLoginButton);
        ASSERT_TRUE(Service().WaitForRequest(Endpoint::Logout));
        CompleteTheNewLogin(uuid);
    }
    // Ends the session the way named in kSessionEnds and waits for the login state.
    void EndSessionBy(const std::string& way)
    {
        if (way == "logout") {
            Click(controls::kLoginButton);
        } else {
            Service().EndSession();
        }
        ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "登陆"; }));
    }
    // Confirms the new login once its code is polled for, and waits for its contact list.
    void CompleteTheNewLogin(const std::string& oldUuid)
    {
        ASSERT_TRUE(Service().WaitUntil([&](const std::vector<sim::RecordedRequest>& requests) {
            for (const auto& request : requests) {
                if (request.endpoint == Endpoint::LoginPoll && request.Query("uuid") != oldUuid) {
                    return true;
                }
            }
            return false;
        }));
        Service().ConfirmNow();
        ASSERT_TRUE(WaitFor([&] {
            return Caption(controls::kLoginButton) == "注销" && RowCount() > 0 &&
                   robot().Session().Get(&SessionFields::Sid) ==
                       Gbk(Service().CurrentSession().sid);
        }));
    }
};

TEST_F(LogoutTest, LogoutEndsTheSessionAndOffersANewCode)
{
    Start(ManualLogin());
    LogInAndPoll();
    const std::size_t jslogins = Service().RequestCount(Endpoint::JsLogin);
    const GbkText jar = robot().Session().Get(&SessionFields::Cookies);
    const sim::SessionKeys keys = Service().CurrentSession();

    Click(controls::kLoginButton);
    // At once, before either request was answered: the login state and a new login.
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(Caption(controls::kLoginButton), "登陆");
    EXPECT_EQ(Caption(controls::kMainStatusLabel), kSessionLost);
    EXPECT_EQ(Caption(controls::kLoginStatusLabel), kSessionLost);
    EXPECT_TRUE(LoginWindowVisible());

    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::StartPage));
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::JsLogin, jslogins + 1));
    auto logout = Service().Requests(Endpoint::Logout);
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(logout[0].method, "POST");
    EXPECT_EQ(logout[0].Header("Cookie"), jar);
    EXPECT_EQ(logout[0].body, "sid=" + keys.sid + "&uin=" + keys.uin);
    auto startPage = Service().Requests(Endpoint::StartPage);
    ASSERT_EQ(startPage.size(), 1u);
    EXPECT_FALSE(startPage[0].tls);
    EXPECT_EQ(startPage[0].target, "/?&lang=zh_CN");
    EXPECT_FALSE(CarriesSessionCookie(startPage[0]));
    // The logout's own requests keep their order; the new login waits for neither.
    EXPECT_LT(logout[0].index, startPage[0].index);

    // One new login worker; the old long poll was ended, not left to fail later. Once it has
    // ended and what it queued has run, a second new login would have been started.
    EXPECT_TRUE(WaitFor([this] { return robot().Workers().RunningCount() == 1; }));
    ASSERT_TRUE(RunQueuedUiJobs());
    EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), jslogins + 1);
    EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 2u);
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(LogoutTest, ALogoutWithoutAnswerStillOffersTheNewCodeAtOnce)
{
    Start(ManualLogin());
    LogInAndPoll();
    const std::size_t jslogins = Service().RequestCount(Endpoint::JsLogin);
    const std::size_t images = Service().RequestCount(Endpoint::QrCode);
    const int rows = RowCount();
    const std::string uuid = Service().CurrentUuid();
    Service().InjectFault(Endpoint::Logout, sim::Fault::Hold);

    const auto pressed = std::chrono::system_clock::now();
    Click(controls::kLoginButton);
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::Logout));
    // A login that waited for the held logout would ask for its code only when the logout gives
    // up, after a minute without progress. The wait outlasts that, so that the time the code
    // was asked at tells; its bound is generous for the sanitizer builds on a busy machine.
    ASSERT_TRUE(WaitFor([&] { return Service().RequestCount(Endpoint::QrCode) > images; }, 90s));
    const auto asked = std::chrono::duration_cast<std::chrono::milliseconds>(
        Service().Requests(Endpoint::QrCode).back().time - pressed);
    EXPECT_LT(asked, 15s);
    EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), jslogins + 1);
    EXPECT_EQ(Service().Requests(Endpoint::QrCode).back().target,
              "/qrcode/" + Service().CurrentUuid());
    EXPECT_TRUE(LoginWindowVisible());
    EXPECT_EQ(Caption(controls::kLoginButton), "登陆");
    EXPECT_EQ(Service().RequestCount(Endpoint::StartPage), 0u); // still behind the logout

    // The second login completes while the logout still waits.
    CompleteTheNewLogin(uuid);
    EXPECT_EQ(RowCount(), rows);
    EXPECT_FALSE(Service().WaitForAnswer(Endpoint::Logout, 1, 0ms));

    EXPECT_LT(TimeToEndProgram(), kAtOnce);
}

TEST_F(LogoutTest, ALateLogoutAnswerLeavesTheNewSessionAlone)
{
    ASSERT_NO_FATAL_FAILURE(LogInAgainWhileTheLogoutIsHeld());
    const sim::SessionKeys second = Service().CurrentSession();
    ASSERT_TRUE(Service().WaitUntil([&](const std::vector<sim::RecordedRequest>& requests) {
        return std::any_of(requests.begin(), requests.end(), [&](const auto& request) {
            return request.endpoint == Endpoint::SyncCheck && request.Query("sid") == second.sid;
        });
    }));
    const SessionFields before = robot().Session().Snapshot();

    // The logout's answer expires the session cookies; then the start page follows.
    Service().ReleaseHeld();
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::Logout));
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::StartPage));
    EXPECT_GT(Service().Requests(Endpoint::StartPage).at(0).index,
              Service().Requests(Endpoint::Logout).at(0).index);
    // What the start page set went nowhere: the store was cleared for the new login.
    ASSERT_TRUE(WaitFor([this] { return robot().Workers().RunningCount() == 1; }));
    EXPECT_NE(Service().Requests(Endpoint::StartPage).at(0).answer, "");
    EXPECT_EQ(GetBrowserCookies(Gbk(Service().Hosts().web), "pgv_pvid"), "");
    SessionFields after = robot().Session().Snapshot();
    EXPECT_EQ(after.Cookies, before.Cookies);
    EXPECT_EQ(after.Sid, Gbk(second.sid));
    EXPECT_EQ(after.Skey, Gbk(second.skey));

    // The new session goes on: its requests still carry its cookies.
    Service().DeliverMessage(sim::ScenarioMessage::Text(0, "after the late logout"));
    EXPECT_TRUE(WaitFor([this] {
        return Content(controls::kMessageLog).find("after the late logout") != std::string::npos;
    }));
    EXPECT_TRUE(Service().CurrentSession().live);
    EXPECT_EQ(Caption(controls::kLoginButton), "注销");
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(LogoutTest, ASecondLoginAfterALogoutOrALostSessionCompletes)
{
    for (const std::string way : kSessionEnds) {
        SCOPED_TRACE("after a " + way);
        Start(ManualLogin());
        LogInAndPoll();
        const int rows = RowCount();
        const std::size_t jslogins = Service().RequestCount(Endpoint::JsLogin);
        const std::string uuid = Service().CurrentUuid();
        EndSessionBy(way);
        CompleteTheNewLogin(uuid);
        EXPECT_EQ(RowCount(), rows); // not doubled

        // The new login began with the ended session's cookies gone from the store.
        auto requests = Service().Requests();
        const std::size_t start = Service().Requests(Endpoint::JsLogin).at(jslogins).index;
        std::size_t loginRequests = 0;
        for (std::size_t i = start; i < requests.size(); ++i) {
            const sim::RecordedRequest& request = requests[i];
            if (request.endpoint == Endpoint::JsLogin || request.endpoint == Endpoint::QrCode ||
                request.endpoint == Endpoint::LoginPoll ||
                request.endpoint == Endpoint::LoginPage) {
                ++loginRequests;
                EXPECT_FALSE(CarriesSessionCookie(request))
                    << sim::EndpointName(request.endpoint) << ": " << request.Header("Cookie");
            }
        }
        EXPECT_GE(loginRequests, 4u);

        // 注销 again logs out of the second session.
        const sim::SessionKeys second = Service().CurrentSession();
        ASSERT_TRUE(second.live);
        Click(controls::kLoginButton);
        EXPECT_EQ(Caption(controls::kLoginButton), "登陆");
        ASSERT_TRUE(WaitFor([&] {
            auto logouts = Service().Requests(Endpoint::Logout);
            return !logouts.empty() && logouts.back().answered &&
                   logouts.back().body == "sid=" + second.sid + "&uin=" + second.uin;
        }));
        EXPECT_FALSE(Service().CurrentSession().live);
        EXPECT_EQ(RowCount(), 0);
        EXPECT_TRUE(Service().Problems().empty());
        EndProgram();
    }
}

TEST_F(LogoutTest, ASendUnderWayStopsWhenItsSessionEnds)
{
    constexpr std::size_t kAnsweredRows = 3; // before the session ends
    for (const std::string way : kSessionEnds) {
        SCOPED_TRACE("by a " + way);
        sim::Scenario scenario = ManualLogin();
        scenario.contact_count = 30;
        Start(scenario);
        LogInAndPoll();
        const int rows = RowCount();
        for (int row = 0; row < rows; ++row) {
            Gui().ListViewSetStateImage(controls::kContactList, row, gui::kRowChecked);
        }
        Gui().SetContent(controls::kSendBox, Gbk("x"));
        const std::string uuid = Service().CurrentUuid();
        // The first rows are answered at once (empty answers, failures that do not stop the
        // walk); the request of the next one is held while the session ends.
        Service().InjectFault(Endpoint::SendMsg, sim::Fault::EmptyBody, kAnsweredRows);
        Service().InjectFault(Endpoint::SendMsg, sim::Fault::Hold, rows);
        Click(controls::kSendButton);
        // The UI thread runs its events meanwhile: the send reads the rows through it.
        ASSERT_TRUE(WaitFor(
            [this] { return Service().RequestCount(Endpoint::SendMsg) == kAnsweredRows + 1; }));

        EndSessionBy(way);
        const std::size_t sent = Service().RequestCount(Endpoint::SendMsg);
        EXPECT_EQ(sent, kAnsweredRows + 1);

        // Once the next login is in, a send that ran on would go out with its keys and write
        // into its list.
        CompleteTheNewLogin(uuid);
        Service().ClearFaults(Endpoint::SendMsg);
        Service().ReleaseHeld();
        ASSERT_TRUE(WaitFor([this] { return robot().Workers().RunningCount() == 1; }));
        ASSERT_TRUE(RunQueuedUiJobs());
        EXPECT_EQ(Service().RequestCount(Endpoint::SendMsg), sent);
        std::vector<std::string> statuses;
        for (int row = 0; row < RowCount(); ++row) {
            statuses.push_back(Cell(row, controls::kColumnStatus));
        }
        EXPECT_EQ(statuses, std::vector<std::string>(rows, ""));
        EndProgram();
    }
}

TEST_F(LogoutTest, TheLogoutsRequestsOutlastTheEndOfTheNextSession)
{
    for (const std::string way : kSessionEnds) {
        SCOPED_TRACE("the next session ends by a " + way);
        ASSERT_NO_FATAL_FAILURE(LogInAgainWhileTheLogoutIsHeld());

        // The next session ends while the first logout still waits for its answer: the end
        // stops the sends, not the requests that tell the service of the first one's end.
        EndSessionBy(way);
        Service().ReleaseHeld();
        // The first logout's start page, and a second logout's own.
        const std::size_t startPages = way == "logout" ? 2 : 1;
        EXPECT_TRUE(Service().WaitForAnswer(Endpoint::StartPage, startPages));
        EndProgram();
    }
}
