#include "e2e_fixture.h"
#include "robot/core/session_state.h"
#include "tests/support/closing_listener.h"

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

namespace {

// A login that only the live controls move forward.
sim::Scenario ManualLogin()
{
    sim::Scenario scenario;
    scenario.polls_before_scan = std::nullopt;
    scenario.polls_before_confirm = std::nullopt;
    return scenario;
}

} // namespace

TEST_F(EndToEndTest, QrLoginShowsTheCodeThenTheScanThenOpensTheSession)
{
    Start(ManualLogin());
    Click(controls::kLoginButton);
    ASSERT_TRUE(LoginWindowVisible());

    // The QR code of the uuid that jslogin gave out, then "408" after the hold.
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::QrCode));
    ASSERT_TRUE(WaitFor([this] { return !Gui().GetPicture(controls::kQrPicture).empty(); }));
    EXPECT_EQ(Utf8(robot().Session().Get(&SessionFields::LoginUuid)), Service().CurrentUuid());
    EXPECT_TRUE(
        WaitFor([this] { return Caption(controls::kLoginStatusLabel) == "请扫描二维码登陆，"; }));
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::LoginPoll, 1));
    Bytes qrCode = Gui().GetPicture(controls::kQrPicture);

    // An empty answer is polled past after a pause; a scan shows the account's picture.
    Service().InjectFault(Endpoint::LoginPoll, sim::Fault::EmptyBody);
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::LoginPoll, 3));
    Service().ScanNow();
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginStatusLabel) == "扫描成功！"; }));
    EXPECT_NE(Gui().GetPicture(controls::kQrPicture), qrCode);
    EXPECT_TRUE(LoginWindowVisible());
    EXPECT_EQ(Service().RequestCount(Endpoint::LoginPage), 0u);

    Service().ConfirmNow();
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }));
    EXPECT_FALSE(LoginWindowVisible());

    // The keys of the login page are the session's.
    sim::SessionKeys keys = Service().CurrentSession();
    SessionFields session = robot().Session().Snapshot();
    EXPECT_EQ(session.Skey, keys.skey);
    EXPECT_EQ(session.Sid, keys.sid);
    EXPECT_EQ(session.Uin, keys.uin);
    EXPECT_EQ(session.PassTicket, keys.pass_ticket);
    EXPECT_EQ(session.WebHost, Service().Hosts().web);
    EXPECT_NE(session.Cookies.find("wxsid=" + keys.sid), GbkText::npos) << session.Cookies;

    // The first jslogin names no web host yet.
    auto jslogin = Service().Requests(Endpoint::JsLogin);
    ASSERT_FALSE(jslogin.empty());
    EXPECT_NE(jslogin[0].target.find("redirect_uri=https:///cgi-bin/mmwebwx-bin/"),
              std::string::npos)
        << jslogin[0].target;
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(EndToEndTest, AnExpiredCodeIsReplacedByANewOne)
{
    Start(ManualLogin());
    Click(controls::kLoginButton);
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::LoginPoll, 1));
    std::string firstUuid = Service().CurrentUuid();

    Service().ExpireQrCode();
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::QrCode, 2));
    ASSERT_TRUE(WaitFor([&] {
        return Utf8(robot().Session().Get(&SessionFields::LoginUuid)) != firstUuid &&
               !robot().Session().Get(&SessionFields::LoginUuid).empty();
    }));
    EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), 2u);
    EXPECT_TRUE(
        WaitFor([this] { return Caption(controls::kLoginStatusLabel) == "请扫描二维码登陆，"; }));

    // While the new code is polled for, the old worker has ended: one worker of the two runs,
    // and the last poll of the old code was the one that found it expired.
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::LoginPoll,
                                        Service().RequestCount(Endpoint::LoginPoll) + 2));
    EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 2u);
    EXPECT_EQ(robot().Workers().RunningCount(), 1u);
    std::vector<sim::RecordedRequest> polls = Service().Requests(Endpoint::LoginPoll);
    ASSERT_FALSE(polls.empty());
    std::size_t lastOld = polls.size();
    for (std::size_t i = 0; i < polls.size(); ++i) {
        lastOld = polls[i].Query("uuid") == firstUuid ? i : lastOld;
    }
    ASSERT_LT(lastOld, polls.size());
    EXPECT_EQ(polls[lastOld].answer, "window.code=400;");
    EXPECT_EQ(polls.back().Query("uuid"), Service().CurrentUuid());

    // The new code logs in.
    Service().ConfirmNow();
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }));
    EXPECT_EQ(robot().Workers().RunningCount(), 1u);
}

TEST_F(EndToEndTest, AnExpiredCodeEndsItsWorkerBeforeAnyStepOfTheSessionStart)
{
    Start(ManualLogin());
    Click(controls::kLoginButton);
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::LoginPoll, 1));
    Service().ExpireQrCode();
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::QrCode, 2));
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::LoginPoll,
                                        Service().RequestCount(Endpoint::LoginPoll) + 1));
    ASSERT_TRUE(WaitFor([this] { return robot().Workers().RunningCount() == 1u; }));

    // The ended worker went no further than its poll: the session holds the successor's uuid
    // and nothing that the login page or webwxinit would have set.
    const SessionFields session = robot().Session().Snapshot();
    EXPECT_FALSE(session.LoginUuid.empty());
    for (GbkText SessionFields::*field :
         {&SessionFields::Sid, &SessionFields::Uin, &SessionFields::WebHost, &SessionFields::Skey,
          &SessionFields::Cookies, &SessionFields::PassTicket, &SessionFields::DeviceID,
          &SessionFields::OwnUserName, &SessionFields::SyncJson}) {
        EXPECT_EQ(session.*field, "");
    }
    EXPECT_TRUE(LoginWindowVisible());
}

TEST_F(EndToEndTest, ASecondPressWhileTheLoginWindowIsLoadedStartsNoSecondWorker)
{
    Start(ManualLogin());
    Click(controls::kLoginButton);
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::QrCode));
    Gui().SetVisible(controls::kLoginWindowUnit, false);
    Click(controls::kLoginButton);
    EXPECT_TRUE(LoginWindowVisible());
    // A worker is started on the UI thread, at the press or by a job it queued.
    ASSERT_TRUE(RunQueuedUiJobs());
    EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
    EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), 1u);
    EXPECT_EQ(robot().Workers().RunningCount(), 1u);
}

TEST_F(EndToEndTest, AnUnreachableServiceIsRetriedAfterAPauseAndSaidSo)
{
    Timings().retryFirst = 200ms;
    Start(ManualLogin());
    ClosingListener gone; // takes every connection and closes it at once
    SendHostTo(Service().Hosts().login, gone.Port());
    Click(controls::kLoginButton);
    ASSERT_TRUE(WaitFor([this] {
        return Caption(controls::kLoginStatusLabel).find("无法连接") != std::string::npos;
    }));

    // No busy loop: the worker waits between tries, 200, 400, 800 ms at least, each pause
    // longer than the one before.
    ASSERT_TRUE(WaitFor([&] { return gone.Connections().size() >= 4; }));
    const std::vector<ClosingListener::Clock::time_point> tries = gone.Connections();
    ASSERT_GE(tries.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(tries[i] - tries[i - 1], 200ms * (1 << (i - 1)));
        if (i > 1) {
            EXPECT_GT(tries[i] - tries[i - 1], tries[i - 1] - tries[i - 2]);
        }
    }
    EXPECT_EQ(Service().Requests().size(), 0u);
    EXPECT_EQ(robot().Workers().RunningCount(), 1u);
    // The program ends in the middle of a pause without waiting for it.
    EXPECT_LT(TimeToEndProgram(), kAtOnce);
}

TEST_F(EndToEndTest, AQrImageWithoutAnswerIsAskedForAgainAfterGrowingPauses)
{
    Timings().retryFirst = 200ms;
    Start(ManualLogin());
    Service().InjectFault(Endpoint::QrCode, sim::Fault::DropConnection, 3);
    Click(controls::kLoginButton);
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::QrCode, 2));
    // While no answer comes, the login window says so.
    EXPECT_TRUE(WaitFor(
        [this] { return Caption(controls::kLoginStatusLabel) == "无法连接服务器，正在重试……"; }));
    ASSERT_TRUE(Service().WaitForAnswer(Endpoint::QrCode, 4));
    // An answer ends the tries: the code shows and the scan prompt is back.
    ASSERT_TRUE(WaitFor([this] { return !Gui().GetPicture(controls::kQrPicture).empty(); }));
    EXPECT_TRUE(
        WaitFor([this] { return Caption(controls::kLoginStatusLabel) == "请扫描二维码登陆，"; }));

    auto images = Service().Requests(Endpoint::QrCode);
    ASSERT_EQ(images.size(), 4u);
    for (const auto& image : images) {
        EXPECT_EQ(image.target, "/qrcode/" + Service().CurrentUuid());
    }
    // The pauses between the tries grow: 200, 400, 800 ms at least, each longer than the last.
    std::chrono::milliseconds last{0};
    for (std::size_t i = 1; i < images.size(); ++i) {
        auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(images[i].time -
                                                                         images[i - 1].time);
        EXPECT_GE(gap, 200ms * (1 << (i - 1))) << "pause " << i;
        EXPECT_GT(gap, last) << "pause " << i;
        last = gap;
    }

    // The login completes with that code: no new jslogin.
    Service().ConfirmNow();
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }));
    EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), 1u);
    EXPECT_EQ(Service().RequestCount(Endpoint::QrCode), 4u);
    EXPECT_TRUE(Service().Problems().empty());
}

TEST_F(EndToEndTest, ALoginAnswerWithoutItsCodeOrUuidWaitsAGrowingPause)
{
    // Pages that come at once and carry no window.code (the poll) or no uuid (jslogin, whose
    // empty uuid the poll would find expired at once, starting the next login): the service's
    // hold no longer paces the login, so the robot does, with pauses that grow while such pages
    // come; once the service answers again, the login completes in the same worker.
    struct Row
    {
        Endpoint endpoint;
        sim::Fault fault;
        const char* label; // the login window's label meanwhile; nullptr: not looked at
    };
    const Row table[] = {
        {Endpoint::LoginPoll, sim::Fault::BadGateway, "无法连接服务器，正在重试……"},
        {Endpoint::LoginPoll, sim::Fault::EmptyBody, "请扫描二维码登陆，"},
        {Endpoint::JsLogin, sim::Fault::BadGateway, "无法连接服务器，正在重试……"},
        {Endpoint::JsLogin, sim::Fault::EmptyBody, nullptr},
    };
    Timings().retryFirst = 100ms;
    for (const Row& row : table) {
        Start(ManualLogin());
        Service().InjectFault(row.endpoint, row.fault, 1000);
        SCOPED_TRACE(std::string(sim::EndpointName(row.endpoint)) + " answered " +
                     (row.fault == sim::Fault::BadGateway ? "by a gateway" : "empty"));
        Click(controls::kLoginButton);
        ASSERT_TRUE(Service().WaitForRequest(row.endpoint, 5));
        if (row.label != nullptr) {
            EXPECT_TRUE(WaitFor([&] { return Caption(controls::kLoginStatusLabel) == row.label; }));
        }

        // A handful of requests in the first second and a half, not thousands: the pauses
        // between them are 100, 200, 400 and 800 ms at least.
        const std::vector<sim::RecordedRequest> asked = Service().Requests(row.endpoint);
        ASSERT_GE(asked.size(), 5u);
        for (std::size_t i = 1; i < 5; ++i) {
            SCOPED_TRACE("pause " + std::to_string(i));
            EXPECT_GE(asked[i].time - asked[i - 1].time, 100ms * (1 << (i - 1)));
        }

        Service().ClearFaults(row.endpoint);
        ASSERT_TRUE(Service().WaitForRequest(Endpoint::LoginPoll));
        Service().ConfirmNow();
        ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }));
        EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
        if (row.endpoint == Endpoint::LoginPoll) {
            EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), 1u);
        }
        EXPECT_TRUE(Service().Problems().empty());
        EndProgram();
    }
}

TEST_F(EndToEndTest, ARefusedLoginRequestLeavesTheLoginWaitingAtItsCode)
{
    // A login host that the layers refuse to send to: jslogin and the poll (a host with
    // user-info), or the poll alone (port 0, which HttpRequest takes for the scheme's default).
    // A refused jslogin is not asked again: the login goes on as after an empty answer, to the
    // QR image and the poll, in the one worker.
    const std::string host = sim::ServiceHosts().login;
    struct Row
    {
        const char* name;
        std::string loginHost;
        bool jsLoginSent;
    };
    const Row table[] = {
        {"a host with user-info", "user@" + host, false},
        {"port 0", host + ":0", true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        Start(ManualLogin(), {{"CHENGLAN_LOGIN_HOST", row.loginHost}});
        Click(controls::kLoginButton);
        ASSERT_TRUE(Service().WaitForRequest(Endpoint::QrCode));
        EXPECT_TRUE(WaitFor(
            [this] { return Caption(controls::kLoginStatusLabel) == "请扫描二维码登陆，"; }));
        const std::string uuid = row.jsLoginSent ? Service().CurrentUuid() : "";
        EXPECT_EQ(Service().Requests(Endpoint::QrCode).front().target, "/qrcode/" + uuid);
        EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), row.jsLoginSent ? 1u : 0u);
        EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
        EndProgram();
    }
}

TEST_F(EndToEndTest, ClosingTheProgramDuringTheLoginPollEndsAtOnce)
{
    sim::Scenario scenario = ManualLogin();
    scenario.poll_hold = 60s;
    Start(scenario);
    Click(controls::kLoginButton);
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::LoginPoll));
    // Every worker is joined, its held poll aborted rather than waited for.
    EXPECT_LT(TimeToEndProgram(), kAtOnce);
}
