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

} // namespace chenglan
