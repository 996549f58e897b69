// The scanner against nlohmann's own parser: for every text both must agree on whether it is
// JSON and, when it is, report the same events with the same values. The one point where they
// differ on purpose, a number too large for a double, is compared through the stand-in of
// json_readings.h and pinned down in NumbersTooLargeReadAsInfinity.
#include "tests/support/json_readings.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace chenglan {
namespace {

using namespace std::string_literals;

void ExpectSameReading(const std::string& text)
{
    SCOPED_TRACE(::testing::PrintToString(text));
    const Reading ours = ByScanner(text);
    const Reading theirs = ByNlohmann(text);
    ASSERT_EQ(ours.accepted, theirs.accepted);
    if (ours.accepted) {
        EXPECT_EQ(ours.events, theirs.events);
    }
}

TEST(JsonScanner, AgreesWithNlohmannOnEdgeCases)
{
    const std::vector<std::string> cases = {
        "",
        " ",
        "{}",
        "[]",
        " {\"a\" : 1 } ",
        "{\"a\":1,}",
        "[1,]",
        "[,1]",
        "{\"a\"}",
        "{\"a\":}",
        "{1:2}",
        "{\"a\":1 \"b\":2}",
        "[1 2]",
        "true",
        "tru",
        "truex",
        "false",
        "null",
        "nul",
        "NaN",
        "Infinity",
        "-Infinity",
        // numbers
        "0",
        "-0",
        "-0.0",
        "-0e0",
        "00",
        "01",
        "-",
        "-a",
        "1.",
        ".5",
        "1.5",
        "1e5",
        "1E+5",
        "1e-5",
        "1e",
        "1e+",
        "+1",
        "0x10",
        "123456789012345678901234567890",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "1e309",
        "-1e309",
        "1e-308",
        "4.9e-324",
        "2e-324",
        "1e-400",
        "-1e-400",
        "0.000000000000000000001e-310",
        "100000000000000000000e300",
        "1e99999999999999999999",
        "1e-99999999999999999999",
        "0e99999999999",
        "[1e400]",
        // strings
        "\"\"",
        "\"a\"",
        "\"a",
        "\"\\\"\"",
        "\"\\\\\\/\\b\\f\\n\\r\\t\"",
        "\"\\x\"",
        "\"\\u\"",
        "\"\\u12\"",
        "\"\\u00e9\"",
        "\"\\u00E9\"",
        "\"\\u0000\"",
        "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"",
        "\"\\ude00\"",
        "\"\\ud83dx\"",
        "\"\\ud83d\\u0041\"",
        "\"tab\there\"",
        "\"nl\nhere\"",
        "\"\x7f\"",
        "\"\xC3\xA9\"",
        "\"\xC3\"",
        "\"\xC0\x80\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xF0\x9F\x98\x80\"",
        "\"\xE4\xBD\xA0\xE5\xA5\xBD\"",
        "\"\xFF\"",
        // byte order mark and white space
        "\xEF\xBB\xBF{}",
        "\xEF\xBB{}",
        "\xEF{}",
        " \xEF\xBB\xBF{}",
        "{}\0"s,
        "\t\r\n[]\t\r\n",
        "{}\f",
        "[]  x",
        // repeated names and nesting
        "{\"a\":1,\"a\":2}",
        "[[[[[]]]]]",
        "{\"a\":{\"b\":[1,{\"c\":null}]}}",
    };
    for (const std::string& text : cases) {
        ExpectSameReading(text);
    }
}

// The scanner reads such a number as the infinity of its sign where nlohmann refuses the text.
TEST(JsonScanner, NumbersTooLargeReadAsInfinity)
{
    struct Row
    {
        std::string text;
        std::string events;
    };
    const std::vector<Row> rows = {
        {"1e400", "s:+inf|"},
        {"-1e400", "s:-inf|"},
        {"{\"a\":1e400,\"b\":\"x\"}", "{|k:a|s:+inf|k:b|s:x|}|"},
        {"[-1E+309,1]", "[|s:-inf|n:0x1p+0|]|"},
        {"1" + std::string(400, '0'), "s:+inf|"},
        {"0.0000001e316", "s:+inf|"},
        {"1e-400", "n:0x0p+0|"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const Reading ours = ByScanner(row.text);
        EXPECT_TRUE(ours.accepted);
        EXPECT_EQ(ours.events, row.events);
        // nlohmann itself refuses every one of them; the stand-in makes the readings meet.
        EXPECT_EQ(nlohmann::json::accept(row.text), row.events.find("inf") == std::string::npos);
        ExpectSameReading(row.text);
    }
}

// Texts made of JSON's own pieces in random order: mostly not JSON, often nearly so.
std::string RandomText(std::mt19937& random)
{
    static const std::vector<std::string> pieces = {
        "{",
        "}",
        "[",
        "]",
        ",",
        ":",
        " ",
        "\"",
        "\"a\"",
        "\"k\":",
        "1",
        "-",
        "0",
        ".5",
        "e",
        "E+3",
        "1e-400",
        "1e400",
        "true",
        "null",
        "fals",
        "\\",
        "\\u",
        "d83d",
        "\\ude00",
        "\xC3",
        "\xA9",
        "\xEF\xBB\xBF",
        "\n",
        "\t",
        "x",
        "\"\\n\"",
        "12345678901234567890",
    };
    std::uniform_int_distribution<std::size_t> count(1, 12);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (std::size_t i = count(random); i > 0; --i) {
        text += pieces[pick(random)];
    }
    return text;
}

TEST(JsonScanner, AgreesWithNlohmannOnRandomTexts)
{
    std::mt19937 random(20261217);
    for (int i = 0; i < 50000; ++i) {
        ExpectSameReading(RandomText(random));
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(JsonScanner, AgreesWithNlohmannOnAnAnswerWithBytesChanged)
{
    const std::string answer =
        "{\"BaseResponse\":{\"Ret\":0,\"ErrMsg\":\"\"},\"MemberCount\":2,\"MemberList\":["
        "{\"UserName\":\"@a1\",\"NickName\":\"\xE5\xBC\xA0\xE4\xB8\x89\\ud83d\\ude00\","
        "\"Sex\":1,\"ContactFlag\":3,\"Signature\":\"a\\\"b\\\\c\\n\"},"
        "{\"UserName\":\"@@g1\",\"NickName\":\"\xE7\xBE\xA4\",\"MemberCount\":-0.5e-3}],"
        "\"Seq\":0}";
    ExpectSameReading(answer);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> where(0, answer.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 20000; ++i) {
        std::string changed = answer;
        changed[where(random)] = static_cast<char>(byte(random));
        ExpectSameReading(changed);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
} // namespace chenglan
