#include "robot/sync.h"

#include "documents/json_document.h"
#include "robot/controls.h"
#include "robot/message_log.h"
#include "robot/protocol/request_bodies.h"
#include "robot/protocol/service_texts.h"
#include "robot/protocol/service_urls.h"
#include "robot/robot.h"
#include "robot/session_requests.h"
#include "robot/worker_context.h"
#include "text/encoding.h"
#include "text/random_digits.h"
#include "text/text_helpers.h"
#include "text/time_helpers.h"
#include "web/http_request.h"

#include <chrono>

namespace chenglan {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The main window's label while the long poll gets no answer, and its nickname line again
// once one comes.
class ServiceStatusLine
{
public:
    explicit ServiceStatusLine(Robot& robot) : m_robot(robot) {}

    void SayUnreachable()
    {
        if (!m_unreachable) {
            m_unreachable = true;
            m_robot.Gui().SetCaption(controls::kMainStatusLabel, texts::ServiceUnreachable());
        }
    }
    void SayAnswered()
    {
        if (m_unreachable) {
            m_unreachable = false;
            m_robot.Gui().SetCaption(controls::kMainStatusLabel,
                                     m_robot.Session().Get(&SessionFields::OwnNickName) +
                                         texts::LoginSucceededSuffix());
        }
    }

private:
    Robot& m_robot;
    bool m_unreachable = false;
};

// The steps themselves, on the UI thread.
void LostSessionSteps(Robot& robot)
{
    // The sends of the lost session stop first: none goes out with a later login's keys.
    robot.Workers().StopSendWorkers();
    gui::Runtime& gui = robot.Gui();
    gui.SetCaption(controls::kMainStatusLabel, texts::SessionLost());
    gui.SetVisible(controls::kLoginWindowUnit, true);
    robot.StartLoginWorker();
    gui.SetCaption(controls::kLoginStatusLabel, texts::SessionLost());
    gui.SetCaption(controls::kLoginButton, texts::LoginCaption());
    gui.ListViewDeleteAllItems(controls::kContactList);
}

} // namespace

void SyncCheckLoop(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    const RobotTimings& timings = robot.Config().timings;
    // A check without an answer, or with a page that carries no retcode (a gateway's error
    // page), is the network's failure, not the service's word: it is asked again in the same
    // session. Only a retcode other than "0", or a long silence, ends the session.
    RetryBackoff checkBackoff(timings);
    RetryBackoff syncBackoff(timings);
    ServiceStatusLine status(robot);
    SteadyClock::time_point lastRetcode = SteadyClock::now();
    while (!worker.Stopped()) {
        robot.Session().Set(&SessionFields::DeviceID, bodies::NewDeviceId());
        GbkText r = UnixTimestampText();
        GbkText t = UnixTimestampText();
        GbkText url = urls::SyncCheck(robot.Config(), robot.Session().Snapshot(), r, t);

        RequestOutcome outcome;
        GbkText answer = Utf8ToGbk(TextFromBytes(SyncCheckWithSessionJar(worker, url, &outcome)));
        if (worker.Stopped()) {
            return;
        }
        if (!outcome.WholeAnswerCame() || FindInText(answer, "retcode:\"") == -1) {
            if (SteadyClock::now() - lastRetcode >= timings.sessionSilenceLimit) {
                RunLostSessionSteps(worker);
                return;
            }
            status.SayUnreachable();
            if (!worker.Wait(checkBackoff.Next())) {
                return;
            }
            continue;
        }
        lastRetcode = SteadyClock::now();
        checkBackoff.Reset();

        GbkText selector = TextBetween(answer, "selector:\"", "\"");
        GbkText retcode = TextBetween(answer, "retcode:\"", "\"");
        if (retcode != "0") {
            RunLostSessionSteps(worker);
            return;
        }
        status.SayAnswered();
        if (selector == "0") {
            continue;
        }
        if (WebSync(worker)) {
            syncBackoff.Reset();
        } else if (!worker.Stopped() && !worker.Wait(syncBackoff.Next())) {
            return;
        }
    }
}

bool WebSync(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    robot.Session().Set(&SessionFields::DeviceID, bodies::NewDeviceId());
    SessionFields session = robot.Session().Snapshot();
    return PostSync(worker, urls::WebSync(session), bodies::WebSync(session, RandomDigits(8)));
}

bool PostSync(WorkerContext& worker, const GbkText& url, const GbkText& body)
{
    Bytes reply = RequestWithSessionJar(worker, url, HttpMethodPost, body);
    if (worker.Stopped()) {
        return false;
    }
    GbkText syncJson = Utf8ToGbk(TextFromBytes(reply));
    JsonDocument answer;
    answer.Parse(syncJson);
    // Only an answer with a sync key replaces the one in hand: after a failed exchange the
    // session keeps its place in the message stream.
    if (answer.GetValueType("SyncKey.List") != JsonValueType::Array) {
        return false;
    }
    GbkText syncKeyString = bodies::SyncKeyString(answer.GetObject("SyncKey"));

    worker.robot().Session().Update([&](SessionFields& fields) {
        fields.SyncJson = syncJson;
        fields.SyncKeyString = std::move(syncKeyString);
    });
    ShowFirstReceivedMessage(worker, answer);
    return true;
}

void RunLostSessionSteps(Robot& robot)
{
    robot.Gui().RunOnUiThread([&robot] { LostSessionSteps(robot); });
}

void RunLostSessionSteps(const WorkerContext& worker)
{
    Robot& robot = worker.robot();
    // The worker is known by its stop token: a newer login worker, or a stop, ends its turn.
    robot.Gui().RunOnUiThread([&robot, caller = worker.Token()] {
        if (robot.Workers().IsCurrentLoginWorker(caller)) {
            LostSessionSteps(robot);
        }
    });
}

} // namespace chenglan
