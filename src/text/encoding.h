#pragma once

#include "text/gbk_text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace chenglan {

// Conversions between the system's texts (GbkText, GB18030 bytes), UTF-8 and UTF-16.
// None reports an error: an invalid input byte becomes a substitute character and the
// rest still converts. Code pages are the Windows numbers: 936 GBK, 65001 UTF-8, 0 the
// ANSI page (936 and 0 convert as GB18030).

// UTF-16LE bytes of the text (up to its first zero byte) with the terminating zero unit;
// empty for the empty text.
Bytes TextToWide(std::string_view text, int codePage = 65001);

// The text in the code page of UTF-16LE bytes, up to the first zero unit; empty for empty
// bytes.
GbkText WideToText(const Bytes& wide, int codePage = 0);

// The service's UTF-8 into the system's text; fast enough for multi-megabyte answers.
GbkText Utf8ToGbk(std::string_view utf8);

// The system's text as UTF-8 for the service.
std::string GbkToUtf8(std::string_view text);

// True when GbkToUtf8(Utf8ToGbk(utf8)) gives the text back unchanged, so that a reader of the
// UTF-8 may skip the trip: well-formed UTF-8 without a zero byte and without a character of
// the private-use area U+E000..U+F8FF, where the editions of GB18030 map differently.
bool SurvivesGbkRoundTrip(std::string_view utf8);

// Appends the UTF-8 form of a code point (up to U+10FFFF; a surrogate is written as it is).
void AppendUtf8(std::string& out, char32_t code);

// Length of the well-formed UTF-8 sequence at the start of text (RFC 3629: no overlong form,
// no surrogate, nothing above U+10FFFF), 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text);

} // namespace chenglan
