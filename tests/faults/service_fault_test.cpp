// The robot against a service that fails in the ways a real network does. Whatever comes, the
// program does not crash, does not spin (the number of requests stays small), recovers when
// the service does, and closes at once.
#include "robot/core/session_state.h"
#include "tests/e2e/e2e_fixture.h"

#include <string>
#include <thread>

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

namespace {

using sim::Fault;

// Far more than a sound robot sends in the time a test waits, far fewer than a spinning one.
constexpr std::size_t kFewRequests = 200;

} // namespace

class ServiceFaultTest : public EndToEndTest
{
protected:
    std::size_t AllRequests() { return Service().Requests().size(); }
    // Waits with the UI thread's events flowing: the workers read the controls through it.
    bool Requested(Endpoint endpoint, std::size_t count = 1)
    {
        return WaitFor([&] { return Service().RequestCount(endpoint) >= count; });
    }
    bool Answered(Endpoint endpoint, std::size_t count = 1)
    {
        return WaitFor([&] {
            std::size_t answered = 0;
            for (const sim::RecordedRequest& request : Service().Requests(endpoint)) {
                answered += request.answered ? 1 : 0;
            }
            return answered >= count;
        });
    }
};

TEST_F(ServiceFaultTest, ADroppedConnectionInTheMiddleOfWebSyncLeavesThePollRunning)
{
    Start();
    LogIn();
    ASSERT_TRUE(Requested(Endpoint::SyncCheck));

    Service().InjectFault(Endpoint::WebSync, Fault::DropConnection);
    Service().DeliverMessage(sim::ScenarioMessage::Text(0, "lost on the way"));
    ASSERT_TRUE(Answered(Endpoint::WebSync));

    // The next news still arrives and is logged.
    const std::size_t syncs = Service().RequestCount(Endpoint::WebSync);
    Service().DeliverMessage(sim::ScenarioMessage::Text(0, "second"));
    ASSERT_TRUE(Requested(Endpoint::WebSync, syncs + 1));
    EXPECT_TRUE(WaitFor([this] {
        return Content(controls::kMessageLog).find("second") != std::string::npos ||
               Content(controls::kMessageLog).find("lost on the way") != std::string::npos;
    }));
    EXPECT_LT(AllRequests(), kFewRequests);
}

TEST_F(ServiceFaultTest, AnEmptyAnswerFromEachEndpointInTurnEndsInItsState)
{
    // Where the robot stands after one empty answer (status 200, no body): every row ends in a
    // session whose long poll runs; they differ in the list and in whether a new login came.
    struct Row
    {
        Endpoint endpoint;
        bool rows;           // the contact list filled
        std::size_t logins;  // jslogin requests: a second one is a new login
        const char* comment; // what the empty answer leads to
    };
    const Row table[] = {
        {Endpoint::JsLogin, true, 2, "no uuid: asked for again after a pause"},
        {Endpoint::LoginPoll, true, 1, "polled again after a pause"},
        {Endpoint::LoginPage, true, 2, "no keys: the session is lost, a new login"},
        {Endpoint::WebInit, true, 1, "no sync key or name, the list still comes"},
        {Endpoint::GetContact, false, 1, "an empty list"},
        {Endpoint::SyncCheck, true, 1, "no retcode: asked again in the same session"},
        {Endpoint::WebSync, true, 1, "the news comes with the next sync"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(std::string(sim::EndpointName(row.endpoint)) + ": " + row.comment);
        Start();
        Service().InjectFault(row.endpoint, Fault::EmptyBody);
        Click(controls::kLoginButton);
        if (row.endpoint == Endpoint::WebSync) {
            ASSERT_TRUE(Requested(Endpoint::SyncCheck));
            Service().DeliverMessage(sim::ScenarioMessage::Text(0, "held back"));
        }
        ASSERT_TRUE(Answered(row.endpoint));
        if (row.endpoint == Endpoint::WebSync) {
            // The service still holds the news that the empty answer did not carry.
            EXPECT_TRUE(WaitFor([this] {
                return Content(controls::kMessageLog).find("held back") != std::string::npos;
            }));
        }
        EXPECT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }));
        // The long poll runs: news still reaches the log. Once it has, the robot has settled
        // in the session it ends in, so the state below is the final one.
        Service().DeliverMessage(sim::ScenarioMessage::Text(0, "after the empty answer"));
        ASSERT_TRUE(WaitFor([this] {
            return Content(controls::kMessageLog).find("after the empty answer") !=
                   std::string::npos;
        }));
        EXPECT_EQ(Caption(controls::kLoginButton), "注销");
        EXPECT_FALSE(LoginWindowVisible());
        EXPECT_EQ(RowCount() > 0, row.rows);
        EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), row.logins);
        EXPECT_LT(AllRequests(), kFewRequests);
        EndProgram();
    }
}

TEST_F(ServiceFaultTest, InvalidUtf8OnTheLoginPageStillGivesASession)
{
    Start();
    Service().InjectFault(Endpoint::LoginPage, Fault::InvalidUtf8);
    LogIn();
    EXPECT_TRUE(Requested(Endpoint::SyncCheck));
    EXPECT_LT(AllRequests(), kFewRequests);
}

TEST_F(ServiceFaultTest, AHeaderBlockOfMoreThan5000BytesOnTheLoginPageStillGivesItsCookies)
{
    Start();
    // The session's cookies come after 6000 bytes of other headers.
    Service().InjectFault(Endpoint::LoginPage, Fault::HugeHeaders);
    LogIn();
    ASSERT_TRUE(Requested(Endpoint::SyncCheck));
    const sim::SessionKeys keys = Service().CurrentSession();
    const GbkText jar = robot().Session().Get(&SessionFields::Cookies);
    EXPECT_NE(jar.find("wxsid=" + keys.sid), GbkText::npos) << jar;
    EXPECT_NE(jar.find("webwx_data_ticket=" + keys.data_ticket), GbkText::npos) << jar;
    // The service found every cookie it wanted on the requests that followed.
    EXPECT_TRUE(Service().Problems().empty());
    EXPECT_LT(AllRequests(), kFewRequests);
}

TEST_F(ServiceFaultTest, ClosingTheProgramWhileEachRequestHangsEndsAtOnce)
{
    // What makes the robot send the request that hangs.
    enum class Cause
    {
        Login,  // 登陆 pressed
        News,   // a message for the session's long poll
        Send,   // 发送 pressed with a row ticked
        Logout, // 注销 pressed
    };
    struct Row
    {
        Endpoint endpoint;
        Cause cause;
    };
    const Row table[] = {
        {Endpoint::JsLogin, Cause::Login},    {Endpoint::QrCode, Cause::Login},
        {Endpoint::LoginPoll, Cause::Login},  {Endpoint::LoginPage, Cause::Login},
        {Endpoint::WebInit, Cause::Login},    {Endpoint::GetContact, Cause::Login},
        {Endpoint::SyncCheck, Cause::Login},  {Endpoint::WebSync, Cause::News},
        {Endpoint::SendMsg, Cause::Send},     {Endpoint::Logout, Cause::Logout},
        {Endpoint::StartPage, Cause::Logout},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(std::string(sim::EndpointName(row.endpoint)));
        Start();
        if (row.cause != Cause::Login) {
            LogIn();
            ASSERT_TRUE(WaitFor([this] { return RowCount() > 0; }));
            ASSERT_TRUE(Requested(Endpoint::SyncCheck));
        }
        Service().InjectFault(row.endpoint, Fault::Hang);
        switch (row.cause) {
        case Cause::Login:
        case Cause::Logout:
            Click(controls::kLoginButton);
            break;
        case Cause::News:
            Service().DeliverMessage(sim::ScenarioMessage::Text(0, "news"));
            break;
        case Cause::Send:
            Gui().SetContent(controls::kSendBox, Gbk("hello"));
            Gui().ListViewSetStateImage(controls::kContactList, 0, gui::kRowChecked);
            Click(controls::kSendButton);
            break;
        }
        ASSERT_TRUE(Requested(row.endpoint, 1));
        // The request hangs until the service stops; the program must not wait for it.
        EXPECT_LT(TimeToEndProgram(), kAtOnce);
        EXPECT_FALSE(Service().WaitForAnswer(row.endpoint, 1, 0ms));
    }
}

TEST_F(ServiceFaultTest, AHungSyncCheckEndsAtItsTimeOutAndThePollGoesOn)
{
    Start({}, {{"CHENGLAN_RECEIVE_TIMEOUT_MS", "1000"}});
    LogIn();
    ASSERT_TRUE(Requested(Endpoint::SyncCheck));

    // The next check gets no answer at all.
    const std::size_t checks = Service().RequestCount(Endpoint::SyncCheck);
    Service().InjectFault(Endpoint::SyncCheck, Fault::Hang);
    ASSERT_TRUE(Requested(Endpoint::SyncCheck, checks + 2));
    const std::vector<sim::RecordedRequest> polls = Service().Requests(Endpoint::SyncCheck);
    ASSERT_GT(polls.size(), checks + 1);
    EXPECT_EQ(polls[checks].fault, "hang");
    EXPECT_FALSE(polls[checks].answered); // given up by the robot
    // Given up at its time-out: the next check follows that second and the pause before a new
    // try (half a second), 1.5 s on a quiet machine. The bound leaves room for a busy machine
    // and the sanitizer builds; a time-out of the request's own, or one read in the wrong unit,
    // takes ten times as long.
    const auto askedAgain = std::chrono::duration_cast<std::chrono::milliseconds>(
        polls[checks + 1].time - polls[checks].time);
    EXPECT_LT(askedAgain, 8s);

    // The poll goes on in the same session: news still arrives, no new login began.
    Service().DeliverMessage(sim::ScenarioMessage::Text(0, "after the hang"));
    EXPECT_TRUE(WaitFor([this] {
        return Content(controls::kMessageLog).find("after the hang") != std::string::npos;
    }));
    EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), 1u);
    EXPECT_EQ(Service().RequestCount(Endpoint::LoginPage), 1u);
    EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
    EXPECT_EQ(Caption(controls::kLoginButton), "注销");
    EXPECT_LT(AllRequests(), kFewRequests);
}

TEST_F(ServiceFaultTest, TheLongPollLosingTheSessionWhileASendIsUnderWayEndsCleanly)
{
    sim::Scenario scenario;
    scenario.members = {{"@a1", "张三", "zhangsan", "/head/a1"}};
    Start(scenario);
    LogIn();
    ASSERT_TRUE(WaitFor([this] { return RowCount() > 0; }));
    ASSERT_TRUE(Requested(Endpoint::SyncCheck));

    // The send stays under way while the long poll learns that the session has ended.
    Service().InjectFault(Endpoint::SendMsg, Fault::Hang);
    Gui().SetContent(controls::kSendBox, Gbk("hello"));
    Gui().ListViewSetStateImage(controls::kContactList, 0, gui::kRowChecked);
    Click(controls::kSendButton);
    // The send worker reads the controls through the UI thread: keep its events flowing.
    ASSERT_TRUE(WaitFor([this] { return Service().RequestCount(Endpoint::SendMsg) == 1; }));
    Service().EndSession();
    EXPECT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "登陆"; }));
    EXPECT_LT(AllRequests(), kFewRequests);
    // The lost session stopped the send, whose request still hangs at the service.
    EXPECT_TRUE(WaitFor([this] { return robot().Workers().RunningCount() == 1; }));
    EXPECT_LT(TimeToEndProgram(), kAtOnce);
}

TEST_F(ServiceFaultTest, AContactAnswerOfTwentyMegabytesFillsTheListWhole)
{
    sim::Scenario scenario;
    scenario.contact_count = 35000; // some 600 bytes a member
    scenario.group_count = 0;
    // Generous bounds: the ThreadSanitizer build takes three minutes over an answer of this size
    // on a machine loaded with twice as many busy processes as it has cores (half a minute when
    // quiet), and the robot waits as long before it gives the answer up. Both stay within the
    // 600 s that ./test gives a test.
    constexpr std::chrono::milliseconds kGenerous = 450s;
    Start(scenario, {{"CHENGLAN_RECEIVE_TIMEOUT_MS", std::to_string(kGenerous.count())}});
    Click(controls::kLoginButton);
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }, kGenerous));
    // The rows go in before the caption changes: a list cut short shows here.
    EXPECT_EQ(RowCount(), 35000);
    ASSERT_TRUE(Answered(Endpoint::GetContact));
    EXPECT_GT(Service().Requests(Endpoint::GetContact)[0].answer.size(), 20u * 1000 * 1000);
    EXPECT_LT(AllRequests(), kFewRequests);
}
