#pragma once

#include "platform/winhttp/winhttp_request_object.h"
#include "web/http_request.h"

#include <string_view>

namespace chenglan {

// The parameters of HttpRequestViaWinHttp: those of HttpRequest, where BodyBytes is only read
// and Proxy serves every scheme, and these.
struct WinHttpRequestParams : HttpRequestParams
{
    int* HttpStatus = nullptr; // receives the status; 0 when none was received
    int TimeoutSeconds = 0;    // -1: the object's own; below 1: 15 s; else seconds (all four)
    GbkText ProxyUser;         // credentials are set when Proxy and ProxyUser are not empty
    GbkText ProxyPassword;
    int ProxyCredentialFlag = WinHttpRequestObject::CredentialsForProxy;
    WinHttpRequestObject* RequestObject = nullptr; // an object of the caller's to send with
};

// One synchronous request through the WinHttp request object; the response body, empty on
// failure. The jar in Cookies (an empty one when omitted) is sent as the Cookie header and
// the answer's cookies are always merged into it. The system cookie store takes no part.
Bytes HttpRequestViaWinHttp(const WinHttpRequestParams& params);

// The bytes before the line's first ":", trimmed of spaces; empty without a ":".
GbkText HeaderName(std::string_view line);

} // namespace chenglan
