#include "text/encoding.h"

#include "platform/codepage/code_page.h"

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

} // namespace chenglan
