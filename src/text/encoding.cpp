/*
 * Converts text between code pages through the code-page layer and checks UTF-8.
 * SurvivesGbkRoundTrip scans ASCII runs eight bytes at a time and asks Utf8SequenceLength for the
 * length of every other sequence. It rejects malformed UTF-8, zero bytes and code points from
 * U+E000 to U+F8FF.
 */
#include "text/encoding.h"

#include "codepage/code_page.h"

#include <cstdint>
#include <cstring>

namespace chenglan {

Bytes TextToWide(std::string_view text, int codePage)
{
    return MultiByteToWide(text, codePage);
}

GbkText WideToText(const Bytes& wide, int codePage)
{
    return WideToMultiByte(wide, codePage);
}

// Both go through UTF-16, as the two-step conversion of the system does.
GbkText Utf8ToGbk(std::string_view utf8)
{
    return ConvertCodePage(utf8, kCodePageUtf8, kCodePageGbk);
}

std::string GbkToUtf8(std::string_view text)
{
    return ConvertCodePage(text, kCodePageGbk, kCodePageUtf8);
}

bool SurvivesGbkRoundTrip(std::string_view utf8)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // Answers are mostly ASCII: eight bytes are looked at in one step.
        std::uint64_t eight = 0;
        if (utf8.size() - pos >= sizeof eight) {
            std::memcpy(&eight, utf8.data() + pos, sizeof eight);
            // Flags a zero byte among the eight. Read together with the high-bit test it is exact,
            // since a false alarm needs a byte with its high bit set.
            const bool hasZero = ((eight - 0x0101010101010101) & ~eight & kHighBits) != 0;
            if ((eight & kHighBits) == 0 && !hasZero) {
                pos += sizeof eight;
                continue;
            }
        }
        // A tail shorter than eight bytes, or a word holding a zero byte or a byte of 0x80 or
        // more, is handled one sequence at a time.
        const auto lead = static_cast<unsigned char>(utf8[pos]);
        if (lead == 0) {
            return false;
        }
        // Zero means a malformed or cut-off sequence. A lead of EE or EF that passes has three
        // bytes, so utf8[pos + 1] below lies inside the text.
        const std::size_t length = Utf8SequenceLength(utf8.substr(pos));
        if (length == 0) {
            return false;
        }
        // U+E000..U+F8FF: EE 80 80 .. EF A3 BF (a lead of EE or EF comes with three bytes).
        if (lead == 0xEE || (lead == 0xEF && static_cast<unsigned char>(utf8[pos + 1]) <= 0xA3)) {
            return false;
        }
        pos += length;
    }
    return true;
}

// Each branch writes the shortest form. For example, U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29
// = A9.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // low and high bound the second byte. E0 needs A0 or more and F0 needs 90 or more, which keeps
    // out overlong forms; F4 allows at most 8F, which stays within U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        // C0, C1 and F5 to FF never lead a sequence, and neither does a continuation byte from 80
        // to BF.
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace chenglan
