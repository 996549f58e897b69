#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chenglan {

// The conversions below the text layer: they stand on iconv and the standard library alone.

// UTF-16LE code units, two bytes each, low byte first.
using WideBytes = std::vector<std::uint8_t>;

// Windows code page numbers as the system names them. 0 (the ANSI page) and 936 are
// converted as GB18030, the superset of GBK, so no character is lost.
inline constexpr int kCodePageAnsi = 0;
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageGb18030 = 54936;
inline constexpr int kCodePageUtf8 = 65001;

// The text (up to its first zero byte) in the code page as UTF-16LE code units, with a
// terminating zero unit; empty for the empty text or an unknown code page. Invalid input
// becomes U+FFFD and the rest still converts.
WideBytes MultiByteToWide(std::string_view text, int codePage);

// UTF-16LE units up to the first zero unit (an odd last byte is ignored) as text in the
// code page, cut at its first zero byte; empty for no units or an unknown code page. An
// unpaired surrogate becomes "?" in GB18030 and other byte code pages, U+FFFD in UTF-8.
std::string WideToMultiByte(const WideBytes& wide, int codePage);

// From one code page to another (up to the first zero byte of the text), with the
// result that the way through UTF-16 would give: invalid input becomes U+FFFD in the target
// ("?" where the target has no U+FFFD).
std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage);

} // namespace chenglan
