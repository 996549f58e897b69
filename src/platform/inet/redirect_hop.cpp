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
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) {
        return std::nullopt;
    }
    return std::string(CurlText(text).get());
}

} // namespace

std::optional<UrlOrigin> OriginOf(const std::string& url)
{
    CurlUrl handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::optional<std::string> scheme = PartOf(handle.get(), CURLUPART_SCHEME);
    std::optional<std::string> host = PartOf(handle.get(), CURLUPART_HOST);
    std::optional<std::string> port = PartOf(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) {
        return std::nullopt;
    }
    return UrlOrigin{ToLowerCase(*scheme), ToLowerCase(*host), std::atoi(port->c_str())};
}

std::optional<UrlOrigin> OriginOf(const RequestUrl& url)
{
    if (!IsHostName(url.Host)) {
        return std::nullopt;
    }
    const int port = url.Port != 0 ? url.Port : DefaultPort(url.Scheme);
    return OriginOf(url.Scheme + "://" + url.Host + ":" + std::to_string(port) + "/");
}

std::vector<std::string> HeaderLinesForAnotherOrigin(const std::vector<std::string>& lines)
{
    std::vector<std::string> carried;
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(':');
        const std::string name =
            colon == std::string::npos
                ? std::string()
                : ToLowerCase(TrimBlanks(std::string_view(line).substr(0, colon)));
        if (name == "cookie" || name == "authorization") {
            continue;
        }
        if (name == "referer") {
            if (std::optional<std::string> origin =
                    RefererOrigin(TrimBlanks(std::string_view(line).substr(colon + 1)))) {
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
    const bool defaultPort = parts->Port == 0 || parts->Port == DefaultPort(parts->Scheme);
    return parts->Scheme + "://" + ToLowerCase(parts->Host) +
           (defaultPort ? "" : ":" + std::to_string(parts->Port)) + "/";
}

} // namespace chenglan
