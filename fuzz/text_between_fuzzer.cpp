// TextBetween on the service's answers, with the delimiters that the system cuts them with and
// with delimiters taken from the input itself.
#include "fuzz/fuzz_check.h"
#include "text/text_helpers.h"

#include <array>
#include <string>
#include <string_view>

namespace {

struct DelimiterPair
{
    std::string_view left;
    std::string_view right;
};

// The cuts that the login, the long poll and the header handling make; the quote placeholder
// "#引号" is written in the system's code page.
constexpr std::array<DelimiterPair, 10> kSystemCuts{{
    {"uuid = #\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5;"},
    {"window.code=", ";"},
    {"base64,", "';"},
    {"redirect_uri=#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5"},
    {"retcode:#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5"},
    {"selector:#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5"},
    {"Set-Cookie:", ";"},
    {"User-Agent:", "\r\n"},
    {"https://", "/"},
    {"http://", "/"},
}};

std::string WithQuotes(std::string_view delimiter)
{
    return chenglan::ReplaceInText(delimiter, "#\xD2\xFD\xBA\xC5", "\"", true);
}

void CheckCut(std::string_view text, std::string_view left, std::string_view right, int start,
              bool ignoreCase)
{
    const std::string cut = chenglan::TextBetween(text, left, right, start, ignoreCase);
    if (cut.empty()) {
        return;
    }
    // What stands between the delimiters is a piece of the text, and both delimiters occur.
    FUZZ_CHECK(cut.size() <= text.size());
    FUZZ_CHECK(text.find(cut) != std::string_view::npos);
    const std::string quotedRight = WithQuotes(right);
    FUZZ_CHECK(!quotedRight.empty());
    if (!ignoreCase) {
        const std::string quotedLeft = WithQuotes(left);
        FUZZ_CHECK(text.find(quotedLeft) != std::string_view::npos);
        FUZZ_CHECK(text.find(quotedRight) != std::string_view::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view text = chenglan::fuzz::AsText(data, size);
    const int half = static_cast<int>(size / 2);
    for (const DelimiterPair& pair : kSystemCuts) {
        for (const int start : {0, 1, half, -5}) {
            CheckCut(text, pair.left, pair.right, start, false);
            CheckCut(text, pair.left, pair.right, start, true);
        }
    }
    // Delimiters from the input: the first byte tells their lengths, the bytes behind it are
    // the delimiters, and the whole input is searched.
    if (size > 1) {
        const std::size_t leftSize = data[0] & 0x07;
        const std::size_t rightSize = (data[0] >> 3) & 0x07;
        if (1 + leftSize + rightSize <= size) {
            const std::string_view left = text.substr(1, leftSize);
            const std::string_view right = text.substr(1 + leftSize, rightSize);
            const int start = static_cast<signed char>(data[0]);
            CheckCut(text, left, right, start, (data[0] & 0x40) != 0);
            CheckCut(text, left, right, 0, false);
            // Ignoring case folds what ToLowerCase lowers and nothing else: the ASCII letters
            // that begin a character. Both read the characters from the first byte here; a
            // search that starts inside a pair reads its bytes in other pairs.
            FUZZ_CHECK(chenglan::FindInText(text, left, 1, true) ==
                       chenglan::FindInText(chenglan::ToLowerCase(text),
                                            chenglan::ToLowerCase(left), 1, false));
        }
    }
    return 0;
}
