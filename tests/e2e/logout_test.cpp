#include "e2e_fixture.h"
#include "robot/core/session_state.h"
#include "web/cookie_jar.h"

#include <algorithm>
#include <chrono>
#include <string>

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
    Start(ManualLogin());
    LogInAndPoll();
    const std::string uuid = Service().CurrentUuid();
    Service().InjectFault(Endpoint::Logout, sim::Fault::Hold);
    Click(controls::kLoginButton);
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::Logout));
    CompleteTheNewLogin(uuid);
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
    const char* ways[] = {"logout", "lost session"};
    for (const std::string way : ways) {
        SCOPED_TRACE("after a " + way);
        Start(ManualLogin());
        LogInAndPoll();
        const int rows = RowCount();
        const std::size_t jslogins = Service().RequestCount(Endpoint::JsLogin);
        const std::string uuid = Service().CurrentUuid();
        if (way == "logout") {
            Click(controls::kLoginButton);
        } else {
            Service().EndSession();
        }
        ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "登陆"; }));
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
