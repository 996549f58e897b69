/*
 * Tests the conversions between UTF-8, GBK/GB18030 and UTF-16. The one-pass Utf8ToGbk and
 * GbkToUtf8 are checked against tables, long and mixed inputs, and the reference route of
 * TextToWide followed by WideToText with Windows code page numbers. TextToWide and WideToText get
 * their own tables for terminators, invalid input and unknown code pages. The last tests require
 * SurvivesGbkRoundTrip to say yes exactly when converting to GB18030 and back leaves the text
 * unchanged, checked over every Unicode character and at every offset within its eight-byte steps.
 */
#include "text/encoding.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace chenglan;

namespace {

// Builds a byte vector from int literals; the cast keeps each value's low eight bits.
Bytes Hex(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int value : values) {
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// Gives the same bytes as a std::string, so tables can hold bytes above 0x7F without escape
// sequences.
std::string Str(std::initializer_list<int> values)
{
    Bytes bytes = Hex(values);
    return std::string(bytes.begin(), bytes.end());
}

struct ConversionCase
{
    const char* name;
    std::string input;
    std::string expected;
};

// Runs each row through convert. The size check ends a row early when lengths differ, so a long
// wrong result doesn't flood the log.
void CheckTable(const std::vector<ConversionCase>& table, std::string (*convert)(std::string_view))
{
    for (const ConversionCase& row : table) {
        SCOPED_TRACE(row.name);
        std::string result = convert(row.input);
        ASSERT_EQ(result.size(), row.expected.size());
        EXPECT_EQ(result, row.expected);
    }
}

// These wrappers give the conversions the exact function type that CheckTable takes.
std::string ToGbk(std::string_view text)
{
    return Utf8ToGbk(text);
}

std::string ToUtf8(std::string_view text)
{
    return GbkToUtf8(text);
}

} // namespace

TEST(Utf8ToGbk, ConvertsTable)
{
    // The zero-byte row builds its input with an explicit length of 5, because building it from
    // the literal alone would stop at the zero. The conversion must then stop there too, giving
    // "ab".
    CheckTable(
        {
            {"two hanzi", Str({0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD}), Str({0xC4, 0xE3, 0xBA, 0xC3})},
            {"ascii unchanged", "retcode:\"0\",selector:\"2\"", "retcode:\"0\",selector:\"2\""},
            {"empty", "", ""},
            {"stops at the first zero byte", std::string("ab\0cd", 5), "ab"},
            // U+1F600 has a four-byte form in GB18030 instead of becoming "?".
            {"emoji", Str({0xF0, 0x9F, 0x98, 0x80}), Str({0x94, 0x39, 0xFC, 0x36})},
            // An invalid byte becomes U+FFFD (84 31 A4 37) and the rest still converts.
            {"invalid byte", Str({'a', 0xFF, 'b'}), Str({'a', 0x84, 0x31, 0xA4, 0x37, 'b'})},
            {"cut sequence at the end", Str({'a', 0xE4, 0xBD}),
             Str({'a', 0x84, 0x31, 0xA4, 0x37, 0x84, 0x31, 0xA4, 0x37})},
            {"encoded surrogate", Str({0xED, 0xA0, 0x80, 'z'}),
             Str({0x84, 0x31, 0xA4, 0x37, 0x84, 0x31, 0xA4, 0x37, 0x84, 0x31, 0xA4, 0x37, 'z'})},
        },
        ToGbk);
}

TEST(GbkToUtf8, ConvertsTable)
{
    CheckTable(
        {
            {"two hanzi", Str({0xC4, 0xE3, 0xBA, 0xC3}), Str({0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD})},
            {"ascii unchanged", "Hello, world!", "Hello, world!"},
            {"empty", "", ""},
            {"four-byte form", Str({0x94, 0x39, 0xFC, 0x36}), Str({0xF0, 0x9F, 0x98, 0x80})},
            {"full-width space", Str({0xA1, 0xA1}), Str({0xE3, 0x80, 0x80})},
            {"invalid byte", Str({'a', 0xFF, 'b'}), Str({'a', 0xEF, 0xBF, 0xBD, 'b'})},
            {"lone lead byte at the end", Str({'a', 0xC4}), Str({'a', 0xEF, 0xBF, 0xBD})},
        },
        ToUtf8);
}

TEST(Encoding, EmojiAndRareHanziSurviveTheRoundTrip)
{
    // U+1F600, U+20BB7 (a rare hanzi outside the BMP) and U+00E9 between hanzi.
    const std::string utf8 = Str({0xE4, 0xBD, 0xA0, 0xF0, 0x9F, 0x98, 0x80, 0xF0, 0xA0, 0xAE, 0xB7,
                                  0xC3, 0xA9, 0xE5, 0xA5, 0xBD});
    // Not one "?" byte may appear, so no character fell back to a substitute.
    GbkText text = Utf8ToGbk(utf8);
    EXPECT_EQ(text.find('?'), std::string::npos);
    EXPECT_EQ(GbkToUtf8(text), utf8);
}

TEST(Encoding, LongTextConvertsWhole)
{
    std::string utf8;
    std::string expected;
    // 300,000 repetitions make 2.4 MB of UTF-8 at 8 bytes each and 2.1 MB of GB18030 at 7 bytes
    // each, and the whole text must come out.
    for (int i = 0; i < 300000; ++i) {
        utf8 += Str({'x', 0xE4, 0xBD, 0xA0, 0xF0, 0x9F, 0x98, 0x80});
        expected += Str({'x', 0xC4, 0xE3, 0x94, 0x39, 0xFC, 0x36});
    }
    GbkText text = Utf8ToGbk(utf8);
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_EQ(text, expected);
    EXPECT_EQ(GbkToUtf8(text), utf8);
}

TEST(Encoding, OnePassEqualsTheWayThroughUtf16)
{
    const std::vector<std::string> inputs = {
        Str({0xE4, 0xBD, 0xA0, 'a', 0xFF, 0xF0, 0x9F, 0x98, 0x80, 0xC2}),
        Str({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xC2, 0x80}),
        // A private-use character that GB18030 lacks here: one substitute, not three.
        Str({'a', 0xEE, 0x9E, 0x91, 'b'}),
        "plain",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        // 65001 and 936 are the Windows numbers for UTF-8 and GBK. The trip through UTF-16 is the
        // reference that the one-pass conversion must match.
        EXPECT_EQ(Utf8ToGbk(input), WideToText(TextToWide(input, 65001), 936));
        // Two high bytes are appended so the GBK direction also meets a tail that Utf8ToGbk itself
        // does not produce.
        GbkText gbk = Utf8ToGbk(input) + Str({0x80, 0xA1});
        EXPECT_EQ(GbkToUtf8(gbk), WideToText(TextToWide(gbk, 936), 65001));
    }
}

// Clean text goes in one pass, anything else the way through UTF-16: both must agree on
// texts mixed from every kind of piece, in both directions.
TEST(Encoding, MixedTextsEqualTheWayThroughUtf16)
{
    const std::vector<std::string> pieces = {
        "a",
        "plain ",
        Str({0xE4, 0xBD, 0xA0}),
        Str({0xF0, 0x9F, 0x98, 0x80}),
        Str({0xEE, 0x9E, 0x91}),
        Str({0xFF}),
        Str({0xC2}),
        Str({0xED, 0xA0, 0x80}),
        Str({0xC4, 0xE3}),
        Str({0x94, 0x39, 0xFC, 0x36}),
        Str({0x80}),
        Str({0x81, 0x30}),
    };
    // The fixed seed makes every round repeatable, so a round number shown in the trace can be
    // replayed.
    std::mt19937 random(2024);
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        // count starts between 0 and 5 and the loop runs while it is at least 0, so each text
        // holds 1 to 6 pieces.
        for (int count = static_cast<int>(random() % 6); count >= 0; --count) {
            input += pieces[random() % pieces.size()];
        }
        SCOPED_TRACE(round);
        EXPECT_EQ(Utf8ToGbk(input), WideToText(TextToWide(input, 65001), 936));
        // The same bytes are fed in as GBK too, so both directions see every mix of pieces.
        EXPECT_EQ(GbkToUtf8(input), WideToText(TextToWide(input, 936), 65001));
    }
}

TEST(TextToWide, ConvertsTable)
{
    struct Row
    {
        const char* name;
        std::string text;
        int codePage;
        Bytes expected;
    };
    // TextToWide gives UTF-16LE bytes followed by a two-byte zero terminator. Empty input and an
    // unknown code page give no bytes at all. Code page 0 decodes the hanzi exactly as 936 does
    // here.
    const std::vector<Row> table = {
        {"letter A", "A", 65001, Hex({0x41, 0x00, 0x00, 0x00})},
        {"gbk hanzi", Str({0xC4, 0xE3}), 936, Hex({0x60, 0x4F, 0x00, 0x00})},
        {"ansi page is gbk", Str({0xC4, 0xE3}), 0, Hex({0x60, 0x4F, 0x00, 0x00})},
        {"utf-8 emoji gives a surrogate pair", Str({0xF0, 0x9F, 0x98, 0x80}), 65001,
         Hex({0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00})},
        {"invalid utf-8 gives U+FFFD", Str({0xFF}), 65001, Hex({0xFD, 0xFF, 0x00, 0x00})},
        {"empty", "", 65001, Hex({})},
        {"empty gbk", "", 936, Hex({})},
        {"unknown code page", "A", 123456, Hex({})},
        {"other code page by number", Str({0xE9}), 1252, Hex({0xE9, 0x00, 0x00, 0x00})},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        Bytes result = TextToWide(row.text, row.codePage);
        ASSERT_EQ(result.size(), row.expected.size());
        EXPECT_EQ(result, row.expected);
    }
}

TEST(WideToText, ConvertsTable)
{
    struct Row
    {
        const char* name;
        Bytes wide;
        int codePage;
        std::string expected;
    };
    // WideToText reads two-byte units up to the first zero unit or the end, and drops a lone odd
    // byte. It gives "?" for a character the code page lacks, but U+FFFD when the target is UTF-8.
    const std::vector<Row> table = {
        {"letter A to ansi", Hex({0x41, 0x00, 0x00, 0x00}), 0, "A"},
        {"hanzi to gbk", Hex({0x60, 0x4F, 0x00, 0x00}), 936, Str({0xC4, 0xE3})},
        {"hanzi to utf-8", Hex({0x60, 0x4F, 0x00, 0x00}), 65001, Str({0xE4, 0xBD, 0xA0})},
        {"stops at the first zero unit", Hex({0x41, 0x00, 0x00, 0x00, 0x42, 0x00}), 0, "A"},
        {"without terminator", Hex({0x41, 0x00, 0x42, 0x00}), 65001, "AB"},
        {"odd last byte ignored", Hex({0x41, 0x00, 0x42}), 65001, "A"},
        {"lone surrogate to gbk is ?", Hex({0x3D, 0xD8, 0x41, 0x00, 0x00, 0x00}), 936, "?A"},
        {"lone surrogate to utf-8 is U+FFFD", Hex({0x00, 0xDE, 0x41, 0x00, 0x00, 0x00}), 65001,
         Str({0xEF, 0xBF, 0xBD, 'A'})},
        {"empty", Hex({}), 0, ""},
        {"only the terminator", Hex({0x00, 0x00}), 65001, ""},
        {"unknown code page", Hex({0x41, 0x00, 0x00, 0x00}), 123456, ""},
        {"character the target lacks is ?", Hex({0x60, 0x4F, 0xE9, 0x00, 0x00, 0x00}), 1252,
         Str({'?', 0xE9})},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        std::string result = WideToText(row.wide, row.codePage);
        ASSERT_EQ(result.size(), row.expected.size());
        EXPECT_EQ(result, row.expected);
    }
}

namespace {

// Encodes one code point as UTF-8 through AppendUtf8.
std::string Utf8Of(char32_t code)
{
    std::string out;
    AppendUtf8(out, code);
    return out;
}

// This is the Basic Multilingual Plane's private-use area, which SurvivesGbkRoundTrip must refuse
// whole.
bool IsPrivateUse(char32_t code)
{
    return code >= 0xE000 && code <= 0xF8FF;
}

} // namespace

// Where the answer is read without the trip through GB18030, the trip must give it back: for
// every character of Unicode the test says so exactly when the conversions do.
TEST(SurvivesGbkRoundTrip, HoldsForEveryCharacterTheConversionsGiveBack)
{
    // Characters are also gathered into blocks of 4096, so texts of many characters are checked as
    // well as single ones.
    constexpr char32_t kBlock = 4096;
    // Starting at 1 leaves out U+0000, whose zero byte is refused. 0x110000 is 272 blocks, and
    // without the inner loop's second bound the last block would run one past U+10FFFF.
    for (char32_t first = 1; first < 0x110000; first += kBlock) {
        std::string block;
        for (char32_t code = first; code < first + kBlock && code < 0x110000; ++code) {
            // Surrogates have no valid UTF-8 form, so they are skipped.
            if (code >= 0xD800 && code <= 0xDFFF) {
                continue;
            }
            const std::string character = Utf8Of(code);
            // The streamed code point names the failing character, because an ASSERT here stops
            // the whole test.
            ASSERT_EQ(SurvivesGbkRoundTrip(character), !IsPrivateUse(code))
                << static_cast<long>(code);
            if (!IsPrivateUse(code)) {
                block += character;
            }
        }
        SCOPED_TRACE(static_cast<long>(first));
        ASSERT_TRUE(SurvivesGbkRoundTrip(block));
        ASSERT_EQ(GbkToUtf8(Utf8ToGbk(block)), block);
    }
}

// Texts that the trip may change, wherever in a long text their first byte stands: the test
// reads eight bytes in one step, so every place within such a step is tried. The private-use
// area is refused whole, as its mapping depends on the edition of GB18030.
TEST(SurvivesGbkRoundTrip, RefusesTextsTheTripMayChange)
{
    const struct
    {
        const char* name;
        std::string piece;
        bool changedHere;
    } table[] = {
        {"zero byte", std::string(1, '\0'), true},
        {"byte that starts nothing", Str({0xFF}), true},
        {"continuation byte alone", Str({0x80}), true},
        {"sequence cut short", Str({0xE4, 0xBD}), true},
        {"overlong form", Str({0xC0, 0x80}), true},
        {"surrogate", Str({0xED, 0xA0, 0x80}), true},
        {"beyond U+10FFFF", Str({0xF4, 0x90, 0x80, 0x80}), true},
        {"private-use character GB18030 lacks", Str({0xEE, 0x9E, 0x8D}), true},
        {"first private-use character", Str({0xEE, 0x80, 0x80}), false},
        {"last private-use character", Str({0xEF, 0xA3, 0xBF}), false},
    };
    for (const auto& row : table) {
        // Places 0 to 17 put the piece's first byte at every offset of the first eight-byte step,
        // the whole second step, and the start of the third.
        for (std::size_t place = 0; place <= 17; ++place) {
            const std::string text =
                std::string(place, 'a') + row.piece + "tail of the text" + Str({0xE4, 0xBD, 0xA0});
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(place));
            EXPECT_FALSE(SurvivesGbkRoundTrip(text));
            // changedHere tells whether the trip really alters the text. The two private-use rows
            // survive the trip, yet they must still be refused.
            EXPECT_EQ(GbkToUtf8(Utf8ToGbk(text)) != text, row.changedHere);
        }
    }
    // Around the private-use area, and texts without anything to refuse.
    for (const std::string& text :
         {std::string(), std::string(40, 'a'), Str({0xED, 0x9F, 0xBF}), Str({0xEF, 0xA4, 0x80}),
          "long ascii text " + Str({0xF0, 0x9F, 0x98, 0x80}) + " with an emoji"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(SurvivesGbkRoundTrip(text));
        EXPECT_EQ(GbkToUtf8(Utf8ToGbk(text)), text);
    }
}
