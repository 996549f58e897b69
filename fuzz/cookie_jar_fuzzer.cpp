// The cookie path of every request: a raw response header block is normalised, its Set-Cookie
// values harvested and merged into the session's jar; and a cookie looked up by name. Checks
// what the merge guarantees: the jar holds no "=deleted" item and no item twice, the new list
// comes back without spaces, and, when both texts end on a whole character, no item of the
// jar holds a space (a text that ends in the first byte of a double-byte character takes the
// separator's ";" into that character, so its space then stands inside the item).
#include "fuzz/fuzz_check.h"
#include "text/text_helpers.h"
#include "web/cookie_jar.h"
#include "web/response_cookies.h"

#include <set>
#include <string>
#include <string_view>

namespace {

using chenglan::GbkText;

// The characters of a text as the text operations step over them: a byte of 0x80 or above
// takes the next byte with it.
template <typename Visit> bool EachCharacter(std::string_view text, Visit visit)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t width =
            static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
        if (!visit(text.substr(i, width))) {
            return false;
        }
        i += width;
    }
    return true;
}

bool HoldsSpace(std::string_view text)
{
    return !EachCharacter(text, [](std::string_view c) { return c != " " && c != "\xA1\xA1"; });
}

bool EndsOnWholeCharacter(std::string_view text)
{
    bool whole = true;
    EachCharacter(text, [&whole](std::string_view c) {
        whole = !(c.size() == 1 && static_cast<unsigned char>(c[0]) >= 0x80);
        return true;
    });
    return whole;
}

void CheckMerge(const GbkText& jarIn, const GbkText& newIn)
{
    GbkText jar = jarIn;
    GbkText fresh = newIn;
    const GbkText merged = chenglan::MergeCookies(jar, fresh);
    FUZZ_CHECK(merged == jar);
    FUZZ_CHECK(fresh == chenglan::RemoveAllSpaces(newIn));
    FUZZ_CHECK(!HoldsSpace(fresh));

    const bool wholeCharacters =
        EndsOnWholeCharacter(chenglan::RemoveAllSpaces(jarIn)) && EndsOnWholeCharacter(fresh);
    std::set<GbkText> seen;
    for (const GbkText& item : chenglan::SplitText(merged, "; ")) {
        FUZZ_CHECK(seen.insert(item).second);
        FUZZ_CHECK(chenglan::TextRight(item, 8) != "=deleted");
        FUZZ_CHECK(!wholeCharacters || !HoldsSpace(item));
    }
    // Merging the same list again changes nothing more.
    GbkText again = merged;
    GbkText freshAgain = fresh;
    if (wholeCharacters) {
        FUZZ_CHECK(chenglan::MergeCookies(again, freshAgain) == merged);
    }
}

void CheckLookup(const GbkText& cookies, const GbkText& name)
{
    GbkText written = cookies;
    const GbkText pair = chenglan::GetCookie(written, name);
    GbkText writtenValueOnly = cookies;
    const GbkText value = chenglan::GetCookie(writtenValueOnly, name, true);
    FUZZ_CHECK(written == writtenValueOnly);
    FUZZ_CHECK(!written.empty() && written.back() == ';');
    FUZZ_CHECK(value == chenglan::GetCookieValue(written, name));
    FUZZ_CHECK(value.empty() ? pair.empty() : pair == name + "=" + value);
}

} // namespace

// Input: a header block, then optionally a zero byte and the jar before the request.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view input = chenglan::fuzz::AsText(data, size);
    const std::size_t zero = input.find('\0');
    const GbkText headers(input.substr(0, zero));
    const GbkText jar(zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1));

    const GbkText normalised = chenglan::NormaliseSetCookie(headers);
    FUZZ_CHECK(normalised.size() == headers.size());
    const GbkText harvested = chenglan::HarvestSetCookies(normalised);
    FUZZ_CHECK(harvested.size() <= normalised.size());

    CheckMerge(jar, harvested);
    CheckMerge(headers, jar);
    CheckMerge(jar, GbkText());

    for (const char* name : {"wxuin", "wxsid", "webwx_data_ticket", "pass_ticket", ""}) {
        CheckLookup(jar, name);
        CheckLookup(harvested, name);
    }
    return 0;
}
