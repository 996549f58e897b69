#include "robot/session_requests.h"

#include "robot/robot.h"
#include "robot/worker_context.h"
#include "web/cookie_jar.h"
#include "web/http_request.h"
#include "web/winhttp_request.h"

namespace chenglan {

namespace {

// Only an answer that came whole sets the jar: a cut one may carry part of its cookies.
void MergeReturnedCookies(const WorkerContext& worker, const RequestOutcome& outcome,
                          const GbkText& returned)
{
    if (worker.Stopped() || !WholeAnswerCame(outcome)) {
        return;
    }
    worker.robot().Session().MergeIntoJar([&returned](const GbkText& jar) {
        GbkText merged = jar;
        GbkText cookies = returned;
        return MergeCookies(merged, cookies);
    });
}

} // namespace

Bytes RequestWithSessionJar(const WorkerContext& worker, const GbkText& url, int method,
                            const GbkText& body, RequestOutcome* outcome)
{
    GbkText jar = worker.robot().Session().Get(&SessionFields::Cookies);
    GbkText returned;
    HttpRequestParams params;
    params.Url = url;
    params.Method = method;
    params.Body = body;
    params.Cookies = &jar;
    params.ReturnedCookies = &returned;
    params.Stop = worker.Flag();
    RequestOutcome ownOutcome;
    params.Outcome = outcome != nullptr ? outcome : &ownOutcome;
    Bytes answer = HttpRequest(params);
    MergeReturnedCookies(worker, *params.Outcome, returned);
    return answer;
}

Bytes SyncCheckWithSessionJar(const WorkerContext& worker, const GbkText& url,
                              RequestOutcome* outcome)
{
    GbkText jar = worker.robot().Session().Get(&SessionFields::Cookies);
    GbkText returned;
    WinHttpRequestParams params;
    params.Url = url;
    params.Cookies = &jar;
    params.ReturnedCookies = &returned;
    params.TimeoutSeconds = -1;
    params.Stop = worker.Flag();
    RequestOutcome ownOutcome;
    params.Outcome = outcome != nullptr ? outcome : &ownOutcome;
    Bytes answer = HttpRequestViaWinHttp(params);
    MergeReturnedCookies(worker, *params.Outcome, returned);
    return answer;
}

} // namespace chenglan
