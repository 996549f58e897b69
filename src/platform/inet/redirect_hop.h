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

// The caller's header lines as a redirect to another origin sends them: no Cookie or
// Authorization line (the name in any letter case), the Referer cut to RefererOrigin of its
// value (left out when that names no host), every other line as it is.
std::vector<std::string> HeaderLinesForAnotherOrigin(const std::vector<std::string>& lines);

// "scheme://host/" of a URL read as SplitRequestUrl reads it, with ":port" when the port is
// not the scheme's default: what browsers send as the Referer across origins. nullopt when the
// URL names no host that a host name can be.
std::optional<std::string> RefererOrigin(std::string_view url);

} // namespace chenglan
