#include "text/text_helpers.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_set>

namespace chenglan {

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;
constexpr unsigned char kFullWidthSpaceByte = 0xA1;
constexpr unsigned char kFullWidthAsciiLead = 0xA3;
// "#引号" in GB18030: stands for a double quote inside a delimiter of TextBetween.
constexpr std::string_view kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";

unsigned char ByteAt(std::string_view text, std::size_t index)
{
    return static_cast<unsigned char>(text[index]);
}

// A byte of 0x80 or above starts a pair that is passed whole.
std::size_t CharacterWidth(std::string_view text, std::size_t index)
{
    return ByteAt(text, index) >= 0x80 ? 2 : 1;
}

bool IsFullWidthSpaceAt(std::string_view text, std::size_t index)
{
    return index + 1 < text.size() && ByteAt(text, index) == kFullWidthSpaceByte &&
           ByteAt(text, index + 1) == kFullWidthSpaceByte;
}

// One character of a text: its width in bytes (a pair cut short by the end counts what is
// left) and whether it is a space, the ASCII one or the full-width one.
struct CharacterStep
{
    std::size_t width;
    bool space;
};

CharacterStep StepAt(std::string_view text, std::size_t index)
{
    if (text[index] == ' ') {
        return {1, true};
    }
    if (IsFullWidthSpaceAt(text, index)) {
        return {2, true};
    }
    return {std::min(CharacterWidth(text, index), text.size() - index), false};
}

// Calls visit(begin, end) with the byte range of each run of characters between spaces, in
// order; runs are never empty. Walked forward only: a pair cannot be recognised backward.
template <typename Visit> void ForEachRunBetweenSpaces(std::string_view text, Visit visit)
{
    std::size_t runBegin = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CharacterStep step = StepAt(text, i);
        if (step.space) {
            if (i > runBegin) {
                visit(runBegin, i);
            }
            runBegin = i + step.width;
        }
        i += step.width;
    }
    if (runBegin < text.size()) {
        visit(runBegin, text.size());
    }
}

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the needle stands at `index` with the letter case of ASCII ignored. Only a letter
// that begins a character folds: the second byte of a pair matches only itself. A match is
// kept only where it begins a character, and up to each byte the two texts agree, so the
// needle's characters begin where the text's do.
bool MatchesFoldedAt(std::string_view text, std::size_t index, std::string_view needle)
{
    for (std::size_t k = 0; k < needle.size();) {
        const std::size_t width = std::min(CharacterWidth(needle, k), needle.size() - k);
        if (width == 1) {
            if (FoldAscii(text[index + k]) != FoldAscii(needle[k])) {
                return false;
            }
        } else if (text.substr(index + k, width) != needle.substr(k, width)) {
            return false;
        }
        k += width;
    }
    return true;
}

// The first occurrence at or after `from`, letter case of ASCII ignored; candidates at byte
// positions, which the caller holds to character boundaries.
std::size_t FindFoldedBytes(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.size() > text.size()) {
        return kNotFound;
    }
    const char first = FoldAscii(needle.front());
    const std::size_t last = text.size() - needle.size();
    for (std::size_t i = from; i <= last; ++i) {
        if (FoldAscii(text[i]) == first && MatchesFoldedAt(text, i, needle)) {
            return i;
        }
    }
    return kNotFound;
}

// The first occurrence of a non-empty needle that begins on a character boundary counted
// from `from` (0-based). Candidates come from a plain byte search; the walk over the
// characters only moves forward, so the whole search stays linear in the text.
std::size_t FindAtBoundary(std::string_view text, std::string_view needle, std::size_t from,
                           bool ignoreCase)
{
    std::size_t walker = from;
    while (walker < text.size()) {
        std::size_t candidate =
            ignoreCase ? FindFoldedBytes(text, needle, walker) : text.find(needle, walker);
        if (candidate == kNotFound) {
            return kNotFound;
        }
        while (walker < candidate) {
            walker += CharacterWidth(text, walker);
        }
        if (walker == candidate) {
            return candidate;
        }
        // The candidate began on the second byte of a pair: search on behind that pair.
    }
    return kNotFound;
}

int ToPosition(std::size_t index)
{
    return index == kNotFound ? -1 : static_cast<int>(index + 1);
}

GbkText ReplacePlaceholderQuote(std::string_view delimiter)
{
    return ReplaceInText(delimiter, kQuotePlaceholder, "\"", true);
}

} // namespace

int TextLength(std::string_view text)
{
    return static_cast<int>(text.size());
}

int FindInText(std::string_view text, std::string_view needle, int start, bool ignoreCase)
{
    std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
    if (from >= text.size()) {
        return -1;
    }
    if (needle.empty()) {
        return 1;
    }
    return ToPosition(FindAtBoundary(text, needle, from, ignoreCase));
}

int FindLastInText(std::string_view text, std::string_view needle, std::optional<int> start,
                   bool ignoreCase)
{
    if (start && *start <= 1) {
        return -1;
    }
    std::size_t limit = text.size();
    if (start) {
        limit = std::min(limit, static_cast<std::size_t>(*start) - 1);
    }
    std::string_view range = text.substr(0, limit);
    if (range.empty()) {
        return -1;
    }
    if (needle.empty()) {
        return 1;
    }
    std::size_t last = kNotFound;
    std::size_t from = 0;
    while (true) {
        std::size_t found = FindAtBoundary(range, needle, from, ignoreCase);
        if (found == kNotFound) {
            break;
        }
        last = found;
        from = found + CharacterWidth(range, found);
    }
    return ToPosition(last);
}

GbkText TextLeft(std::string_view text, int n)
{
    if (n <= 0) {
        return {};
    }
    return GbkText(text.substr(0, static_cast<std::size_t>(n)));
}

GbkText TextRight(std::string_view text, int n)
{
    if (n <= 0) {
        return {};
    }
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(n));
    return GbkText(text.substr(text.size() - count));
}

GbkText TextMid(std::string_view text, int start, int n)
{
    if (n <= 0 || start < 1 || static_cast<std::size_t>(start) > text.size()) {
        return {};
    }
    return GbkText(text.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n)));
}

GbkText ReplaceInText(std::string_view text, std::string_view find, std::string_view replacement,
                      bool caseSensitive)
{
    if (find.empty()) {
        return GbkText(text);
    }
    GbkText result;
    result.reserve(text.size());
    std::size_t from = 0;
    while (true) {
        std::size_t found = FindAtBoundary(text, find, from, !caseSensitive);
        if (found == kNotFound) {
            break;
        }
        result.append(text.substr(from, found - from));
        result.append(replacement);
        from = found + find.size();
    }
    result.append(text.substr(std::min(from, text.size())));
    return result;
}

std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    if (text.empty()) {
        return pieces;
    }
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t from = 0;
    while (true) {
        std::size_t found = FindAtBoundary(text, separator, from, false);
        if (found == kNotFound) {
            if (from < text.size()) {
                pieces.push_back(text.substr(from));
            }
            break;
        }
        pieces.push_back(text.substr(from, found - from));
        from = found + separator.size();
    }
    return pieces;
}

TextArray SplitText(std::string_view text, std::string_view separator)
{
    const std::vector<std::string_view> views = SplitTextViews(text, separator);
    return TextArray(views.begin(), views.end());
}

GbkText TrimSpaces(std::string_view text)
{
    std::size_t begin = kNotFound;
    std::size_t end = 0;
    // From the first run that is no space to the end of the last one.
    ForEachRunBetweenSpaces(text, [&begin, &end](std::size_t runBegin, std::size_t runEnd) {
        if (begin == kNotFound) {
            begin = runBegin;
        }
        end = runEnd;
    });
    return begin == kNotFound ? GbkText() : GbkText(text.substr(begin, end - begin));
}

std::string_view TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

GbkText RemoveAllSpaces(std::string_view text)
{
    GbkText result;
    result.reserve(text.size());
    ForEachRunBetweenSpaces(text, [&result, text](std::size_t runBegin, std::size_t runEnd) {
        result.append(text.substr(runBegin, runEnd - runBegin));
    });
    return result;
}

GbkText ToLowerCase(std::string_view text)
{
    GbkText result(text);
    std::size_t i = 0;
    while (i < result.size()) {
        std::size_t width = CharacterWidth(result, i);
        if (width == 1) {
            result[i] = FoldAscii(result[i]);
        }
        i += width;
    }
    return result;
}

int ToInt(std::string_view text)
{
    // Characters one by one, full-width forms read as their ASCII ones; 0 for any other
    // double-byte character.
    std::size_t i = 0;
    auto next = [&text, &i]() -> char {
        if (i >= text.size()) {
            return '\0';
        }
        unsigned char byte = ByteAt(text, i);
        if (byte < 0x80) {
            ++i;
            return static_cast<char>(byte);
        }
        char ascii = '\0';
        if (i + 1 < text.size()) {
            unsigned char second = ByteAt(text, i + 1);
            if (byte == kFullWidthAsciiLead && second >= 0xA1 && second <= 0xFE) {
                ascii = static_cast<char>(second - 0x80);
            } else if (byte == kFullWidthSpaceByte && second == kFullWidthSpaceByte) {
                ascii = ' ';
            }
        }
        i += 2;
        return ascii;
    };

    char c = next();
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        c = next();
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = next();
    }
    std::int64_t value = 0;
    const std::int64_t bound = negative
                                   ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    while (c >= '0' && c <= '9') {
        value = std::min(value * 10 + (c - '0'), bound);
        c = next();
    }
    return static_cast<int>(negative ? -value : value);
}

GbkText RepeatText(int n, std::string_view text)
{
    GbkText result;
    if (n <= 0) {
        return result;
    }
    result.reserve(text.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        result.append(text);
    }
    return result;
}

GbkText MakeSpaceText(int n)
{
    return n <= 0 ? GbkText() : GbkText(static_cast<std::size_t>(n), ' ');
}

int CharCodeAt(std::string_view text, int position)
{
    if (position < 1 || static_cast<std::size_t>(position) > text.size()) {
        return 0;
    }
    return ByteAt(text, static_cast<std::size_t>(position) - 1);
}

GbkText ToText(int value)
{
    return std::to_string(value);
}

GbkText ToText(std::int64_t value)
{
    return std::to_string(value);
}

GbkText ToText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.13g", value);
    return buffer;
}

GbkText TextBetween(std::string_view text, std::string_view left, std::string_view right, int start,
                    bool ignoreCase)
{
    const GbkText leftDelimiter = ReplacePlaceholderQuote(left);
    const GbkText rightDelimiter = ReplacePlaceholderQuote(right);
    int p = FindInText(text, leftDelimiter, start, ignoreCase);
    if (p == -1) {
        return {};
    }
    p += TextLength(leftDelimiter);
    // The right delimiter is searched behind the left one, so the two never overlap.
    int q = FindInText(text, rightDelimiter, p, ignoreCase);
    if (q == -1) {
        return {};
    }
    return TextMid(text, p, q - p);
}

GbkText RemoveDuplicateItems(std::string_view text, std::string_view separator)
{
    // A set stands in for the search through the kept items: the same result without
    // quadratic time on long lists.
    std::unordered_set<std::string_view> kept;
    GbkText result;
    result.reserve(text.size());
    for (std::string_view item : SplitTextViews(text, separator)) {
        if (kept.insert(item).second) {
            result.append(item);
            result.append(separator);
        }
    }
    return TextLeft(result, TextLength(result) - TextLength(separator));
}

int FindTextInArray(const TextArray& array, std::string_view text)
{
    auto found = std::find(array.begin(), array.end(), text);
    return found == array.end() ? -1 : static_cast<int>(found - array.begin()) + 1;
}

GbkText TextBeforeDelimiter(std::string_view text, std::string_view delimiter, int start,
                            bool ignoreCase)
{
    int p = FindInText(text, delimiter, std::max(start, 1), ignoreCase);
    return p == -1 ? GbkText() : TextLeft(text, p - 1);
}

GbkText TextAfterLastDelimiter(std::string_view text, std::string_view delimiter,
                               std::optional<int> start, bool ignoreCase)
{
    int p = FindLastInText(text, delimiter, start, ignoreCase);
    if (p == -1) {
        return {};
    }
    return TextRight(text, TextLength(text) - TextLength(delimiter) - p + 1);
}

} // namespace chenglan
