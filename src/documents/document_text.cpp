#include "documents/document_text.h"

#include "text/encoding.h"

#include <cstdint>

namespace chenglan {
namespace {

std::string_view UpToZero(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

// Length of the leading part of text that is well-formed UTF-8.
std::size_t WellFormedPrefix(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text.substr(pos));
        if (length == 0) {
            break;
        }
        pos += length;
    }
    return pos;
}

} // namespace

std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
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

std::string SanitizeUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // Whole well-formed runs go over in one copy; multi-megabyte answers are mostly that.
    while (!utf8.empty()) {
        const std::size_t good = WellFormedPrefix(utf8);
        out.append(utf8.substr(0, good));
        utf8.remove_prefix(good);
        if (utf8.empty()) {
            break;
        }
        const std::size_t length = Utf8SequenceLength(utf8);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            utf8.remove_prefix(1);
        } else {
            out.append(utf8.substr(0, length));
            utf8.remove_prefix(length);
        }
    }
    return out;
}

std::string Utf8FromGbkText(std::string_view text)
{
    std::string utf8 = GbkToUtf8(text);
    utf8.resize(UpToZero(utf8).size());
    // The conversion's output is well-formed as a rule; it is only copied when it is not.
    if (WellFormedPrefix(utf8) == utf8.size()) {
        return utf8;
    }
    return SanitizeUtf8(utf8);
}

GbkText GbkTextFromUtf8(std::string_view utf8)
{
    return GbkText(UpToZero(Utf8ToGbk(UpToZero(utf8))));
}

} // namespace chenglan
