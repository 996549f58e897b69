#pragma once

#include "platform/inet/request_url.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chenglan {

// What a redirect carries of the caller's request to where it leads.

// The scheme, host and port that a URL's requests go to. A redirect that changes any of the
// three leads to another origin (another host, as libcurl's rules for following call it).
struct UrlOrigin
{
    std::string Scheme; // lower case
    std::string Host;   // lower case
    int Port = 0;       // as written, else the scheme's default

    bool operator==(const UrlOrigin&) const = default;
};

// The origin of a whole URL as libcurl reads a redirect's target; nullopt when libcurl reads
// no scheme and host out of it.
std::optional<UrlOrigin> OriginOf(const std::string& url);
// The origin of a request's URL parts, read as OriginOf reads a whole URL.
std::optional<UrlOrigin> OriginOf(const RequestUrl& url);

// A redirect's next request as libcurl prepares it when it follows.
struct RedirectHop
{
    // The Location as libcurl reads it when it follows: a space goes out as %20 (as + in the
    // query), a byte above 0x7E escaped. Without user-info on another origin, since libcurl
    // sends no credentials of any source to a host other than the original's.
    std::string Url;
    bool SameOrigin = false; // the original URL's scheme, host and port
    // "Host: host[:port]" as libcurl writes it for the hop; empty when the URL names no host.
    std::string HostLine;
};

// The hop to a redirect's target as libcurl gives it (CURLINFO_REDIRECT_URL, which holds an
// absolute Location as it stands), from a request whose original URL has the origin original.
// A target that libcurl cannot read as it follows stays as it is and counts as another origin.
RedirectHop NextHop(const std::string& redirectUrl, const std::optional<UrlOrigin>& original);

// The caller's header lines as a redirect to another origin sends them: no Cookie or
// Authorization line (the name in any letter case), the Referer cut to RefererOrigin of its
// value (left out when that names no host), every other line as it is. A caller's Host line
// gives way to hopHostLine, the hop's own: libcurl's cookie engine files and matches cookies
// under the host of the last Host line its handle was given, which would still be the caller's.
std::vector<std::string> HeaderLinesForAnotherOrigin(const std::vector<std::string>& lines,
                                                     const std::string& hopHostLine);

// The name of a header line, trimmed and in lower case; empty without a ":".
std::string HeaderLineName(std::string_view line);

// "scheme://host/" of a URL read as SplitRequestUrl reads it, with ":port" when the port is
// not the scheme's default: what browsers send as the Referer across origins. nullopt when the
// URL names no host that a host name can be.
std::optional<std::string> RefererOrigin(std::string_view url);

} // namespace chenglan
