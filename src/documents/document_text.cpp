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
    // The conversion stops at the first zero byte and never writes one.
    return Utf8ToGbk(utf8);
}

} // namespace chenglan
