#include "robot/login.h"

#include "documents/xml_document.h"
#include "platform/inet/http_get_bytes.h"
#include "robot/controls.h"
#include "robot/network_flows.h"
#include "robot/protocol/service_texts.h"
#include "robot/protocol/service_urls.h"
#include "robot/robot.h"
#include "robot/session_start.h"
#include "robot/worker_context.h"
#include "text/base64.h"
#include "text/text_helpers.h"
#include "text/time_helpers.h"
#include "web/cookie_jar.h"
#include "web/http_request.h"
#include "web/url_parts.h"

#include <functional>

namespace chenglan {

namespace {

// Shows that the service gave no answer at all and waits before the next try; false when the
// worker was stopped meanwhile.
bool WaitForService(WorkerContext& worker, RetryBackoff& backoff)
{
    worker.robot().Gui().SetCaption(controls::kLoginStatusLabel, texts::ServiceUnreachable());
    return worker.Wait(backoff.Next());
}

// Makes the request until a whole answer of any kind comes, pausing after each try that got
// none and saying so on the login window; false when the worker was stopped meanwhile.
bool RequestUntilAnswered(WorkerContext& worker,
                          const std::function<void(RequestOutcome& outcome)>& request)
{
    RetryBackoff backoff(worker.robot().Config().timings);
    for (;;) {
        RequestOutcome outcome;
        request(outcome);
        if (worker.Stopped()) {
            return false;
        }
        if (WholeAnswerCame(outcome)) {
            return true;
        }
        if (!WaitForService(worker, backoff)) {
            return false;
        }
    }
}

} // namespace

void StartQrLogin(Robot& robot, std::stop_token stop)
{
    WorkerContext worker(robot, stop);
    ClearBrowserCookies(robot.Session().Get(&SessionFields::WebHost));

    // Without an answer the login would go on with an empty uuid, and without its image
    // nothing could be scanned until the code expires: both are asked for again.
    GbkText answer;
    bool answered = RequestUntilAnswered(worker, [&](RequestOutcome& outcome) {
        HttpRequestParams params;
        params.Url = urls::JsLogin(robot.Config(), robot.Session().Get(&SessionFields::WebHost),
                                   UnixTimestampText());
        params.Stop = worker.Flag();
        params.Outcome = &outcome;
        answer = TextFromBytes(HttpRequest(params));
    });
    if (!answered) {
        return;
    }
    GbkText uuid = TextBetween(answer, "uuid = \"", "\";");
    robot.Session().Set(&SessionFields::LoginUuid, uuid);

    Bytes qrImage;
    answered = RequestUntilAnswered(worker, [&](RequestOutcome& outcome) {
        qrImage = HttpGetBytes(urls::QrImage(robot.Config(), uuid), worker.Flag(), &outcome);
    });
    if (!answered) {
        return;
    }
    robot.Gui().SetPicture(controls::kQrPicture, std::move(qrImage));
    PollQrLogin(worker);
}

void PollQrLogin(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    gui::Runtime& gui = robot.Gui();
    GbkText label = texts::ScanPrompt();
    gui.SetCaption(controls::kLoginStatusLabel, label);

    RetryBackoff backoff(robot.Config().timings);
    bool waitingForService = false;
    GbkText answer;
    GbkText code;
    while (code != "200") {
        GbkText uuid = robot.Session().Get(&SessionFields::LoginUuid);
        RequestOutcome outcome;
        answer = TextFromBytes(HttpGetBytes(
            urls::LoginPoll(robot.Config(), uuid, UnixTimestampText()), worker.Flag(), &outcome));
        if (worker.Stopped()) {
            return;
        }
        if (!WholeAnswerCame(outcome)) {
            // No answer at all: pause instead of polling again at once.
            waitingForService = true;
            code.clear();
            if (!WaitForService(worker, backoff)) {
                return;
            }
            continue;
        }
        if (waitingForService) {
            waitingForService = false;
            backoff.Reset();
            gui.SetCaption(controls::kLoginStatusLabel, label);
        }

        code = TextBetween(answer, "window.code=", ";");
        if (code == "400") {
            // Expired: a successor with a new uuid takes over and this worker ends.
            robot.StartLoginWorker();
            return;
        }
        if (code == "201") {
            GbkText picture = TextBetween(answer, "base64,", "';");
            gui.SetPicture(controls::kQrPicture, Base64Decode(picture));
            label = texts::ScanSucceeded();
            gui.SetCaption(controls::kLoginStatusLabel, label);
        }
    }

    GbkText redirect = TextBetween(answer, "redirect_uri=\"", "\"");
    GbkText webHost = UrlGetHost(redirect, false);

    // The jar becomes exactly the cookies that the login page sets.
    GbkText cookies;
    HttpRequestParams params;
    params.Url = urls::LoginPage(redirect);
    params.ReturnedCookies = &cookies;
    params.Stop = worker.Flag();
    GbkText page = TextFromBytes(HttpRequest(params));
    if (worker.Stopped()) {
        return;
    }

    XmlDocument document;
    document.LoadXml(page);
    GbkText skey = document.GetNodeValue("skey");
    GbkText sid = document.GetNodeValue("wxsid");
    GbkText uin = document.GetNodeValue("wxuin");
    GbkText passTicket = document.GetNodeValue("pass_ticket");
    robot.Session().Update([&](SessionFields& session) {
        session.WebHost = std::move(webHost);
        session.Cookies = std::move(cookies);
        session.Skey = std::move(skey);
        session.Sid = std::move(sid);
        session.Uin = std::move(uin);
        session.PassTicket = std::move(passTicket);
    });
    gui.SetVisible(controls::kLoginWindowUnit, false);

    WebInit(worker);
}

} // namespace chenglan
