// UrlGetHost, UrlGetPort and UrlGetPath of any text, as the login's redirect address and every
// request URL reach them: nothing fails, the path begins with "/" and is the URL's own tail,
// and a plain ASCII URL gives a host in small letters without "/" (nor ":" unless kept).
#include "fuzz/fuzz_check.h"
#include "web/url_parts.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void CheckHost(std::string_view url, bool strip, bool keepPort, std::optional<int> dotCount)
{
    const chenglan::GbkText host = chenglan::UrlGetHost(url, strip, keepPort, dotCount);
    FUZZ_CHECK(host.size() <= url.size());
    if (!IsAscii(url)) {
        return;
    }
    FUZZ_CHECK(std::none_of(host.begin(), host.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    if (!dotCount) {
        FUZZ_CHECK(host.find('/') == std::string::npos);
    }
    if (!keepPort) {
        FUZZ_CHECK(host.find(':') == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view url = chenglan::fuzz::AsText(data, size);
    for (const bool strip : {false, true}) {
        for (const bool keepPort : {false, true}) {
            CheckHost(url, strip, keepPort, std::nullopt);
            const int dotCount = size > 0 ? static_cast<signed char>(data[size - 1]) : 0;
            CheckHost(url, strip, keepPort, dotCount);
            CheckHost(url, strip, keepPort, 0);
        }
    }
    (void)chenglan::UrlGetPort(url);
    const chenglan::GbkText path = chenglan::UrlGetPath(url);
    FUZZ_CHECK(!path.empty() && path[0] == '/');
    FUZZ_CHECK(path == "/" ||
               (path.size() <= url.size() && url.substr(url.size() - path.size()) == path));
    return 0;
}
