/*
 * Wraps one iconv descriptor and converts whole inputs with it without ever stopping at bad input.
 * Convert is AppendConverted into a fresh string. AppendConverted grows the output as iconv asks
 * and notes irreversible conversions. On EILSEQ or EINVAL it writes the substitute, skips
 * skipWidth bytes, resets the shift state and goes on. Every call on the object uses the same
 * descriptor and changes its state, even through the const methods.
 */
#include "codepage/iconv_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace chenglan {

// iconv_open takes the target charset first. An unknown pair leaves the invalid handle, which
// IsOpen reports and which makes every conversion append nothing.
IconvConverter::IconvConverter(const char* fromCharset, const char* toCharset)
    : m_handle(iconv_open(toCharset, fromCharset))
{
}

IconvConverter::~IconvConverter()
{
    if (IsOpen()) {
        iconv_close(m_handle);
    }
}

std::string IconvConverter::Convert(std::string_view input, std::string_view substitute,
                                    std::size_t skipWidth, bool* clean) const
{
    std::string output;
    AppendConverted(output, input, substitute, skipWidth, clean);
    return output;
}

void IconvConverter::AppendConverted(std::string& output, std::string_view input,
                                     std::string_view substitute, std::size_t skipWidth,
                                     bool* clean) const
{
    if (clean != nullptr) {
        *clean = true;
    }
    if (!IsOpen() || input.empty()) {
        return;
    }
    iconv(m_handle, nullptr, nullptr, nullptr, nullptr);

    // Most service answers are ASCII or hanzi, which never grow; grow on demand otherwise.
    std::size_t used = output.size();
    // Starting room is the input plus a quarter plus 16: 100 input bytes reserve 141. used marks
    // the end of real output, and the scratch beyond it is cut off at the end.
    output.resize(used + input.size() + input.size() / 4 + 16);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();

    auto ensureRoom = [&output, &used](std::size_t needed) {
        if (output.size() - used < needed) {
            output.resize(std::max(output.size() * 2, used + needed));
        }
    };

    while (true) {
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        // After the input is used up, a call with null input flushes any pending shift sequence,
        // and only the success of that call ends the loop.
        std::size_t result = inLeft == 0 ? iconv(m_handle, nullptr, nullptr, &out, &outLeft)
                                         : iconv(m_handle, &in, &inLeft, &out, &outLeft);
        used = output.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            // A count of irreversible conversions: something was put in a character's place.
            if (result > 0 && clean != nullptr) {
                *clean = false;
            }
            if (inLeft == 0) {
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            ensureRoom(output.size());
            continue;
        }
        // EILSEQ (invalid or unconvertible) or EINVAL (cut short at the end): substitute
        // and go on behind the bad unit.
        if (clean != nullptr) {
            *clean = false;
        }
        ensureRoom(substitute.size());
        if (!substitute.empty()) {
            std::memcpy(output.data() + used, substitute.data(), substitute.size());
        }
        used += substitute.size();
        // Skips at least one byte, so the loop always advances, and never goes past the end; a
        // skipWidth of 2 for UTF-16 input drops one whole code unit.
        std::size_t skip = std::min(std::max<std::size_t>(skipWidth, 1), inLeft);
        in += skip;
        inLeft -= skip;
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
    }
    output.resize(used);
}

} // namespace chenglan
