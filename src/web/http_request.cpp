/*
 * Sends one HTTP request through WinINet and returns the body, writing the caller's jar, headers
 * and outcome along the way. Handles are opened in the order session, connection, request. A
 * failure there stops before any caller variable except Outcome is written. After sending, the raw
 * response headers are normalised so HarvestSetCookies can find each Set-Cookie line. The cookies
 * are merged into the jar only after all handles are released.
 */
#include "web/http_request.h"

#include "platform/inet/wininet.h"
#include "text/text_helpers.h"
#include "web/request_jar.h"
#include "web/response_cookies.h"
#include "web/url_parts.h"

#include <optional>

namespace chenglan {
namespace {

constexpr std::string_view kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
// What the raw-header query leaves behind when it gives nothing.
constexpr int kEmptyHeaderBlockSize = 5000;

void NoteNotSent(const HttpRequestParams& params)
{
    if (params.Outcome) {
        *params.Outcome = RequestOutcome::Refused("the URL gives no usable host, port or path");
    }
}

} // namespace

Bytes HttpRequest(const HttpRequestParams& params)
{
    // Method codes outside 0 to 2 are sent as GET.
    const int method = (params.Method < 0 || params.Method > 2) ? HttpMethodGet : params.Method;
    const bool https = ToLowerCase(TextLeft(params.Url, 5)) == "https";
    const GbkText callerHeaders = params.Headers ? *params.Headers : GbkText();
    const GbkText agent = HttpRequestAgent(callerHeaders);

    std::unique_ptr<InternetSession> internet;
    if (params.Proxy.empty()) {
        internet = InternetSession::Open(agent, INTERNET_OPEN_TYPE_DIRECT, "", "");
    } else {
        internet = InternetSession::Open(agent, INTERNET_OPEN_TYPE_PROXY,
                                         https ? params.Proxy : "http=" + params.Proxy, "");
    }
    if (!internet) {
        NoteNotSent(params);
        return {};
    }
    std::unique_ptr<InternetConnection> connection = InternetConnection::Connect(
        *internet, UrlGetHost(params.Url), UrlGetPort(params.Url), INTERNET_SERVICE_HTTP);
    if (!connection) {
        NoteNotSent(params);
        return {};
    }
    std::uint32_t flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
    if (params.Cookies) {
        // With a jar the request neither sends nor stores system cookies; the jar's own Cookie
        // line is added below instead.
        flags |= INTERNET_FLAG_NO_COOKIES;
    }
    if (params.NoRedirect) {
        flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    }
    flags |= https ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    std::unique_ptr<InternetRequest> request = InternetRequest::Open(
        *connection, HttpVerb(method), UrlGetPath(params.Url), "HTTP/1.1", flags);
    if (!request) {
        NoteNotSent(params);
        return {};
    }
    request->SetStopFlag(params.Stop);

    // The caller's variables are written from here on.
    const GbkText jar = JarToSend(params);
    // withUserAgent is false because the agent already went into the session.
    GbkText headers = CompleteRequestHeaders(callerHeaders, params.Url, false);
    if (!jar.empty()) {
        headers += "\r\nCookie: " + jar;
    }
    if (params.Headers) {
        *params.Headers = headers;
    }

    if (method == HttpMethodGet) {
        request->Send(headers, nullptr);
    } else {
        Bytes localBody;
        // The caller's empty BodyBytes is filled from Body and stays filled after the call.
        Bytes& body = params.BodyBytes ? *params.BodyBytes : localBody;
        if (body.empty()) {
            body = ToBytes(params.Body);
        }
        request->Send(headers, &body);
    }

    // The answer is taken whole: a copy of a multi-megabyte contact list costs as much as
    // reading it.
    Bytes responseBody = request->TakeBody();

    // The header block is read whole, whatever its size, so that no cookie of a large
    // answer is lost.
    std::optional<std::string> rawHeaders = request->RawHeaders();
    // Without raw headers a block of 5000 spaces is used, and it holds no Set-Cookie line.
    GbkText returnedHeaders = rawHeaders ? *rawHeaders : MakeSpaceText(kEmptyHeaderBlockSize);
    returnedHeaders = NormaliseSetCookie(returnedHeaders);
    if (params.ReturnedHeaders) {
        *params.ReturnedHeaders = returnedHeaders;
    }
    if (params.Outcome) {
        *params.Outcome = request->Outcome();
    }

    // Released in the reverse of the order they were opened.
    request.reset();
    connection.reset();
    internet.reset();

    // Without a jar this gets a null jar and writes only ReturnedCookies.
    MergeReturnedCookies(params, params.Cookies, HarvestSetCookies(returnedHeaders));
    return responseBody;
}

const char* HttpVerb(int method)
{
    switch (method) {
    case HttpMethodPost:
        return "POST";
    case HttpMethodHead:
        return "HEAD";
    default:
        return "GET";
    }
}

GbkText HttpRequestAgent(std::string_view headers)
{
    if (FindInText(headers, "User-Agent:", 1, true) == -1) {
        return GbkText(kDefaultAgent);
    }
    GbkText agent = TrimSpaces(TextBetween(headers, "User-Agent:", "\r\n"));
    // When the User-Agent value between its name and the next CR LF is empty, the text after the
    // first ':' of the whole header text is used.
    return agent.empty() ? HeaderValueAfterColon(headers) : agent;
}

GbkText HeaderValueAfterColon(std::string_view text)
{
    int colon = FindInText(text, ":");
    if (colon == -1) {
        return GbkText();
    }
    // TextRight takes the characters after the colon's position.
    return TrimSpaces(TextRight(text, TextLength(text) - colon));
}

} // namespace chenglan
