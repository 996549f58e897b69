// The conversions between the service's UTF-8 and the system's GB18030 texts: any input gives
// a complete text, the one-pass conversion equals the way through UTF-16, and valid text
// survives the round trip unchanged, as the test for skipping the trip says.
#include "fuzz/fuzz_check.h"
#include "text/encoding.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace {

bool IsValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        // The zero byte ends a text, so it is no character of one here.
        const std::size_t length = s[i] == '\0' ? 0 : chenglan::Utf8SequenceLength(s.substr(i));
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// Well-formed GB18030 as byte structure (not every such sequence is assigned a character): ASCII
// without the zero byte, two-byte characters (81-FE, then 40-7E or 80-FE) and four-byte characters
// (81-FE, 30-39, 81-FE, 30-39).
bool IsWellFormedGb18030(std::string_view s)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b0 = byte(i);
        if (b0 >= 0x01 && b0 <= 0x7F) {
            i += 1;
        } else if (b0 < 0x81 || b0 == 0xFF || i + 1 >= s.size()) {
            return false;
        } else if ((byte(i + 1) >= 0x40 && byte(i + 1) <= 0x7E) ||
                   (byte(i + 1) >= 0x80 && byte(i + 1) <= 0xFE)) {
            i += 2;
        } else if (byte(i + 1) >= 0x30 && byte(i + 1) <= 0x39 && i + 3 < s.size() &&
                   byte(i + 2) >= 0x81 && byte(i + 2) <= 0xFE && byte(i + 3) >= 0x30 &&
                   byte(i + 3) <= 0x39) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

std::string_view UpToZero(std::string_view s)
{
    return s.substr(0, s.find('\0'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view input = chenglan::fuzz::AsText(data, size);

    // As an answer of the service.
    const chenglan::GbkText gbk = chenglan::Utf8ToGbk(input);
    FUZZ_CHECK(gbk.find('\0') == std::string::npos);
    FUZZ_CHECK(gbk == chenglan::WideToText(chenglan::TextToWide(input, 65001), 936));
    FUZZ_CHECK(IsWellFormedGb18030(gbk));
    // Valid text comes back byte for byte, but for characters that GB18030 lacks (some private
    // use code points), which become "?".
    const auto questionMarks = [](std::string_view s) {
        return std::count(s.begin(), s.end(), '?');
    };
    if (IsValidUtf8(UpToZero(input)) && questionMarks(gbk) == questionMarks(UpToZero(input))) {
        FUZZ_CHECK(chenglan::GbkToUtf8(gbk) == UpToZero(input));
    }
    // A reader may skip the trip only where it gives the text back; it may skip it for every
    // well-formed text without a zero byte and without a private-use character.
    if (chenglan::SurvivesGbkRoundTrip(input)) {
        FUZZ_CHECK(chenglan::GbkToUtf8(gbk) == input);
    }
    const bool privateUse = [&input] {
        for (std::size_t i = 0; i + 1 < input.size(); ++i) {
            const auto lead = static_cast<unsigned char>(input[i]);
            const auto next = static_cast<unsigned char>(input[i + 1]);
            if (lead == 0xEE || (lead == 0xEF && next <= 0xA3)) {
                return true;
            }
        }
        return false;
    }();
    FUZZ_CHECK(chenglan::SurvivesGbkRoundTrip(input) ==
               (IsValidUtf8(input) && input.find('\0') == std::string_view::npos && !privateUse));

    // As a text typed for sending.
    const std::string utf8 = chenglan::GbkToUtf8(input);
    FUZZ_CHECK(utf8 == chenglan::WideToText(chenglan::TextToWide(input, 936), 65001));
    FUZZ_CHECK(IsValidUtf8(utf8));
    // Text whose every character converted (no substitute came out) comes back byte for byte.
    if (IsWellFormedGb18030(UpToZero(input)) && utf8.find("\xEF\xBF\xBD") == std::string::npos) {
        FUZZ_CHECK(chenglan::Utf8ToGbk(utf8) == UpToZero(input));
    }

    // UTF-16 units straight from the input end at their first zero unit and convert whole.
    chenglan::Bytes wide(data, data + size);
    const std::string fromWide = chenglan::WideToText(wide, 65001);
    FUZZ_CHECK(IsValidUtf8(fromWide));
    return 0;
}
