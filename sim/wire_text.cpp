/*
 * Formats the values the simulator writes into answers: padded standard Base64, cookie Expires
 * dates in UTC, and the current Unix time in seconds. The three functions are independent and
 * share no state.
 */
#include "sim/wire_text.h"

#include <cstdio>
#include <ctime>

namespace chenglan::sim {

// Each full group of three bytes becomes four characters. The bytes 0x4D 0x61 0x6E form 0x4D616E,
// whose 6-bit fields 19, 22, 5 and 46 pick "TWFu". One leftover byte gives two characters plus
// "==", two give three plus "=", and empty input gives "".
std::string Base64Encode(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }
    if (i + 1 == bytes.size()) {
        std::uint32_t group = bytes[i] << 16;
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += "==";
    } else if (i + 2 == bytes.size()) {
        std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += '=';
    }
    return text;
}

// gmtime_r gives UTC fields, and the weekday and month names come from fixed English tables, so
// the locale does not matter; the year is tm_year + 1900.
std::string CookieDate(std::chrono::system_clock::time_point time)
{
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d-%s-%04d %02d:%02d:%02d GMT", days[parts.tm_wday],
                  parts.tm_mday, months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

std::int64_t UnixSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace chenglan::sim
