// UrlGetHost, UrlGetPort and UrlGetPath of any text, as the login's redirect address and every
// request URL reach them: nothing fails, the path begins with "/" and is the URL's own tail
// (after a "/" put before a query or fragment that follows the host),
// and a plain ASCII URL gives a host in small letters without "/" (nor ":" unless kept).
// Then the hand-over to libcurl of those parts and of the parts SplitRequestUrl gives: the
// request line carries only visible ASCII and reads back as the caller's target, and a host
// that passes as a host name reaches libcurl's URL handle as exactly that host and port, with
// no credentials.
#include "fuzz/fuzz_check.h"
#include "platform/inet/curl_url.h"
#include "text/text_helpers.h"
#include "web/url_parts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace {

using chenglan::RequestUrl;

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

// A target is "/" or the URL's own tail; a query or fragment right after the host is asked of
// the root, so there the tail follows the "/".
bool IsOwnTarget(std::string_view url, std::string_view target)
{
    if (target == "/" || url.ends_with(target)) {
        return true;
    }
    const std::string_view afterRoot = target.substr(1);
    return (afterRoot[0] == '?' || afterRoot[0] == '#') && url.ends_with(afterRoot);
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The wire target reads back byte for byte: an escape only where the byte cannot stand there.
void CheckWireTarget(const std::string& target)
{
    const std::string wire = chenglan::WireTarget(target);
    FUZZ_CHECK(std::all_of(wire.begin(), wire.end(), [](char c) { return c > ' ' && c < 0x7F; }));
    std::size_t at = 0;
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        FUZZ_CHECK(at < wire.size());
        if (byte > ' ' && byte < 0x7F) {
            FUZZ_CHECK(wire[at] == c);
            ++at;
            continue;
        }
        FUZZ_CHECK(at + 2 < wire.size() && wire[at] == '%');
        FUZZ_CHECK(HexValue(wire[at + 1]) * 16 + HexValue(wire[at + 2]) == byte);
        at += 3;
    }
    FUZZ_CHECK(at == wire.size());
}

std::string UrlPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) {
        return "(none)";
    }
    std::string copy = text;
    curl_free(text);
    return copy;
}

void CheckHandOver(const RequestUrl& parts)
{
    CheckWireTarget(parts.Target);
    if (!chenglan::IsHostName(parts.Host)) {
        return;
    }
    FUZZ_CHECK(parts.Host.find_first_of("@?#/\\ ") == std::string::npos);
    const chenglan::CurlUrl url = chenglan::MakeCurlUrl(parts);
    if (!url) {
        return;
    }
    const int port = parts.Port != 0 ? parts.Port : chenglan::DefaultPort(parts.Scheme);
    // libcurl writes the hex digits of a percent-escape in a host in small letters; such a
    // host names no machine, and its connection fails as any unknown host's does.
    if (parts.Host.find('%') == std::string::npos) {
        FUZZ_CHECK(UrlPart(url.get(), CURLUPART_HOST) == parts.Host);
    }
    FUZZ_CHECK(UrlPart(url.get(), CURLUPART_PORT) == std::to_string(port));
    FUZZ_CHECK(UrlPart(url.get(), CURLUPART_SCHEME) == parts.Scheme);
    FUZZ_CHECK(UrlPart(url.get(), CURLUPART_USER) == "(none)");
    FUZZ_CHECK(UrlPart(url.get(), CURLUPART_PASSWORD) == "(none)");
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
    FUZZ_CHECK(IsOwnTarget(url, path));

    // As HttpRequest hands its parts over (ports outside the range never get that far).
    const int port = chenglan::UrlGetPort(url);
    if (port >= 0 && port <= 65535) {
        const bool https = chenglan::ToLowerCase(url.substr(0, 5)) == "https";
        CheckHandOver(RequestUrl{https ? "https" : "http", chenglan::UrlGetHost(url), port, path});
    }
    // As the runtime's read and the WinHttp object take a whole URL apart.
    if (const std::optional<RequestUrl> split = chenglan::SplitRequestUrl(url)) {
        FUZZ_CHECK(split->Scheme == "http" || split->Scheme == "https");
        FUZZ_CHECK(split->Port >= 0 && split->Port <= 65535);
        FUZZ_CHECK(split->Host.find_first_of(":/") == std::string::npos);
        FUZZ_CHECK(!split->Target.empty() && split->Target[0] == '/');
        FUZZ_CHECK(IsOwnTarget(url, split->Target));
        CheckHandOver(*split);
    }
    return 0;
}
