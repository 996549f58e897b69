/*
 * Tests the text helpers over GBK bytes, where a lead byte and the byte after it form one
 * character. Searching, splitting, replacing, trimming and lowercasing must step over whole
 * characters. A second byte that looks like "@" or a letter is therefore never matched or folded
 * on its own. Search positions count bytes from 1, with -1 for not found, and case folding touches
 * only single-byte ASCII letters. A final test runs the main helpers over a 4 MB text to show they
 * stay linear.
 */
#include "text/encoding.h"
#include "text/text_helpers.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace chenglan;

namespace {

// Test texts are written in UTF-8 and held as the system holds them.
GbkText G(std::string_view utf8)
{
    return Utf8ToGbk(utf8);
}

// 丂 in GBK is 81 40: its second byte is "@".
const std::string kAtTrail = "\x81\x40";
// 乗-like pair whose second byte is "A": 81 41.
const std::string kLetterTrail = "\x81\x41";

} // namespace

TEST(FindInText, Table)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string needle;
        int start;
        bool ignoreCase;
        int expected;
    };
    // In 81 40 x @, the 40 at byte 2 belongs to the pair, so "@" is found at 4. Starting at 2
    // instead treats the trail byte as a character start, and it matches at 2. In 94 39 FC 36 9
    // both pairs are stepped over, so the 39 at byte 2 is passed and the match is at 5.
    const std::vector<Row> table = {
        {"first occurrence", "abcabc", "bc", 1, false, 2},
        {"from start", "abcabc", "bc", 3, false, 5},
        {"start on the occurrence", "abcabc", "bc", 5, false, 5},
        {"start below 1 counts as 1", "abcabc", "a", -7, false, 1},
        {"start beyond the end", "abc", "c", 4, false, -1},
        {"missing", "abc", "x", 1, false, -1},
        {"needle longer than text", "ab", "abc", 1, false, -1},
        {"case counts", "Hello", "hello", 1, false, -1},
        {"ignore case", "xHeLLo", "hello", 1, true, 2},
        {"ignore case folds only ASCII", "\xC4\xE3", "\xE4\xE3", 1, true, -1},
        {"empty needle", "abc", "", 2, false, 1},
        {"empty needle in empty text", "", "", 1, false, -1},
        {"empty needle beyond the end", "abc", "", 4, false, -1},
        {"second byte of a pair is passed over", kAtTrail + "x@", "@", 1, false, 4},
        {"pair found whole", "a" + kAtTrail, kAtTrail, 1, false, 2},
        {"boundaries count from start", kAtTrail + "@", "@", 2, false, 2},
        {"four-byte character is two pairs",
         "\x94\x39\xFC\x36"
         "9",
         "9", 1, false, 5},
        {"ignore case on a trail letter", kLetterTrail + "a", "a", 1, true, 3},
        {"ignore case leaves a pair's second byte", "\xB0\x61", "\xB0\x41", 1, true, -1},
        {"ignore case leaves a pair's second byte, upper in the text", "\xB0\x41", "\xB0\x61", 1,
         true, -1},
        {"ignore case leaves it also past the first character", "a\xB0\x61", "A\xB0\x41", 1, true,
         -1},
        {"ignore case: the same pair matches", "x\xB0\x61", "\xB0\x61", 1, true, 2},
        {"ignore case folds a letter behind a pair",
         "\xB0\x61"
         "B",
         "\xB0\x61"
         "b",
         1, true, 1},
        {"ignore case finds the pair that is equal", "\xB0\x61\xB0\x41", "\xB0\x41", 1, true, 3},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // The fifth field is ignoreCase. True folds ASCII letters outside pairs, while pair bytes
        // must match exactly, so B0 61 never equals B0 41.
        EXPECT_EQ(FindInText(row.text, row.needle, row.start, row.ignoreCase), row.expected);
    }
}

TEST(FindLastInText, Table)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string needle;
        std::optional<int> start;
        int expected;
    };
    // start limits the search to the first start - 1 bytes, and a match must end within them. In
    // "abab" with start 4 only "aba" is searched, so the last "ab" is at 1. With no start the
    // whole text is searched.
    const std::vector<Row> table = {
        {"whole text", "a=b=c", "=", std::nullopt, 4},
        {"within the first start - 1 bytes", "a=b=c", "=", 4, 2},
        {"occurrence must lie wholly inside", "abab", "ab", 4, 1},
        {"start of 1", "a=b", "=", 1, -1},
        {"start below 1", "a=b", "=", -3, -1},
        {"start beyond the end", "a=b", "=", 100, 2},
        {"missing", "abc", "=", std::nullopt, -1},
        {"overlapping occurrences", "aaa", "aa", std::nullopt, 2},
        {"second byte of a pair is passed over", "@" + kAtTrail, "@", std::nullopt, 1},
        {"empty text", "", "=", std::nullopt, -1},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindLastInText(row.text, row.needle, row.start), row.expected);
    }
    // The fourth argument ignores case, so the "a" at 5 matches "A". B0 61 does not match B0 41,
    // which leaves the pair at 1.
    EXPECT_EQ(FindLastInText("A.b.a", "A", std::nullopt, true), 5);
    EXPECT_EQ(FindLastInText("\xB0\x41\xB0\x61", "\xB0\x41", std::nullopt, true), 1);
}

TEST(TextCuts, LeftRightMid)
{
    EXPECT_EQ(TextLeft("abcdef", 2), "ab");
    EXPECT_EQ(TextLeft("ab", 10), "ab");
    EXPECT_EQ(TextLeft("ab", 0), "");
    EXPECT_EQ(TextLeft("ab", -1), "");
    EXPECT_EQ(TextRight("abcdef", 2), "ef");
    EXPECT_EQ(TextRight("ab", 10), "ab");
    EXPECT_EQ(TextRight("ab", -5), "");
    // TextMid counts from 1. A start of 0 or past the end, or a length of 0, gives empty text, and
    // a length running past the end is cut.
    EXPECT_EQ(TextMid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(TextMid("abcdef", 5, 10), "ef");
    EXPECT_EQ(TextMid("abcdef", 6, 1), "f");
    EXPECT_EQ(TextMid("abcdef", 7, 1), "");
    EXPECT_EQ(TextMid("abcdef", 0, 3), "");
    EXPECT_EQ(TextMid("abcdef", 2, 0), "");
    // TextLength counts bytes: two hanzi of two bytes each plus "a" make 5.
    EXPECT_EQ(TextLength(G("你好a")), 5);
}

TEST(ReplaceInText, Table)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string find;
        std::string replacement;
        bool caseSensitive;
        std::string expected;
    };
    // Unlike FindInText, the fourth argument here is caseSensitive, so false ignores case.
    // Replacement runs left to right without overlap: "aaa" with "aa" gives "ba".
    const std::vector<Row> table = {
        {"every occurrence", "a-b-c", "-", "+", true, "a+b+c"},
        {"no overlaps, left to right", "aaaa", "aa", "b", true, "bb"},
        {"odd overlap", "aaa", "aa", "b", true, "ba"},
        {"to nothing", "x\r\ny\r\n", "\r\n", "", true, "xy"},
        {"case counts", "Set-Cookie: a", "set-cookie:", "", true, "Set-Cookie: a"},
        {"ignore case", "Set-Cookie: a; SET-COOKIE: b", "set-cookie:", "", false, " a;  b"},
        {"longer replacement", "ab", "b", "bbb", true, "abbb"},
        {"empty find changes nothing", "abc", "", "x", true, "abc"},
        {"empty text", "", "a", "b", true, ""},
        {"second byte of a pair is passed over", kAtTrail + "@", "@", "#", true, kAtTrail + "#"},
        {"ignore case leaves a pair's second byte", "\xB0\x61\xB0\x41", "\xB0\x41", "#", false,
         "\xB0\x61#"},
        {"ignore case folds the letters behind a pair",
         "\xB0\x61"
         "Ab",
         "\xB0\x61"
         "aB",
         "#", false, "#"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReplaceInText(row.text, row.find, row.replacement, row.caseSensitive),
                  row.expected);
    }
}

TEST(SplitText, Table)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string separator;
        TextArray expected;
    };
    // A trailing empty rest is dropped, but empty pieces inside are kept, so "; " alone gives one
    // empty piece. Empty text gives no pieces, and an empty separator gives the whole text.
    const std::vector<Row> table = {
        {"pieces", "a; b; c", "; ", {"a", "b", "c"}},
        {"empty pieces count", "; a; ; b", "; ", {"", "a", "", "b"}},
        {"empty rest is no piece", "a; b; ", "; ", {"a", "b"}},
        {"only a separator", "; ", "; ", {""}},
        {"no separator", "abc", ",", {"abc"}},
        {"empty text", "", ",", {}},
        {"empty separator", "a,b", "", {"a,b"}},
        {"second byte of a pair is passed over", kAtTrail + "@x", "@", {kAtTrail, "x"}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        TextArray pieces = SplitText(row.text, row.separator);
        ASSERT_EQ(pieces.size(), row.expected.size());
        EXPECT_EQ(pieces, row.expected);
    }
}

TEST(Spaces, TrimAndRemove)
{
    const std::string full = "\xA1\xA1";
    struct Row
    {
        const char* name;
        std::string text;
        std::string trimmed;
        std::string removed;
    };
    // TrimSpaces and RemoveAllSpaces take ASCII spaces and the full-width space A1 A1, but only
    // when A1 A1 is one character. In B0 A1 A1 x the first A1 ends a pair, so nothing is removed.
    const std::vector<Row> table = {
        {"ASCII spaces", "  a b  ", "a b", "ab"},
        {"full-width spaces", full + "a" + full + "b" + full, "a" + full + "b", "ab"},
        {"tabs CR LF stay", " \ta\r\n ", "\ta\r\n", "\ta\r\n"},
        {"only spaces", " " + full + " ", "", ""},
        {"empty", "", "", ""},
        {"pair ending in A1 then full-width space", "\xB0\xA1\xA1\xA1 ", "\xB0\xA1", "\xB0\xA1"},
        {"A1 A1 across two characters is no space", "\xB0\xA1\xA1x", "\xB0\xA1\xA1x",
         "\xB0\xA1\xA1x"},
        {"hanzi kept", G(" 你好 "), G("你好"), G("你好")},
        {"pair cut short by the end", " a \xB0", "a \xB0", "a\xB0"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TrimSpaces(row.text), row.trimmed);
        EXPECT_EQ(RemoveAllSpaces(row.text), row.removed);
    }
}

TEST(Spaces, TrimBlanksTakesSpacesAndTabsFromTheEndsOnly)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string trimmed;
    };
    // TrimBlanks takes only ASCII spaces and tabs, so CR, LF and full-width spaces at the ends
    // stay.
    const std::vector<Row> table = {
        {"spaces and tabs", " \t a \t b\t ", "a \t b"},
        {"only blanks", " \t\t ", ""},
        {"empty", "", ""},
        {"line breaks stay", "\r a\n", "\r a\n"},
        {"full-width space stays",
         "\xA1\xA1"
         "a ",
         "\xA1\xA1"
         "a"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TrimBlanks(row.text), row.trimmed);
    }
}

TEST(ToLowerCase, AsciiLettersOnly)
{
    EXPECT_EQ(ToLowerCase("HTTPS://WX.QQ.COM/A?B=C"), "https://wx.qq.com/a?b=c");
    // The second byte of a pair is no letter even when it looks like one.
    EXPECT_EQ(ToLowerCase(kLetterTrail + "A"), kLetterTrail + "a");
    EXPECT_EQ(ToLowerCase(""), "");
}

TEST(ToInt, Table)
{
    struct Row
    {
        const char* name;
        std::string text;
        int expected;
    };
    // Leading white space and a sign are skipped as atoi does. Full-width digits, signs and spaces
    // count like their ASCII forms, and out-of-range values saturate at the int limits.
    const std::vector<Row> table = {
        {"digits", "443", 443},
        {"leading white space", " \t\r\n80", 80},
        {"sign", "-12", -12},
        {"plus sign", "+7", 7},
        {"stops at the first other character", "12ab3", 12},
        {"none", "abc", 0},
        {"empty", "", 0},
        {"sign alone", "-", 0},
        {"space after sign ends it", "- 5", 0},
        {"full-width digits", G("１２３"), 123},
        {"full-width sign and space", G("　－４５"), -45},
        {"other double-byte character ends it", G("8你9"), 8},
        {"saturates high", "99999999999", 2147483647},
        {"saturates low", "-99999999999", -2147483647 - 1},
    };
    // The lowest int is written -2147483647 - 1 because 2147483648 does not fit in an int.
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ToInt(row.text), row.expected);
    }
}

TEST(SmallTextOperations, RepeatSpacesCharCodeToText)
{
    EXPECT_EQ(RepeatText(3, "0"), "000");
    EXPECT_EQ(RepeatText(2, "ab"), "abab");
    EXPECT_EQ(RepeatText(0, "0"), "");
    EXPECT_EQ(RepeatText(-1, "0"), "");
    EXPECT_EQ(MakeSpaceText(3), "   ");
    EXPECT_EQ(MakeSpaceText(-2), "");
    // CharCodeAt reads one byte at a 1-based position, so the second byte of a pair comes back
    // alone. Positions outside the text give 0.
    EXPECT_EQ(CharCodeAt("AB", 1), 0x41);
    EXPECT_EQ(CharCodeAt("\xC4\xE3", 2), 0xE3);
    EXPECT_EQ(CharCodeAt("AB", 3), 0);
    EXPECT_EQ(CharCodeAt("AB", 0), 0);
    EXPECT_EQ(ToText(-42), "-42");
    EXPECT_EQ(ToText(std::int64_t{9999999999}), "9999999999");
    // A whole-valued double is written without a fraction.
    EXPECT_EQ(ToText(1704067200.0), "1704067200");
    EXPECT_EQ(ToText(0.5), "0.5");
}

TEST(TextBetween, Table)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string left;
        std::string right;
        int start;
        bool ignoreCase;
        std::string expected;
    };
    // G("#引号") in a delimiter matches a double quote in the text. In the quote row, "code=" first
    // occurs in window.code=200 with no quote after it, so the value comes from the later
    // code="abc".
    const std::string quote = G("#引号");
    const std::vector<Row> table = {
        {"first value", "[one][two]", "[", "]", 0, false, "one"},
        {"start behind the first [", "[one][two]", "[", "]", 2, false, "two"},
        {"start behind the last [", "[one][two]", "[", "]", 7, false, ""},
        {"left missing", "[one]", "<", "]", 0, false, ""},
        {"right only in front of left", "]x[one", "[", "]", 0, false, ""},
        {"right missing", "[one", "[", "]", 0, false, ""},
        {"nothing between", "[]", "[", "]", 0, false, ""},
        {"empty right delimiter", "[one]", "[", "", 0, false, ""},
        {"left at the end", "abc[", "[", "]", 0, false, ""},
        {"quote placeholder", "window.code=200; x code=\"abc\";", "code=" + quote, quote, 0, false,
         "abc"},
        {"placeholder in the middle", "a\"b\"c", "a" + quote, quote + "c", 0, false, "b"},
        {"ignore case", "Window.QRLogin.UUID = \"x\";", "uuid = \"", "\"", 0, true, "x"},
        {"case counts", "Window.QRLogin.UUID = \"x\";", "uuid = \"", "\"", 0, false, ""},
        {"delimiter not found inside a pair", kAtTrail + "x@y@", "@", "@", 0, false, "y"},
        {"ignore case leaves a pair's second byte in the left delimiter", "\xB0\x61[x]\xB0\x41[y]",
         "\xB0\x41[", "]", 0, true, "y"},
        {"ignore case leaves a pair's second byte in the right delimiter", "[x\xB0\x61]\xB0\x41]",
         "[", "\xB0\x41]", 0, true, "x\xB0\x61]"},
        {"retcode", "window.synccheck={retcode:\"0\",selector:\"2\"}", "retcode:\"", "\"", 0, false,
         "0"},
        {"hanzi between", G("【你好】"), G("【"), G("】"), 0, false, G("你好")},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TextBetween(row.text, row.left, row.right, row.start, row.ignoreCase),
                  row.expected);
    }
}

TEST(TextBetween, LeavesTheDelimitersAsTheyWere)
{
    const std::string left = "code=" + G("#引号");
    const std::string copy = left;
    // The placeholder is matched against the text without changing the caller's delimiter strings.
    EXPECT_EQ(TextBetween("code=\"1\"", left, G("#引号")), "1");
    EXPECT_EQ(left, copy);
}

TEST(RemoveDuplicateItems, Table)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string separator;
        std::string expected;
    };
    // Items are split on the separator, the first of each set of equal items keeps its place, and
    // the rest are joined with the separator again. "a; ; a" keeps "a" and the empty item, giving
    // "a; ".
    const std::vector<Row> table = {
        {"third equals first", "a=1; b=2; a=1", "; ", "a=1; b=2"},
        {"trailing separator", "a=1; b=2; ", "; ", "a=1; b=2"},
        {"case counts", "a=1; A=1", "; ", "a=1; A=1"},
        {"empty text", "", "; ", ""},
        {"empty item like any other", "a; ; a", "; ", "a; "},
        {"empty separator", "a; a", "", "a; a"},
        {"first keeps its place", "b; a; b; c; a", "; ", "b; a; c"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RemoveDuplicateItems(row.text, row.separator), row.expected);
    }
}

TEST(FindTextInArray, FirstEqualElement)
{
    // Positions are 1-based, the first exact match wins and -1 means none. An empty string matches
    // an empty element.
    EXPECT_EQ(FindTextInArray({}, "a"), -1);
    EXPECT_EQ(FindTextInArray({"x", "a", "a"}, "a"), 2);
    EXPECT_EQ(FindTextInArray({"x", "A"}, "a"), -1);
    EXPECT_EQ(FindTextInArray({"x", ""}, ""), 2);
}

TEST(Delimiters, BeforeAndAfterLast)
{
    EXPECT_EQ(TextBeforeDelimiter("name=value", "="), "name");
    EXPECT_EQ(TextBeforeDelimiter("name", "="), "");
    EXPECT_EQ(TextBeforeDelimiter("=value", "="), "");
    // The start argument begins the search: from 3 in "a=b=c" the first "=" is at 4, leaving
    // "a=b". A start below 1 counts as 1.
    EXPECT_EQ(TextBeforeDelimiter("a=b=c", "=", 3), "a=b");
    EXPECT_EQ(TextBeforeDelimiter("a=b", "=", -4), "a");
    EXPECT_EQ(TextBeforeDelimiter("aXb", "x", 1, true), "a");
    EXPECT_EQ(TextAfterLastDelimiter("a=b=c", "="), "c");
    EXPECT_EQ(TextAfterLastDelimiter("name=", "="), "");
    EXPECT_EQ(TextAfterLastDelimiter("name", "="), "");
    // With start 4 only the first three bytes are searched, as in FindLastInText. The last "=" is
    // then at 2, and "b=c" follows it.
    EXPECT_EQ(TextAfterLastDelimiter("a=b=c", "=", 4), "b=c");
    EXPECT_EQ(TextAfterLastDelimiter("a::b", "::"), "b");
    EXPECT_EQ(TextAfterLastDelimiter("aXbxc", "x", std::nullopt, true), "c");
}

// Service answers run to 20 MB; searches and replacements must stay linear.
TEST(TextHelpers, LongTextsStayLinear)
{
    std::string text;
    // Each repetition adds four bytes (a hanzi pair, "@" and "a"), so the text is 4,000,000 bytes
    // plus "[end]".
    for (int i = 0; i < 1000000; ++i) {
        text += "\xC4\xE3@a";
    }
    text += "[end]";
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(TextBetween(text, "[", "]"), "end");
    // The last "@" lies at 4i + 3 for i = 999,999, which is 3,999,999.
    EXPECT_EQ(FindLastInText(text, "@"), 4 * 1000000 - 1);
    EXPECT_EQ(ReplaceInText(text, "a", "", false).size(), text.size() - 1000000);
    EXPECT_EQ(SplitText(text, "@").size(), 1000001U);
    EXPECT_EQ(RemoveAllSpaces(text).size(), text.size());
    // With case ignored, "[END]" matches "[end]". Its "[" is fifth from the end, at size - 4.
    EXPECT_EQ(FindInText(text, "[END]", 1, true), static_cast<int>(text.size()) - 4);
    // Only "returns at all": a quadratic walk over 4 MB would not.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::minutes(2));
}
