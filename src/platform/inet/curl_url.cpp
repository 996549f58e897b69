#include "platform/inet/curl_url.h"

#include <string>

namespace chenglan {

CurlUrl MakeCurlUrl(const RequestUrl& url)
{
    CurlUrl handle(curl_url());
    if (!handle) {
        return nullptr;
    }
    const int port = url.Port != 0 ? url.Port : DefaultPort(url.Scheme);
    // The fragment is no part of where the request goes: the request line alone carries it.
    const std::string wire = WireTarget(url.Target);
    const std::string target = wire.substr(0, wire.find('#'));
    const std::size_t question = target.find('?');
    const std::string path = target.substr(0, question);
    // Path and query keep their bytes: no dot segments removed, nothing encoded again.
    const unsigned int flags = CURLU_PATH_AS_IS;
    if (curl_url_set(handle.get(), CURLUPART_SCHEME, url.Scheme.c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_HOST, url.Host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_PORT, std::to_string(port).c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_PATH, path.empty() ? "/" : path.c_str(), flags) !=
            CURLUE_OK) {
        return nullptr;
    }
    if (question != std::string::npos &&
        curl_url_set(handle.get(), CURLUPART_QUERY, target.c_str() + question + 1, flags) !=
            CURLUE_OK) {
        return nullptr;
    }
    return handle;
}

} // namespace chenglan
