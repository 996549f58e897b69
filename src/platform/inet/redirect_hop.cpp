/*
 * Works out, with libcurl's URL parser, what a followed redirect sends. NextHop reads the Location
 * as libcurl does when following and compares its origin with the original request's. On another
 * origin it strips the user-info, and it reports the hop's Host line. HeaderLinesForAnotherOrigin
 * then filters the caller's header lines for such a hop. Origins built from whole URLs and from
 * RequestUrl parts go through the same parser, so the two compare alike.
 */
#include "platform/inet/redirect_hop.h"

#include "platform/inet/curl_handles.h"
#include "platform/inet/curl_url.h"
#include "text/text_helpers.h"

#include <cstdlib>

namespace chenglan {
namespace {

std::optional<std::string> PartOf(CURLU* url, CURLUPart part, unsigned int flags = 0)
{
    char* text = nullptr;
    // A part the URL does not hold makes curl_url_get fail, so it reads as nullopt, as does a null
    // text.
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) {
        return std::nullopt;
    }
    return std::string(CurlText(text).get());
}

// The scheme and host as the URL holds them, and the port, the scheme's default when none is
// written.
struct Authority
{
    std::string Scheme;
    std::string Host;
    int Port = 0;
};

std::optional<Authority> AuthorityOf(CURLU* url)
{
    std::optional<std::string> scheme = PartOf(url, CURLUPART_SCHEME);
    std::optional<std::string> host = PartOf(url, CURLUPART_HOST);
    std::optional<std::string> port = PartOf(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) {
        return std::nullopt;
    }
    return Authority{*scheme, *host, std::atoi(port->c_str())};
}

std::optional<UrlOrigin> OriginOf(CURLU* url)
{
    std::optional<Authority> authority = AuthorityOf(url);
    if (!authority) {
        return std::nullopt;
    }
    // Scheme and host are lowered so that origins compare regardless of letter case; HostLineOf
    // keeps the host's own case.
    return UrlOrigin{ToLowerCase(authority->Scheme), ToLowerCase(authority->Host), authority->Port};
}

// The Host line libcurl writes itself: the host as the URL holds it, the port unless it is the
// scheme's default.
std::string HostLineOf(CURLU* url)
{
    std::optional<Authority> authority = AuthorityOf(url);
    if (!authority) {
        return {};
    }
    return "Host: " +
           HostWithPort(ToLowerCase(authority->Scheme), authority->Host, authority->Port);
}

} // namespace

std::string HeaderLineName(std::string_view line)
{
    const std::size_t colon = line.find(':');
    // A line such as " Content-Type : x" gives "content-type".
    return colon == std::string_view::npos ? std::string()
                                           : ToLowerCase(TrimBlanks(line.substr(0, colon)));
}

std::optional<UrlOrigin> OriginOf(const std::string& url)
{
    CurlUrl handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    return OriginOf(handle.get());
}

std::optional<UrlOrigin> OriginOf(const RequestUrl& url)
{
    // A host holding "@", "/" or the like would be read by the parser as user-info or path, so
    // such a host has no origin.
    if (!IsHostName(url.Host)) {
        return std::nullopt;
    }
    const int port = url.Port != 0 ? url.Port : DefaultPort(url.Scheme);
    return OriginOf(url.Scheme + "://" + url.Host + ":" + std::to_string(port) + "/");
}

RedirectHop NextHop(const std::string& redirectUrl, const std::optional<UrlOrigin>& original)
{
    // As libcurl reads a Location when it follows one itself.
    constexpr unsigned int kFollowing = CURLU_URLENCODE | CURLU_ALLOW_SPACE;
    CurlUrl handle(curl_url());
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, redirectUrl.c_str(), kFollowing) != CURLUE_OK) {
        // libcurl refuses it as well, before anything is sent.
        return {redirectUrl, false, {}};
    }
    RedirectHop hop;
    // With no original origin, or a hop whose scheme or host cannot be read, the hop counts as
    // another origin.
    hop.SameOrigin = original && OriginOf(handle.get()) == original;
    if (!hop.SameOrigin) {
        // Clearing user, password and options removes every credential from the URL; if a clear
        // fails, the hop comes back empty.
        for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
            if (curl_url_set(handle.get(), part, nullptr, 0) != CURLUE_OK) {
                return {};
            }
        }
    }
    // The whole URL after kFollowing's encoding, so a space in the path comes out as %20.
    hop.Url = PartOf(handle.get(), CURLUPART_URL).value_or("");
    hop.HostLine = HostLineOf(handle.get());
    return hop;
}

std::vector<std::string> HeaderLinesForAnotherOrigin(const std::vector<std::string>& lines,
                                                     const std::string& hopHostLine)
{
    std::vector<std::string> carried;
    bool hostLineGiven = false;
    for (const std::string& line : lines) {
        const std::string name = HeaderLineName(line);
        if (name == "cookie" || name == "authorization") {
            // Dropped whatever their value; the name is lowered, so a "COOKIE:" line goes too.
            continue;
        }
        if (name == "host") {
            // Only the first Host line is replaced, and only when the hop has one; every later
            // Host line is dropped.
            if (!hostLineGiven && !hopHostLine.empty()) {
                carried.push_back(hopHostLine);
            }
            hostLineGiven = true;
            continue;
        }
        if (name == "referer") {
            const std::string_view value = std::string_view(line).substr(line.find(':') + 1);
            if (std::optional<std::string> origin = RefererOrigin(TrimBlanks(value))) {
                carried.push_back("Referer: " + *origin);
            }
            continue;
        }
        carried.push_back(line);
    }
    return carried;
}

std::optional<std::string> RefererOrigin(std::string_view url)
{
    std::optional<RequestUrl> parts = SplitRequestUrl(url);
    if (!parts || !IsHostName(parts->Host)) {
        return std::nullopt;
    }
    return parts->Scheme + "://" +
           HostWithPort(parts->Scheme, ToLowerCase(parts->Host), parts->Port) + "/";
}

} // namespace chenglan
