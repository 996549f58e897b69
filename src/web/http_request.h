#pragma once

#include "platform/inet/request_outcome.h"
#include "text/gbk_text.h"

#include <mutex>
#include <string_view>

namespace chenglan {

// HttpMethod codes; any other value is taken as GET.
inline constexpr int HttpMethodGet = 0;
inline constexpr int HttpMethodPost = 1;
inline constexpr int HttpMethodHead = 2;

// The verb sent for a method code: "GET", "POST" or "HEAD"; any other code gives "GET".
const char* HttpVerb(int method);

// The parameters of HttpRequest. Pointers refer to the caller's variables (nullptr: omitted);
// an omitted out-parameter is still computed where a later step needs it.
struct HttpRequestParams
{
    GbkText Url;
    int Method = HttpMethodGet;
    GbkText Body;               // sent with POST and HEAD when BodyBytes is empty
    GbkText* Cookies = nullptr; // the jar: given (even empty) switches the system store off
    GbkText* ReturnedCookies = nullptr;
    GbkText* Headers = nullptr; // extra lines joined by CR LF; receives the completed text
    GbkText* ReturnedHeaders = nullptr;
    bool NoRedirect = false;
    Bytes* BodyBytes = nullptr; // takes precedence over Body; an empty one receives Body
    GbkText Proxy;              // empty: direct

    // Guards a jar that several threads share: the jar is read under it when the request
    // starts and the answer's cookies are merged into it (and ReturnedCookies written) under it
    // when the request ends, so that no merge overwrites another's.
    std::mutex* CookiesLock = nullptr;
    const StopFlag* Stop = nullptr;    // set: the request ends at once and returns empty
    RequestOutcome* Outcome = nullptr; // receives how the request ended
};

// One synchronous request; the response body whatever the HTTP status, empty on failure.
// With a jar, the system cookie store is neither read nor fed; without one it is both.
// Time-outs as in platform/inet/wininet.h.
Bytes HttpRequest(const HttpRequestParams& params);

// The agent text that HttpRequest opens its session with for these request headers: the
// default agent, or the caller's User-Agent value.
GbkText HttpRequestAgent(std::string_view headers);

// The text after the first ":", trimmed of spaces; empty without a ":".
GbkText HeaderValueAfterColon(std::string_view text);

} // namespace chenglan
