#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chenglan {

// Where a request goes, part by part. The parts reach libcurl each on its own, so nothing of
// one part is ever read as another (no credentials out of a host, no port inside a query).
struct RequestUrl
{
    std::string Scheme = "http"; // "http" or "https"
    std::string Host;
    int Port = 0;             // 0: the scheme's default
    std::string Target = "/"; // path and query, exactly as the caller wrote them
};

// A whole URL taken apart as the runtime's HTTP read and the WinHttp object take it: an
// optional "http://" or "https://" (any letter case; no scheme is plain HTTP), the host up to
// the first ":", "/", "?" or "#", an optional decimal port, and the rest from the first "/",
// "?" or "#" on as the target, with a "/" before a query or fragment that follows the host
// ("http://h?x=1" asks for "/?x=1"). nullopt for another scheme or a port that is not a number
// from 1 to 65535.
std::optional<RequestUrl> SplitRequestUrl(std::string_view url);

// The port a scheme's requests go to when the URL names none: 443 for "https", else 80.
int DefaultPort(std::string_view scheme);

// The host as a Host line and an origin name it: with ":port" unless the port is 0 or the
// scheme's default.
std::string HostWithPort(std::string_view scheme, std::string_view host, int port);

// False for a host that no host name can be: empty, or holding "@", "?", "#", "/", "\", a
// space or a control byte.
bool IsHostName(std::string_view host);

// The target as it goes into the request line, or a whole URL as a header value carries it:
// every byte as written, except those that a request line cannot carry (control bytes, space, DEL
// and bytes above 0x7F), which are percent-escaped in capitals.
std::string WireTarget(std::string_view target);

} // namespace chenglan
