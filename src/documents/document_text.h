#pragma once

#include "text/gbk_text.h"

#include <string>
#include <string_view>

namespace chenglan {

// The documents keep Unicode (UTF-8) inside and speak GbkText outside. Like every text of
// the system these are zero-terminated: a conversion stops at the first zero byte.

// GbkText -> UTF-8; the result is always valid UTF-8.
std::string Utf8FromGbkText(std::string_view text);

// UTF-8 -> GbkText.
GbkText GbkTextFromUtf8(std::string_view utf8);

// Replaces every byte that does not belong to a well-formed UTF-8 sequence by U+FFFD.
std::string SanitizeUtf8(std::string_view utf8);

} // namespace chenglan
