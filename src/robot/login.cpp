#include "robot/login.h"

#include "documents/xml_document.h"
#include "platform/inet/http_get_bytes.h"
#include "robot/controls.h"
#include "robot/protocol/service_texts.h"
#include "robot/protocol/service_urls.h"
#include "robot/request_until_answered.h"
#include "robot/robot.h"
#include "robot/worker_context.h"
#include "text/base64.h"
#include "text/text_helpers.h"
#include "text/time_helpers.h"
#include "web/cookie_jar.h"
#include "web/http_request.h"
#include "web/url_parts.h"

#include <optional>

namespace chenglan {

namespace {

// The uuid of a new login, from jslogin; nothing when the worker was stopped meanwhile.
// Without an answer the login would go on with an empty uuid: it is asked for again. An answer
// without a uuid is asked for again too, after a pause that grows while none comes: its poll
// would find the code expired at once and start the next login, which would ask at once again.
// A request that could not be sent goes on, to a poll that cannot be sent either.
std::optional<GbkText> AskForUuid(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    RetryBackoff withoutUuid(robot.Config().timings);
    for (;;) {
        GbkText answer;
        bool notSent = false;
        bool answered =
            RequestUntilAnswered(worker, controls::kLoginStatusLabel, [&](RequestOutcome& outcome) {
                HttpRequestParams params;
                params.Url =
                    urls::JsLogin(robot.Config(), robot.Session().Get(&SessionFields::WebHost),
                                  UnixTimestampText());
                params.Stop = worker.Flag();
                params.Outcome = &outcome;
                answer = TextFromBytes(HttpRequest(params));
                notSent = outcome.NotSent;
            });
        if (!answered) {
            return std::nullopt;
        }
        GbkText uuid = TextBetween(answer, "uuid = \"", "\";");
        if (!uuid.empty() || notSent) {
            return uuid;
        }
        if (!worker.Wait(withoutUuid.Next())) {
            return std::nullopt;
        }
    }
}

} // namespace

bool ShowQrCode(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    ClearBrowserCookies(robot.Session().Get(&SessionFields::WebHost));

    std::optional<GbkText> asked = AskForUuid(worker);
    if (!asked) {
        return false;
    }
    const GbkText uuid = std::move(*asked);
    robot.Session().Set(&SessionFields::LoginUuid, uuid);

    // Without its image nothing could be scanned until the code expires: asked for again.
    Bytes qrImage;
    const bool answered =
        RequestUntilAnswered(worker, controls::kLoginStatusLabel, [&](RequestOutcome& outcome) {
            qrImage = HttpGetBytes(urls::QrImage(robot.Config(), uuid), worker.Flag(), &outcome);
        });
    if (!answered) {
        return false;
    }
    robot.Gui().SetPicture(controls::kQrPicture, std::move(qrImage));
    return true;
}

std::optional<GbkText> PollQrLogin(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    gui::Runtime& gui = robot.Gui();
    gui.SetCaption(controls::kLoginStatusLabel, texts::ScanPrompt());

    GbkText answer;
    GbkText code;
    // The service holds each poll open until it has news, and its answers are the only pacing
    // while it gives a code. A page without one (empty, or not the service's) came at once,
    // and so would the next: that one waits a pause that grows while no code comes.
    RetryBackoff codeless(robot.Config().timings);
    while (code != "200") {
        bool answered =
            RequestUntilAnswered(worker, controls::kLoginStatusLabel, [&](RequestOutcome& outcome) {
                GbkText uuid = robot.Session().Get(&SessionFields::LoginUuid);
                answer = TextFromBytes(
                    HttpGetBytes(urls::LoginPoll(robot.Config(), uuid, UnixTimestampText()),
                                 worker.Flag(), &outcome));
            });
        if (!answered) {
            return std::nullopt;
        }
        code = TextBetween(answer, "window.code=", ";");
        if (code.empty()) {
            if (!worker.Wait(codeless.Next())) {
                return std::nullopt;
            }
            continue;
        }
        codeless.Reset();
        if (code == "400") {
            // Expired: a successor with a new uuid takes over and this worker ends.
            robot.StartLoginWorker();
            return std::nullopt;
        }
        if (code == "201") {
            GbkText picture = TextBetween(answer, "base64,", "';");
            gui.SetPicture(controls::kQrPicture, Base64Decode(picture));
            gui.SetCaption(controls::kLoginStatusLabel, texts::ScanSucceeded());
        }
    }
    return TextBetween(answer, "redirect_uri=\"", "\"");
}

bool ReadLoginPage(WorkerContext& worker, const GbkText& redirect)
{
    Robot& robot = worker.robot();
    GbkText webHost = UrlGetHost(redirect, false);

    // The jar becomes exactly the cookies that the login page sets, once it came whole. The
    // login window is still shown: its label says when the service cannot be reached. A
    // redirect without a host names no one who could answer: the login goes on with an empty
    // page, as after any request that failed.
    GbkText cookies;
    GbkText page;
    if (!webHost.empty()) {
        bool answered =
            RequestUntilAnswered(worker, controls::kLoginStatusLabel, [&](RequestOutcome& outcome) {
                HttpRequestParams params;
                params.Url = urls::LoginPage(redirect);
                params.ReturnedCookies = &cookies;
                params.Stop = worker.Flag();
                params.Outcome = &outcome;
                page = TextFromBytes(HttpRequest(params));
            });
        if (!answered) {
            return false;
        }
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
    robot.Gui().SetVisible(controls::kLoginWindowUnit, false);
    return true;
}

} // namespace chenglan
