// RemoveDuplicateItems on separated lists such as cookie jars: the result holds every item of
// the input once, in the order of first occurrence, and nothing else.
#include "fuzz/fuzz_check.h"
#include "text/text_helpers.h"

#include <array>
#include <set>
#include <string>
#include <string_view>

namespace {

// The jar's separator first; the others are ASCII separators without self-overlap, for which
// splitting the result again gives back the kept items.
constexpr std::array<std::string_view, 5> kSeparators{"; ", ";", ",", "\r\n", "|"};

void CheckList(std::string_view text, std::string_view separator)
{
    const std::string result = chenglan::RemoveDuplicateItems(text, separator);
    const chenglan::TextArray items = chenglan::SplitText(text, separator);
    const chenglan::TextArray kept = chenglan::SplitText(result, separator);

    std::set<std::string> seen;
    for (const std::string& item : kept) {
        FUZZ_CHECK(seen.insert(item).second);
        FUZZ_CHECK(chenglan::FindTextInArray(items, item) != -1);
    }
    // Every item of the input survives once; an empty last item leaves no piece behind it.
    std::size_t next = 0;
    std::set<std::string> checked;
    for (const std::string& item : items) {
        if ((item.empty() && seen.count(item) == 0) || !checked.insert(item).second) {
            continue;
        }
        FUZZ_CHECK(seen.count(item) == 1);
        const int index = chenglan::FindTextInArray(kept, item);
        FUZZ_CHECK(index != -1);
        FUZZ_CHECK(static_cast<std::size_t>(index) >= next);
        next = static_cast<std::size_t>(index);
    }
    FUZZ_CHECK(result.size() <= text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view text = chenglan::fuzz::AsText(data, size);
    for (const std::string_view separator : kSeparators) {
        CheckList(text, separator);
    }
    // An empty separator leaves the text as it is.
    FUZZ_CHECK(chenglan::RemoveDuplicateItems(text, "") == text);
    return 0;
}
