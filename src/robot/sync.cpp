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

namespace chenglan {

void SyncCheckLoop(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    while (!worker.Stopped()) {
        robot.Session().Set(&SessionFields::DeviceID, bodies::NewDeviceId());
        GbkText r = UnixTimestampText();
        GbkText t = UnixTimestampText();
        GbkText url = urls::SyncCheck(robot.Config(), robot.Session().Snapshot(), r, t);

        GbkText answer = Utf8ToGbk(TextFromBytes(SyncCheckWithSessionJar(worker, url)));
        if (worker.Stopped()) {
            return;
        }
        GbkText selector = TextBetween(answer, "selector:\"", "\"");
        GbkText retcode = TextBetween(answer, "retcode:\"", "\"");
        if (retcode != "0") {
            RunLostSessionSteps(robot);
            return;
        }
        if (selector != "0") {
            WebSync(worker);
        }
    }
}

void WebSync(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    robot.Session().Set(&SessionFields::DeviceID, bodies::NewDeviceId());
    SessionFields session = robot.Session().Snapshot();
    PostSync(worker, urls::WebSync(session), bodies::WebSync(session, RandomDigits(8)));
}

void PostSync(WorkerContext& worker, const GbkText& url, const GbkText& body)
{
    Bytes reply = RequestWithSessionJar(worker, url, HttpMethodPost, body);
    if (worker.Stopped()) {
        return;
    }
    // Stored as it comes, without any check.
    GbkText syncJson = Utf8ToGbk(TextFromBytes(reply));
    JsonDocument answer;
    answer.Parse(syncJson);
    GbkText syncKeyString = bodies::SyncKeyString(answer.GetObject("SyncKey"));

    worker.robot().Session().Update([&](SessionFields& fields) {
        fields.SyncJson = syncJson;
        fields.SyncKeyString = std::move(syncKeyString);
    });
    ShowFirstReceivedMessage(worker, answer);
}

void RunLostSessionSteps(Robot& robot)
{
    gui::Runtime& gui = robot.Gui();
    gui.RunOnUiThread([&robot, &gui] {
        gui.SetCaption(controls::kMainStatusLabel, texts::SessionLost());
        gui.SetVisible(controls::kLoginWindowUnit, true);
        robot.StartLoginWorker();
        gui.SetCaption(controls::kLoginStatusLabel, texts::SessionLost());
        gui.SetCaption(controls::kLoginButton, texts::LoginCaption());
        gui.ListViewDeleteAllItems(controls::kContactList);
    });
}

} // namespace chenglan
