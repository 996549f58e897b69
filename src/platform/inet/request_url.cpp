/*
 * Splits a caller's URL string into scheme, host, port and target without a library parser. It
 * also supplies the small rules the network layers share: default ports, the host-with-port form
 * used in Host lines and origins, the test for a usable host name, and the percent-escaping of a
 * target for the request line.
 */
#include "platform/inet/request_url.h"

#include <algorithm>
#include <cctype>

namespace chenglan {
namespace {

bool StartsWithLowered(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
               return p == std::tolower(static_cast<unsigned char>(t));
           });
}

// A scheme token before "://": a letter, then letters, digits, "+", "-" or ".".
bool LooksLikeScheme(std::string_view text)
{
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text[0])) &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' ||
                      c == '.';
           });
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

std::optional<RequestUrl> SplitRequestUrl(std::string_view url)
{
    RequestUrl parts;
    std::string_view rest = url;
    if (StartsWithLowered(url, "https://")) {
        parts.Scheme = "https";
        rest.remove_prefix(8);
    } else if (StartsWithLowered(url, "http://")) {
        rest.remove_prefix(7);
    } else if (std::size_t mark = url.find("://");
               mark != std::string_view::npos && LooksLikeScheme(url.substr(0, mark))) {
        return std::nullopt;
    }

    // The host and port end at a path, a query or a fragment; a query or fragment right after
    // them asks for the path "/", as browsers read "http://h?x=1".
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    if (end == std::string_view::npos) {
        parts.Target = "/";
    } else {
        // "h?x=1" gives the target "/?x=1", while "h/a" gives "/a".
        parts.Target = rest[end] == '/' ? std::string() : std::string("/");
        parts.Target += rest.substr(end);
    }
    const std::size_t colon = authority.find(':');
    // With no colon the whole authority is the host, and user-info such as "u@h" stays in it;
    // IsHostName rejects such a host.
    parts.Host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // An empty port, as in "h:/", leaves Port at 0, the scheme's default.
        if (!port.empty()) {
            // The length check keeps stoi within int: "99999" is read and then refused by the
            // range test, while "123456" is refused here.
            if (port.size() > 5 || !std::all_of(port.begin(), port.end(),
                                                [](char c) { return c >= '0' && c <= '9'; })) {
                return std::nullopt;
            }
            parts.Port = std::stoi(std::string(port));
            if (parts.Port < 1 || parts.Port > 65535) {
                return std::nullopt;
            }
        }
    }
    return parts;
}

int DefaultPort(std::string_view scheme)
{
    // Any scheme other than "https", an empty one included, gets 80.
    return scheme == "https" ? 443 : 80;
}

std::string HostWithPort(std::string_view scheme, std::string_view host, int port)
{
    std::string text(host);
    // ("https", "h", 443) and ("https", "h", 0) both give "h", while ("http", "h", 8080) gives
    // "h:8080".
    if (port != 0 && port != DefaultPort(scheme)) {
        text += ":" + std::to_string(port);
    }
    return text;
}

bool IsHostName(std::string_view host)
{
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return IsControl(byte) || byte == ' ' ||
               std::string_view("@?#/\\").find(c) != std::string_view::npos;
    });
}

std::string WireTarget(std::string_view target)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string wire;
    wire.reserve(target.size());
    for (char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        // Each such byte becomes %XX from its high and low four bits, so a space gives "%20" and
        // byte 0xC4 gives "%C4". A "%" is kept as written, so a target that is already escaped is
        // not escaped again.
        if (IsControl(byte) || byte == ' ' || byte > 0x7F) {
            wire += '%';
            wire += kHex[byte >> 4];
            wire += kHex[byte & 0x0F];
        } else {
            wire += c;
        }
    }
    return wire;
}

} // namespace chenglan
