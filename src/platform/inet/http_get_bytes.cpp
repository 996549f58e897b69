/*
 * Makes the runtime's GET request. A session opened once per run supplies the agent. The request
 * then goes to PerformTransfer as HTTP/1.0, with the system proxy settings and cookie store. Its
 * outcome is copied out when the caller asks for it, and its body is returned.
 */
#include "platform/inet/http_get_bytes.h"

#include "platform/inet/curl_transfer.h"
#include "platform/inet/wininet.h"

namespace chenglan {
namespace {

const InternetSession& RuntimeSession()
{
    // A function-local static, so the session opens at the first call and is kept for the whole
    // run.
    static const std::unique_ptr<InternetSession> session = InternetSession::Open(
        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)", INTERNET_OPEN_TYPE_PRECONFIG, "", "");
    return *session;
}

} // namespace

Bytes HttpGetBytes(const GbkText& url, const StopFlag* stop, RequestOutcome* outcome)
{
    const InternetSession& session = RuntimeSession();
    TransferRequest transfer;
    transfer.Url = SplitRequestUrl(url);
    transfer.Verb = "GET";
    // HTTP/1.0 keeps its connection only when asked to, as the platform asks.
    transfer.HeaderLines = {"Accept: */*", "Connection: Keep-Alive"};
    transfer.UserAgent = session.Agent();
    transfer.Http10 = true;
    transfer.UseCookieStore = true;
    transfer.Proxy = TransferRequest::ProxyMode::FromEnvironment;
    transfer.Stop = stop;
    TransferResponse response = PerformTransfer(transfer);
    if (outcome) {
        *outcome = response.Outcome;
    }
    return std::move(response.Body);
}

} // namespace chenglan
