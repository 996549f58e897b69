#include "robot/session_requests.h"

#include "robot/request_until_answered.h"
#include "robot/robot.h"
#include "robot/worker_context.h"
#include "web/cookie_jar.h"
#include "web/http_request.h"
#include "web/winhttp_request.h"

#include <utility>

namespace chenglan {

namespace {

// The round trip for either request operation: the session's jar as it stands now is sent, and
// the answer's cookies are merged once into the jar as it stands when the answer is in. Only the
// service's own answer sets the jar: a cut one may carry part of its cookies, and a gateway's
// error page carries the gateway's.
template <typename Params>
Bytes SendWithSessionJar(const WorkerContext& worker, Params params, RequestOutcome* outcome,
                         Bytes (*send)(const Params& params))
{
    SessionState& session = worker.robot().Session();
    GbkText jar = session.Get(&SessionFields::Cookies);
    GbkText returned;
    RequestOutcome ownOutcome;
    params.Cookies = &jar;
    params.ReturnedCookies = &returned;
    params.Stop = worker.Flag();
    params.Outcome = outcome != nullptr ? outcome : &ownOutcome;
    Bytes answer = send(params);
    if (!worker.Stopped() && ServiceAnswered(*params.Outcome)) {
        session.MergeIntoJar([&returned](const GbkText& current) {
            GbkText merged = current;
            return MergeCookies(merged, returned);
        });
    }
    return answer;
}

} // namespace

Bytes RequestWithSessionJar(const WorkerContext& worker, const GbkText& url, int method,
                            const GbkText& body, RequestOutcome* outcome)
{
    HttpRequestParams params;
    params.Url = url;
    params.Method = method;
    params.Body = body;
    return SendWithSessionJar(worker, std::move(params), outcome, &HttpRequest);
}

Bytes SyncCheckWithSessionJar(const WorkerContext& worker, const GbkText& url,
                              RequestOutcome* outcome)
{
    WinHttpRequestParams params;
    params.Url = url;
    params.TimeoutSeconds = -1;
    return SendWithSessionJar(worker, std::move(params), outcome, &HttpRequestViaWinHttp);
}

} // namespace chenglan
