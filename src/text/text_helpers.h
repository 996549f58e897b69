#pragma once

#include "text/gbk_text.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace chenglan {

// Text operations on GbkText. Positions are 1-based byte positions, lengths count bytes and
// a search that finds nothing gives -1. Searches step over double-byte characters: a byte of
// 0x80 or above and the byte after it are passed together (a four-byte GB18030 character is
// two such pairs), so a match is found only at a character boundary. Ignoring letter case
// folds the ASCII letters only. All are pure and safe on any thread.

// The number of bytes.
int TextLength(std::string_view text);

// The first occurrence that begins at or after `start` (below 1 counts as 1), or -1. An
// empty needle gives 1 when the searched range holds a byte, else -1.
int FindInText(std::string_view text, std::string_view needle, int start = 1,
               bool ignoreCase = false);

// The last occurrence that lies wholly within the first start - 1 bytes (the whole text
// when no start is given; always -1 for a start of 1 or less), or -1. An empty needle
// gives 1 when that range holds a byte, else -1.
int FindLastInText(std::string_view text, std::string_view needle,
                   std::optional<int> start = std::nullopt, bool ignoreCase = false);

// The first / last min(n, length) bytes; empty for n <= 0.
GbkText TextLeft(std::string_view text, int n);
GbkText TextRight(std::string_view text, int n);

// At most n bytes from position start; empty when n <= 0 or start lies outside the text.
GbkText TextMid(std::string_view text, int start, int n);

// Every occurrence of `find` replaced, left to right, without overlaps; with caseSensitive
// false the ASCII letters match in either case. An empty `find` changes nothing.
GbkText ReplaceInText(std::string_view text, std::string_view find, std::string_view replacement,
                      bool caseSensitive);

// The pieces between separators in order. Empty pieces before the first or between two
// separators count; the rest behind the last separator only when it is not empty; the
// empty text gives no piece; an empty separator gives the whole text as one piece.
TextArray SplitText(std::string_view text, std::string_view separator);
// The pieces SplitText gives, as views into `text` (which must outlive them).
std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view separator);

// Leading and trailing ASCII spaces and full-width spaces (A1 A1) removed; tabs, CR and LF
// stay.
GbkText TrimSpaces(std::string_view text);

// Leading and trailing ASCII spaces and tabs removed: the blanks that pad an HTTP header's
// value or a cookie's attribute.
std::string_view TrimBlanks(std::string_view text);

// Every ASCII space and every full-width space (A1 A1) removed.
GbkText RemoveAllSpaces(std::string_view text);

// ASCII letters lowered; every other byte, and the bytes of double-byte characters, unchanged.
GbkText ToLowerCase(std::string_view text);

// The number a text starts with: full-width characters read as their ASCII forms, leading
// white space skipped, an optional sign, then the decimal digits up to the first other
// character; 0 when there are none. Saturates at the int range.
int ToInt(std::string_view text);

// The text n times; empty for n <= 0.
GbkText RepeatText(int n, std::string_view text);

// n ASCII spaces; empty for n <= 0.
GbkText MakeSpaceText(int n);

// The byte (0 to 255) at the 1-based position; 0 outside the text.
int CharCodeAt(std::string_view text, int position);

// Decimal text of a number; a double with "%.13g".
GbkText ToText(int value);
GbkText ToText(std::int64_t value);
GbkText ToText(double value);

// The text between the first `left` found from `start` and the first `right` behind it;
// empty when either is missing. "#引号" in a delimiter stands for a double quote.
GbkText TextBetween(std::string_view text, std::string_view left, std::string_view right,
                    int start = 0, bool ignoreCase = false);

// The items of a separated list without repetitions (first occurrence kept, compared byte
// for byte), joined by the separator, with no separator at the end.
GbkText RemoveDuplicateItems(std::string_view text, std::string_view separator);

// 1-based index of the first element equal to the text, byte for byte; -1 when none.
int FindTextInArray(const TextArray& array, std::string_view text);

// The text left of the first delimiter at or after start; empty when there is none.
GbkText TextBeforeDelimiter(std::string_view text, std::string_view delimiter, int start = 1,
                            bool ignoreCase = false);

// The text right of the last delimiter (searched within the first start - 1 bytes when a
// start is given); empty when there is none.
GbkText TextAfterLastDelimiter(std::string_view text, std::string_view delimiter,
                               std::optional<int> start = std::nullopt, bool ignoreCase = false);

} // namespace chenglan
