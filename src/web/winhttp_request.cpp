/*
 * Sends one synchronous HTTP request through a WinHttp request object, either one the caller lends
 * or one made for the call, and returns the response body. The steps keep a fixed order: COM is
 * started, the stop flag attached, timeouts and proxy set, the request opened, headers completed
 * and set, the body sent, then body, normalised headers, status and outcome read before the
 * answer's cookies are merged into the jar. Both scope classes undo their setup on every way out
 * of the function.
 */
#include "web/winhttp_request.h"

#include "platform/com/com.h"
#include "text/text_helpers.h"
#include "web/request_jar.h"
#include "web/response_cookies.h"

#include <climits>

namespace chenglan {
namespace {

// COM is started and stopped around each call on the calling thread.
class ComScope
{
public:
    // Each start is paired with a stop in the destructor, so the stop also happens when a later
    // step throws.
    ComScope() { ComInitialize(); }
    ~ComScope() { ComUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

// A given stop flag belongs to this call only, also on the caller's own object.
class StopFlagScope
{
public:
    // The destructor sets the flag back to null, so an object of the caller's that is used again
    // does not keep pointing at this call's flag.
    StopFlagScope(WinHttpRequestObject& object, const StopFlag* stop) : m_object(object)
    {
        object.SetStopFlag(stop);
    }
    ~StopFlagScope() { m_object.SetStopFlag(nullptr); }
    StopFlagScope(const StopFlagScope&) = delete;
    StopFlagScope& operator=(const StopFlagScope&) = delete;

private:
    WinHttpRequestObject& m_object;
};

constexpr int kDefaultTimeoutMs = 15000;

int TimeoutMs(int seconds)
{
    if (seconds < 1) {
        return kDefaultTimeoutMs;
    }
    // Guards the multiplication: above INT_MAX / 1000 (2147483 for a 32-bit int) the result is
    // INT_MAX; 30 gives 30000, and 0 gives 15000.
    return seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000;
}

} // namespace

Bytes HttpRequestViaWinHttp(const WinHttpRequestParams& params)
{
    // Declared first, so it is destroyed last: ownObject and the stop-flag scope are gone before
    // COM is stopped.
    ComScope com;
    WinHttpRequestObject ownObject;
    WinHttpRequestObject& object = params.RequestObject ? *params.RequestObject : ownObject;
    StopFlagScope stopScope(object, params.Stop);

    if (params.TimeoutSeconds != -1) {
        const int t = TimeoutMs(params.TimeoutSeconds);
        object.SetTimeouts(t, t, t, t);
    }
    if (!params.Proxy.empty()) {
        object.SetProxy(WinHttpRequestObject::ProxySettingProxy, params.Proxy);
        if (!params.ProxyUser.empty()) {
            object.SetProxyCredentials(params.ProxyUser, params.ProxyPassword,
                                       params.ProxyCredentialFlag);
        }
    }
    object.Open(HttpVerb(params.Method), params.Url, false);
    if (params.NoRedirect) {
        object.SetOption(WinHttpRequestObject::OptionEnableRedirects, 0);
    }

    // The completed lines are written back so the caller sees the headers that were set.
    const GbkText headers =
        CompleteRequestHeaders(params.Headers ? *params.Headers : GbkText(), params.Url, true);
    if (params.Headers) {
        *params.Headers = headers;
    }
    const GbkText jar = JarToSend(params);
    if (!jar.empty()) {
        object.SetRequestHeader("Cookie", jar);
    }
    // Empty pieces, such as the one after a trailing CRLF, are skipped.
    for (const GbkText& line : SplitText(headers, "\r\n")) {
        if (!line.empty()) {
            object.SetRequestHeader(HeaderName(line), HeaderValueAfterColon(line));
        }
    }

    if (params.BodyBytes && !params.BodyBytes->empty()) {
        object.Send(*params.BodyBytes);
    } else {
        object.Send(params.Body);
    }

    Bytes body = object.ResponseBody();
    // Normalised first so that HarvestSetCookies finds Set-Cookie lines whatever their letter
    // case.
    const GbkText returnedHeaders = NormaliseSetCookie(object.GetAllResponseHeaders());
    if (params.ReturnedHeaders) {
        *params.ReturnedHeaders = returnedHeaders;
    }
    if (params.HttpStatus) {
        *params.HttpStatus = object.Status();
    }
    if (params.Outcome) {
        *params.Outcome = object.Outcome();
    }
    // Without a jar of the caller's the cookies are merged into an empty one all the same, so
    // that they come back as a merge leaves them.
    GbkText omittedJar;
    MergeReturnedCookies(params, params.Cookies ? params.Cookies : &omittedJar,
                         HarvestSetCookies(returnedHeaders));
    return body;
}

GbkText HeaderName(std::string_view line)
{
    int colon = FindInText(line, ":");
    if (colon == -1) {
        return GbkText();
    }
    return TrimSpaces(TextLeft(line, colon - 1));
}

} // namespace chenglan
