/*
 * Tests JsonDocument with GoogleTest: which texts Parse accepts and what ToJson writes back, how
 * numbers, strings and escapes are written, how dotted and bracketed paths read and write members,
 * how copies and destroyed documents behave, and that a parse limited to a JsonSelection reads as
 * a full parse does. Test texts are UTF-8 and go through G, so inputs and expected outputs are
 * compared in the document's own encoding. Most tests are tables whose rows each run on a fresh
 * document, with SCOPED_TRACE naming the failing row.
 */
#include "documents/json_document.h"
#include "text/encoding.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace chenglan;
using namespace std::string_literals;

namespace {

// Test texts are written in UTF-8 and handed to the document as GbkText.
GbkText G(const std::string& utf8)
{
    // Inputs and expected texts both pass through this conversion, so no comparison mixes UTF-8
    // bytes with GbkText bytes.
    return Utf8ToGbk(utf8);
}

// A sample answer with every value type, an integer at INT_MAX, a 15-digit integer beyond int, a
// fraction, a name made of digits, a Chinese name and an empty string; several read tests share
// it.
const char* const kAnswer = R"({"UserName":"@abc","Count":2147483647,"Neg":-15,)"
                            R"("Big":123456789012345,"Frac":0.5,"T":true,"N":null,)"
                            R"("Obj":{"x":"1","y":[1,2]},)"
                            R"("List":[{"Key":1,"Val":100},{"Key":2,"Val":200}],)"
                            R"("12":"twelve","中文":"值","Empty":"","Str":"abc"})";

// Parse's result is dropped here; tests that need it call Parse themselves.
JsonDocument Parsed(const std::string& utf8)
{
    JsonDocument document;
    document.Parse(G(utf8));
    return document;
}

// result is what Parse returns and written is what ToJson gives afterwards.
struct ParseRow
{
    const char* name;
    std::string text;
    bool result;
    std::string written;
};

TEST(JsonDocumentParse, ResultAndWrittenForm)
{
    // The written column tells three states apart: a refused text leaves a null value written
    // "null", an empty or white-space text leaves no value and writes "", and "null" itself is
    // written back though Parse returns false. "false" and "0" return true, so the result does not
    // follow the value's truth. A repeated name keeps its first position with its last value.
    const std::vector<ParseRow> rows = {
        {"object", R"( {"a" : [1, 2], "b":{} } )", true, R"({"a":[1,2],"b":{}})"},
        {"false counts as a value", "false", true, "false"},
        {"zero counts as a value", "0", true, "0"},
        {"string root", R"("x")", true, R"("x")"},
        {"null", "null", false, "null"},
        {"open brace", "{", false, "null"},
        {"empty text holds nothing", "", false, ""},
        {"white space holds nothing", " \r\n\t ", false, ""},
        {"single quotes", "{'a':1}", false, "null"},
        {"trailing comma", "[1,]", false, "null"},
        {"leading zero", "01", false, "null"},
        {"text after the value", R"({"a":1} x)", false, "null"},
        {"two values", "[1] [2]", false, "null"},
        {"NaN is no JSON", "NaN", false, "null"},
        {"unknown escape", R"("\x")", false, "null"},
        {"raw line break in string", "\"a\nb\"", false, "null"},
        {"script is data only", "alert(1)", false, "null"},
        {"repeated name keeps first place, last value", R"({"a":1,"b":2,"a":3})", true,
         R"({"a":3,"b":2})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        JsonDocument document;
        // A fresh document per row keeps one row's value from reaching the next.
        EXPECT_EQ(document.Parse(G(row.text)), row.result);
        EXPECT_EQ(document.ToJson(), G(row.written));
    }
}

// A number beyond the double range reads as the infinity of its sign, written back as null;
// the rest of the answer is kept.
TEST(JsonDocumentParse, NumbersBeyondTheDoubleRange)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string written;
        // GetNumber reads this path; with an empty path only the root's type is checked.
        const char* member; // whose number is read, "" for the root
        double number;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 1 followed by 400 zeros is 10^400, far past the largest double of about 1.8e308.
    const std::string hugeInteger = "1" + std::string(400, '0');
    // The last two rows mark the edges: the largest double is kept and written with an explicit
    // exponent sign, and -1e-400 underflows to zero, written "0"; EXPECT_EQ against 0.0 also
    // passes for -0.0.
    const std::vector<Row> rows = {
        {"member beside another", R"({"a":1e400,"b":"x"})", R"({"a":null,"b":"x"})", "a", inf},
        {"negative", R"({"a":-1e400,"b":[1]})", R"({"a":null,"b":[1]})", "a", -inf},
        {"capital E and plus sign", R"({"a":2.5E+308})", R"({"a":null})", "a", inf},
        {"integer of 401 digits", "{\"a\":" + hugeInteger + "}", R"({"a":null})", "a", inf},
        {"in an array", R"({"l":[1e400,2,-1e999]})", R"({"l":[null,2,null]})", "l[2]", -inf},
        {"the root itself", "1e400", "null", "", inf},
        {"largest double stays", R"({"a":1.7976931348623157e308})",
         R"({"a":1.7976931348623157e+308})", "a", 1.7976931348623157e308},
        {"too small is zero", R"({"a":-1e-400})", R"({"a":0})", "a", 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JsonDocument document;
        EXPECT_TRUE(document.Parse(G(row.text)));
        EXPECT_EQ(document.ToJson(), G(row.written));
        if (*row.member) {
            EXPECT_EQ(document.GetNumber(row.member), row.number);
            EXPECT_EQ(document.GetValueType(row.member), JsonValueType::Number);
        } else {
            EXPECT_EQ(document.GetValueType(), JsonValueType::Number);
        }
    }
    JsonDocument document;
    EXPECT_TRUE(document.Parse(G(R"({"a":1e400,"b":"x"})")));
    // Another member of the same answer stays readable beside the infinite one.
    EXPECT_EQ(document.GetText("b"), "x");
    // A text that is no JSON for another reason stays refused.
    EXPECT_FALSE(document.Parse(G(R"({"a":1e400,"b":})")));
    EXPECT_EQ(document.ToJson(), "null");
}

// Small objects are searched for a repeated name directly, large ones through an index.
TEST(JsonDocumentParse, RepeatedNameInALargeObject)
{
    for (int size : {40, 64, 65, 300}) {
        SCOPED_TRACE(size);
        std::string text = "{";
        std::string expected = "{";
        // Worked case for size 40: members m0 to m39 hold their index, then m7 and m39 come again;
        // the expected text keeps 40 members in first order, with m7 in eighth place holding
        // "late" and m39 last holding "last".
        for (int i = 0; i < size; ++i) {
            text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
            expected += "\"m" + std::to_string(i) + "\":" +
                        (i == 7          ? "\"late\""
                         : i == size - 1 ? "\"last\""
                                         : std::to_string(i));
            expected += i == size - 1 ? "}" : ",";
        }
        // Both duplicates follow every member, so each must be matched to a place set long before;
        // the second duplicate is the final member, whose place is also last.
        text += "\"m7\":\"late\",\"m" + std::to_string(size - 1) + "\":\"last\"}";
        JsonDocument document = Parsed(text);
        EXPECT_EQ(document.ToJson(), expected);
        // Count stays at size, so no duplicate adds a member.
        EXPECT_EQ(document.Count(), size);
    }
}

TEST(JsonDocumentParse, ParseForgetsTheEarlierValue)
{
    JsonDocument document;
    document.SetMember("old", "1");
    // A refused parse still drops the member set before it.
    EXPECT_FALSE(document.Parse("{"));
    EXPECT_EQ(document.GetText("old"), "");
    EXPECT_TRUE(document.Parse(R"({"new":2})"));
    EXPECT_EQ(document.ToJson(), R"({"new":2})");
}

TEST(JsonDocumentParse, NestingBeyondTheLimitIsNotRead)
{
    // nested(2) gives "[[]]": depth opening brackets, then as many closing ones.
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    JsonDocument document;
    // 500 levels are read and written back unchanged; 100000 levels are refused and leave null.
    EXPECT_TRUE(document.Parse(nested(500)));
    EXPECT_EQ(document.ToJson(), nested(500));
    EXPECT_FALSE(document.Parse(nested(100000)));
    EXPECT_EQ(document.ToJson(), "null");
}

// Broken, truncated and mangled texts (invalid GB18030 bytes included) must read as "not
// JSON" or as some value, never throw or crash.
TEST(JsonDocumentParse, MangledTextsAreReadSafely)
{
    // The seed is taken in GbkText bytes, so the mangling also hits the bytes of the Chinese name
    // and value.
    const std::string seed = G(kAnswer);
    // A fixed seed makes every run try the same 3000 texts, so a failing round can be repeated by
    // its number.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        // A prefix of random length, from nothing to the whole text, models a truncated answer.
        std::string text = seed.substr(0, random() % (seed.size() + 1));
        // Then zero to three bytes (random() % 4) are overwritten with any byte value.
        for (int change = random() % 4; change > 0 && !text.empty(); --change) {
            text[random() % text.size()] = static_cast<char>(random() % 256);
        }
        SCOPED_TRACE(round);
        JsonDocument document;
        document.Parse(text);
        const GbkText written = document.ToJson();
        JsonDocument reread;
        // Whatever value was read must, once written, parse again to the same text; "" and "null"
        // mark no value or a refused text and are skipped.
        if (!written.empty() && written != "null") {
            EXPECT_TRUE(reread.Parse(written));
            EXPECT_EQ(reread.ToJson(), written);
        }
        // These path reads have no checked result; they only must return.
        document.GetText("List[1].Val");
        document.Count("List");
    }
}

struct FormRow
{
    const char* name;
    std::string parsed;  // UTF-8 JSON text given to Parse
    std::string written; // UTF-8 text that ToJson must give
};

TEST(JsonDocumentTextForm, StringsAndNumbers)
{
    // Numbers: integers lose what a double cannot hold (9007199254740993 reads back as ...992) and
    // -0 is written 0; up to 21 integer digits are written in full, padded with zeros, as
    // 12345678901234567890 gives 12345678901234567000, and from 1e21 on an exponent with a sign is
    // used. Fractions down to 1e-6 are written in decimals (1e-6 gives 0.000001), smaller ones
    // such as 1.5e-7 with an exponent.
    const std::vector<FormRow> rows = {
        {"named escapes", R"(["\"\\\b\t\n\f\r"])", R"(["\"\\\b\t\n\f\r"])"},
        {"other controls", R"(["\u0001\u001f\u007f\u0080\u009f"])",
         R"(["\u0001\u001f\u007f\u0080\u009f"])"},
        {"format characters escaped lower-case",
         R"(["\u00AD\u0600\u0604\u070F\u17B4\u17B5\u200C\u200F\u2028\u202F\u2060\u206F\uFEFF\uFFF0\uFFFF"])",
         R"(["\u00ad\u0600\u0604\u070f\u17b4\u17b5\u200c\u200f\u2028\u202f\u2060\u206f\ufeff\ufff0\uffff"])"},
        {"neighbours of the escaped ranges as themselves", R"(["\u00a0\u0605\u200b\u2030\ufffe"])",
         "[\"\u00a0\u0605\u200b\u2030\\ufffe\"]"},
        {"slash and apostrophe as themselves", R"(["a\/b'c"])", R"(["a/b'c"])"},
        {"escaped Chinese as itself", R"(["\u4e2d\u6587"])", R"(["中文"])"},
        {"surrogate pair as the character", R"(["\ud83d\ude00"])", R"(["😀"])"},
        {"lone surrogate becomes ?", R"(["a\ud800b","\udc00"])", R"(["a?b","?"])"},
        {"escaped backslash before u is no escape", R"(["\\ud800"])", R"(["\\ud800"])"},
        {"integers", "[0,-0,1,-1,2147483647,-2147483648,9007199254740993]",
         "[0,0,1,-1,2147483647,-2147483648,9007199254740992]"},
        {"large integers", "[12345678901234567890,123456789012345678901,1e21,1e+21]",
         "[12345678901234567000,123456789012345680000,1e+21,1e+21]"},
        {"beyond 21 digits", "[1.2345678901234568e23,1e100,-1e22]",
         "[1.2345678901234569e+23,1e+100,-1e+22]"},
        {"fractions", "[0.5,0.1,-0.25,1.5e-7,1e-6,1e-7,0.000001234,3.14159]",
         "[0.5,0.1,-0.25,1.5e-7,0.000001,1e-7,0.000001234,3.14159]"},
        {"extremes", "[1.7976931348623157e308,5e-324,2.2250738585072014e-308]",
         "[1.7976931348623157e+308,5e-324,2.2250738585072014e-308]"},
        {"exponent forms read", "[1E2,1e-2,25e-1]", "[100,0.01,2.5]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        JsonDocument document;
        EXPECT_TRUE(document.Parse(G(row.parsed)));
        EXPECT_EQ(document.ToJson(), G(row.written));
    }
}

// SetMember stores text as a string whatever it looks like; each row checks that GetText gives it
// back, that the written form parses again to the same text, and that writing the reread document
// gives the same form.
TEST(JsonDocumentTextForm, TextsSetAsStringsComeBackUnchanged)
{
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"quotes, apostrophe, backslash, tab, line break", "say \"hi\" it's a\\b\tc\r\nd"},
        {"looks like JSON", R"({"a":1})"},
        {"looks like script", "\"); alert(1); (\""},
        {"Chinese", "微信智能机器人"},
        {"emoji and rare hanzi", "笑😀𠀀"},
        {"line separator", "a\u2028b"},
        {"empty", ""},
    };
    for (const auto& [name, utf8] : rows) {
        SCOPED_TRACE(name);
        JsonDocument document;
        document.SetMember("v", G(utf8));
        EXPECT_EQ(document.GetText("v"), G(utf8));
        JsonDocument reread;
        EXPECT_TRUE(reread.Parse(document.ToJson()));
        EXPECT_EQ(reread.GetText("v"), G(utf8));
        EXPECT_EQ(reread.ToJson(), document.ToJson());
    }
}

TEST(JsonDocumentTextForm, EscapesAsWritten)
{
    JsonDocument document;
    document.SetMember("v", "q\"a'b\\c\td\ne\x01");
    EXPECT_EQ(document.ToJson(), R"({"v":"q\"a'b\\c\td\ne\u0001"})");
}

TEST(JsonDocumentTextForm, ChineseAndEmojiKeepTheirGb18030Bytes)
{
    JsonDocument document;
    document.SetMember(G("昵称"), G("张三😀"));
    const GbkText written = document.ToJson();
    EXPECT_EQ(written, G(R"({"昵称":"张三😀"})"));
    EXPECT_EQ(written.find('?'), GbkText::npos);
    EXPECT_EQ(GbkToUtf8(written), R"({"昵称":"张三😀"})");
    EXPECT_EQ(document.GetText(G("昵称")), G("张三😀"));
}

TEST(JsonDocumentTextForm, RequestBodyIsBuiltFromNestedDocuments)
{
    JsonDocument base;
    base.SetMember("a", "1");
    base.SetMember("b", "x");
    EXPECT_EQ(base.ToJson(), R"({"a":"1","b":"x"})");
    JsonDocument body;
    // SetJson inserts base's written text as a nested object; SetMember on the next line stores
    // "-12345" as a string, not a number.
    body.SetJson("BaseRequest", base.ToJson());
    body.SetMember("rr", "-12345");
    EXPECT_EQ(body.ToJson(), R"({"BaseRequest":{"a":"1","b":"x"},"rr":"-12345"})");
}

TEST(JsonDocumentTextForm, MembersKeepTheirFirstPlace)
{
    JsonDocument document;
    document.SetMember("a", "1");
    document.SetMember("b", "x");
    // Setting "a" again replaces its value and keeps it in first place.
    document.SetMember("a", "2");
    EXPECT_EQ(document.ToJson(), R"({"a":"2","b":"x"})");
}

struct TextRow
{
    const char* key;
    // Chooses the value's JSON text over its plain text.
    bool json;
    std::string expected; // UTF-8
};

TEST(JsonDocumentRead, GetTextByPath)
{
    const JsonDocument document = Parsed(kAnswer);
    // Null and a missing member both read "" as text, but only null gives "null" as JSON, and an
    // empty string gives "\"\"" as JSON, so the JSON form tells the three apart. An index may have
    // leading zeros; "[12]" names the member "12" while a bare "12" does not; strings take no
    // index, nothing has .length, and spaces, empty or negative indexes, stray dots and quoted
    // names all read as nothing.
    const std::vector<TextRow> rows = {
        {"UserName", false, "@abc"},
        {"UserName", true, R"("@abc")"},
        {"Count", false, "2147483647"},
        {"Neg", false, "-15"},
        {"Big", false, "123456789012345"},
        {"Frac", false, "0.5"},
        {"T", false, "true"},
        {"N", false, ""},
        {"N", true, "null"},
        {"Empty", false, ""},
        {"Empty", true, R"("")"},
        {"Missing", false, ""},
        {"Missing", true, ""},
        {"", false, ""},
        {"", true, ""},
        {"Obj.x", false, "1"},
        {"Obj.y[1]", false, "2"},
        {"Obj", true, R"({"x":"1","y":[1,2]})"},
        {"List[1].Val", false, "200"},
        {"List[01].Key", false, "2"},
        {"List[0]", true, R"({"Key":1,"Val":100})"},
        {"List[2].Val", false, ""},
        {"List[2]", true, ""},
        {"[12]", false, "twelve"},
        {"[012]", false, "twelve"},
        {"中文", false, "值"},
        {"Str[0]", false, ""},
        {"Str.length", false, ""},
        {"List.length", false, ""},
        {"Count.x", false, ""},
        {"N.x", false, ""},
        {"List[-1]", false, ""},
        {"List[ 0]", false, ""},
        {"List[]", false, ""},
        {"List[0]Key", false, ""},
        {"List[0].", false, ""},
        {".UserName", false, ""},
        {"UserName ", false, ""},
        {"User Name", false, ""},
        {"12", false, ""},
        {"Obj..x", false, ""},
        {"Obj['x']", false, ""},
    };
    for (const auto& row : rows) {
        // The json marker keeps the traces of two rows with the same key apart.
        SCOPED_TRACE(std::string(row.key) + (row.json ? " (json)" : ""));
        EXPECT_EQ(document.GetText(G(row.key), row.json), G(row.expected));
    }
}

TEST(JsonDocumentRead, RootArrayByBracketAndElementOperations)
{
    // A root array is reached with a bracketed index and no name before it.
    JsonDocument document = Parsed(R"(["a","b",{"c":1}])");
    EXPECT_EQ(document.GetText("[0]"), "a");
    EXPECT_EQ(document.GetText("[2].c"), "1");
    EXPECT_EQ(document.GetText("[3]"), "");
    EXPECT_EQ(document.Count(), 3);
    EXPECT_EQ(document.Count("[2]"), 0); // the root rule joins with "."
    EXPECT_EQ(document.GetElementText(1), "b");
    EXPECT_EQ(document.GetElementText(0, "", true), R"("a")");
    EXPECT_EQ(document.GetElementText(2, "", true), R"({"c":1})");
    // Beyond the end and below 0 give empty text in both forms.
    for (int index : {3, 100, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(document.GetElementText(index), "");
        EXPECT_EQ(document.GetElementText(index, "", true), "");
    }
    // A bracketed key at the root writes nothing, unlike the reads above.
    document.SetMember("[0]", "z");
    EXPECT_EQ(document.ToJson(), R"(["a","b",{"c":1}])");
}

TEST(JsonDocumentRead, ElementsOfAMember)
{
    const JsonDocument document = Parsed(kAnswer);
    // With a path, GetElementText reads elements of that member; an element past the end, a string
    // member or a missing member gives empty text.
    EXPECT_EQ(document.GetElementText(1, "List", true), R"({"Key":2,"Val":200})");
    EXPECT_EQ(document.GetElementText(0, "Obj.y"), "1");
    EXPECT_EQ(document.GetElementText(2, "List", true), "");
    EXPECT_EQ(document.GetElementText(0, "Str", true), "");
    EXPECT_EQ(document.GetElementText(0, "Missing", true), "");
}

TEST(JsonDocumentRead, CountKeysAndTypes)
{
    const JsonDocument document = Parsed(kAnswer);
    struct Row
    {
        const char* key;
        int count;
        std::vector<std::string> keys;
        JsonValueType type;
    };
    // An array's keys are its indexes as text, "0" and "1"; a string, number, null or missing
    // member counts 0 and has no keys.
    const std::vector<Row> rows = {
        {"",
         13,
         {"UserName", "Count", "Neg", "Big", "Frac", "T", "N", "Obj", "List", "12", "中文", "Empty",
          "Str"},
         JsonValueType::Object},
        {"List", 2, {"0", "1"}, JsonValueType::Array},
        {"Obj", 2, {"x", "y"}, JsonValueType::Object},
        {"Obj.y", 2, {"0", "1"}, JsonValueType::Array},
        {"List[1]", 2, {"Key", "Val"}, JsonValueType::Object},
        {"Str", 0, {}, JsonValueType::String},
        {"Empty", 0, {}, JsonValueType::String},
        {"Count", 0, {}, JsonValueType::Number},
        {"T", 0, {}, JsonValueType::Object},
        {"N", 0, {}, JsonValueType::Null},
        {"Missing", 0, {}, JsonValueType::Null},
        {"[12]", 0, {}, JsonValueType::Null},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(document.Count(G(row.key)), row.count);
        EXPECT_EQ(document.GetValueType(G(row.key)), row.type);
        // GetKeys must replace this entry, not add to it.
        TextArray keys = {"stale"};
        document.GetKeys(keys, G(row.key));
        ASSERT_EQ(keys.size(), row.keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i], G(row.keys[i]));
        }
    }
}

TEST(JsonDocumentRead, KeysInMemberOrder)
{
    // Keys come in member order, not sorted; a name given twice counts once and holds its last
    // value.
    JsonDocument document = Parsed(R"({"b":1,"a":2})");
    TextArray keys;
    document.GetKeys(keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], "b");
    EXPECT_EQ(keys[1], "a");
    EXPECT_EQ(document.Count(), 2);
    EXPECT_TRUE(document.Parse(R"({"a":1,"a":2})"));
    EXPECT_EQ(document.Count(), 1);
    EXPECT_EQ(document.GetText("a"), "2");
}

TEST(JsonDocumentRead, NumbersAndExists)
{
    // GetNumber gives 0 for a missing or null member; GetJson gives "null" only for a null member
    // and "" when there is none. Exists is false for null and for nothing, and true for an empty
    // string.
    const JsonDocument document = Parsed(kAnswer);
    EXPECT_EQ(document.GetNumber("Count"), 2147483647.0);
    EXPECT_EQ(document.GetNumber("Frac"), 0.5);
    EXPECT_EQ(document.GetNumber("List[1].Val"), 200.0);
    EXPECT_EQ(document.GetNumber("Missing"), 0.0);
    EXPECT_EQ(document.GetNumber("N"), 0.0);
    EXPECT_EQ(document.GetJson("Obj"), R"({"x":"1","y":[1,2]})");
    EXPECT_EQ(document.GetJson("N"), "null");
    EXPECT_EQ(document.GetJson("Missing"), "");
    EXPECT_EQ(document.GetJson(""), "");
    EXPECT_TRUE(document.Exists("Str"));
    EXPECT_TRUE(document.Exists("Empty"));
    EXPECT_TRUE(document.Exists("List[0].Key"));
    EXPECT_FALSE(document.Exists("N"));
    EXPECT_FALSE(document.Exists("Missing"));
    EXPECT_FALSE(document.Exists(""));
}

struct WriteRow
{
    const char* name;
    std::string start; // UTF-8 JSON text, empty for a new document
    // Applied to the document after the start text is parsed.
    std::function<void(JsonDocument&)> change;
    std::string written;
};

// A start text that fails to parse ends the run of rows there, since ASSERT_TRUE returns from this
// function.
void RunWriteRows(const std::vector<WriteRow>& rows)
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new document writes "{}", as the rows with an empty start text show.
        JsonDocument document;
        if (!row.start.empty()) {
            ASSERT_TRUE(document.Parse(G(row.start)));
        }
        row.change(document);
        EXPECT_EQ(document.ToJson(), G(row.written));
    }
}

// With the json flag, and in SetJson, the text is parsed first: text that is not JSON, or only
// white space, changes nothing, while empty text gives {} with the flag, removes the member with
// SetJson, and leaves null in an array element.
TEST(JsonDocumentWrite, MembersByPath)
{
    // SetMember writes only into an existing object parent, or into an array by index; a missing,
    // string or null parent, a name on an array, a huge index, an empty or malformed key and a
    // root bracket key leave the document unchanged. An index past an array's end fills the gap
    // with null, and an index on an object becomes a digit name.
    RunWriteRows({
        {"missing parent", "", [](auto& d) { d.SetMember("a.b", "x"); }, "{}"},
        {"object parent", R"({"a":{}})", [](auto& d) { d.SetMember("a.b", "x"); },
         R"({"a":{"b":"x"}})"},
        {"string parent", R"({"a":"s"})", [](auto& d) { d.SetMember("a.b", "x"); }, R"({"a":"s"})"},
        {"null parent", R"({"a":null})", [](auto& d) { d.SetMember("a.b", "x"); }, R"({"a":null})"},
        {"name on array", R"({"l":[1]})", [](auto& d) { d.SetMember("l.x", "v"); }, R"({"l":[1]})"},
        {"index replaces", R"({"l":[1,2]})", [](auto& d) { d.SetMember("l[0]", "x"); },
         R"({"l":["x",2]})"},
        {"index lengthens with gaps", R"({"l":[1]})", [](auto& d) { d.SetMember("l[3]", "x"); },
         R"({"l":[1,null,null,"x"]})"},
        {"huge index changes nothing", R"({"l":[1]})",
         [](auto& d) { d.SetMember("l[99999999999]", "x"); }, R"({"l":[1]})"},
        {"index on object names digits", R"({"o":{}})", [](auto& d) { d.SetMember("o[5]", "x"); },
         R"({"o":{"5":"x"}})"},
        {"root bracket key is no dotted key", R"([1])", [](auto& d) { d.SetMember("[0]", "x"); },
         "[1]"},
        {"empty key", "", [](auto& d) { d.SetMember("", "x"); }, "{}"},
        {"malformed key", "", [](auto& d) { d.SetMember("a b", "x"); }, "{}"},
        {"Chinese name", "", [](auto& d) { d.SetMember(G("名字"), "x"); }, R"({"名字":"x"})"},
        {"text stays text", "", [](auto& d) { d.SetMember("a", R"({"x":1})"); },
         R"({"a":"{\"x\":1}"})"},
        {"json flag", "", [](auto& d) { d.SetMember("a", R"({"x":1})", true); },
         R"({"a":{"x":1}})"},
        {"json flag, empty text", "", [](auto& d) { d.SetMember("a", "", true); }, R"({"a":{}})"},
        {"json flag, not JSON", R"({"a":1})", [](auto& d) { d.SetMember("a", "{bad", true); },
         R"({"a":1})"},
        {"SetJson value", "", [](auto& d) { d.SetJson("a", "[1, \"2\"]"); }, R"({"a":[1,"2"]})"},
        {"SetJson keeps place", R"({"a":1,"b":2})", [](auto& d) { d.SetJson("a", "3"); },
         R"({"a":3,"b":2})"},
        {"SetJson empty removes", R"({"a":1,"b":2})", [](auto& d) { d.SetJson("a", ""); },
         R"({"b":2})"},
        {"SetJson empty, re-added goes last", R"({"a":1,"b":2})",
         [](auto& d) {
             // Removing "a" drops its place, so adding it again puts it after "b".
             d.SetJson("a", "");
             d.SetJson("a", "4");
         },
         R"({"b":2,"a":4})"},
        {"SetJson empty on element leaves a gap", R"({"l":[1,2]})",
         [](auto& d) { d.SetJson("l[0]", ""); }, R"({"l":[null,2]})"},
        {"SetJson not JSON", R"({"a":1})", [](auto& d) { d.SetJson("a", "nope"); }, R"({"a":1})"},
        {"SetJson white space", R"({"a":1})", [](auto& d) { d.SetJson("a", "  "); }, R"({"a":1})"},
        {"SetJson null", R"({"a":1})", [](auto& d) { d.SetJson("a", "null"); }, R"({"a":null})"},
    });
}

TEST(JsonDocumentWrite, Numbers)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // SetNumber keeps 13 significant digits: 123456789012345 becomes 1.234567890123e14, written
    // 123456789012300, and 0.1 + 0.2 (0.30000000000000004) becomes 0.3. Infinity and NaN are
    // refused and leave the old value.
    RunWriteRows({
        {"15 digits become 13", "", [](auto& d) { d.SetNumber("n", 123456789012345.0); },
         R"({"n":123456789012300})"},
        {"fraction rounded", "", [](auto& d) { d.SetNumber("n", 0.1 + 0.2); }, R"({"n":0.3})"},
        {"small", "", [](auto& d) { d.SetNumber("n", 1.23456789012345e-9); },
         R"({"n":1.234567890123e-9})"},
        {"negative integer", "", [](auto& d) { d.SetNumber("n", -42); }, R"({"n":-42})"},
        {"infinity changes nothing", R"({"n":1})", [=](auto& d) { d.SetNumber("n", inf); },
         R"({"n":1})"},
        {"NaN changes nothing", R"({"n":1})", [=](auto& d) { d.SetNumber("n", nan); },
         R"({"n":1})"},
    });
}

// RemoveElement counts negative indexes from the end, so in [1,2,3] -1 removes 3 and -3 removes 1;
// -10 also removes the first, while 3, past the end, removes nothing. CreateNew 0 and 4 give an
// empty object and 5 an empty array; 2, 3 and 6 change nothing. Clear leaves {}.
TEST(JsonDocumentWrite, PushElementsAndRoot)
{
    // Push turns a string member into an array holding only the pushed value, creates a missing
    // member but not a missing parent, and with the json flag and empty text only makes the array.
    // SetElement pads with null, ignores negative indexes and empty JSON, and on an object writes
    // a digit name.
    RunWriteRows({
        {"push onto a string", R"({"s":"old"})", [](auto& d) { d.Push("x", "s"); },
         R"({"s":["x"]})"},
        {"push onto an array", R"({"s":[1]})", [](auto& d) { d.Push("x", "s"); },
         R"({"s":[1,"x"]})"},
        {"push onto the root", "", [](auto& d) { d.Push("x"); }, R"(["x"])"},
        {"push JSON", R"({"l":[]})", [](auto& d) { d.Push(R"({"k":1})", "l", true); },
         R"({"l":[{"k":1}]})"},
        {"push empty JSON makes the array only", R"({"l":"s"})",
         [](auto& d) { d.Push("", "l", true); }, R"({"l":[]})"},
        {"push bad JSON changes nothing", R"({"l":"s"})", [](auto& d) { d.Push("bad", "l", true); },
         R"({"l":"s"})"},
        {"push onto a missing member", "", [](auto& d) { d.Push("y", "m"); }, R"({"m":["y"]})"},
        {"push below a missing parent", "", [](auto& d) { d.Push("y", "a.b"); }, "{}"},
        {"set element replaces", R"(["a","b"])", [](auto& d) { d.SetElement(1, "x"); },
         R"(["a","x"])"},
        {"set element lengthens", R"(["a"])", [](auto& d) { d.SetElement(2, "x"); },
         R"(["a",null,"x"])"},
        {"set element below 0", R"(["a"])", [](auto& d) { d.SetElement(-1, "x"); }, R"(["a"])"},
        {"set element JSON", R"(["a"])", [](auto& d) { d.SetElement(0, "[1]", true); }, R"([[1]])"},
        {"set element empty JSON", R"(["a"])", [](auto& d) { d.SetElement(0, "", true); },
         R"(["a"])"},
        {"set element on an object", R"({"a":1})", [](auto& d) { d.SetElement(2, "x"); },
         R"({"a":1,"2":"x"})"},
        {"set element on a string", R"("s")", [](auto& d) { d.SetElement(0, "x"); }, R"("s")"},
        {"remove the last", "[1,2,3]", [](auto& d) { d.RemoveElement(-1); }, "[1,2]"},
        {"remove the first", "[1,2,3]", [](auto& d) { d.RemoveElement(0); }, "[2,3]"},
        {"remove the middle", "[1,2,3]", [](auto& d) { d.RemoveElement(1); }, "[1,3]"},
        {"remove beyond the end", "[1,2,3]", [](auto& d) { d.RemoveElement(3); }, "[1,2,3]"},
        {"remove -3", "[1,2,3]", [](auto& d) { d.RemoveElement(-3); }, "[2,3]"},
        {"remove before the first", "[1,2,3]", [](auto& d) { d.RemoveElement(-10); }, "[2,3]"},
        {"remove from an object", R"({"a":1})", [](auto& d) { d.RemoveElement(0); }, R"({"a":1})"},
        {"set root text", "", [](auto& d) { d.SetRoot("x"); }, R"("x")"},
        {"set root JSON", "", [](auto& d) { d.SetRoot("[1]", true); }, "[1]"},
        {"set root empty JSON", R"({"a":1})", [](auto& d) { d.SetRoot("", true); }, R"({"a":1})"},
        {"set root bad JSON", R"({"a":1})", [](auto& d) { d.SetRoot("bad", true); }, R"({"a":1})"},
        {"clear", "[1]", [](auto& d) { d.Clear(); }, "{}"},
        {"create 0", "[1]", [](auto& d) { d.CreateNew(0); }, "{}"},
        {"create 4", "[1]", [](auto& d) { d.CreateNew(4); }, "{}"},
        {"create 5", R"({"a":1})", [](auto& d) { d.CreateNew(5); }, "[]"},
        {"create 2 changes nothing", R"({"a":1})", [](auto& d) { d.CreateNew(2); }, R"({"a":1})"},
        {"create 3 changes nothing", R"({"a":1})", [](auto& d) { d.CreateNew(3); }, R"({"a":1})"},
        {"create 6 changes nothing", R"({"a":1})", [](auto& d) { d.CreateNew(6); }, R"({"a":1})"},
    });
}

TEST(JsonDocumentWrite, SetRootResult)
{
    // SetRoot reports true for plain text and valid JSON, and false for empty or broken JSON text,
    // which leave the root as it was.
    JsonDocument document;
    EXPECT_TRUE(document.SetRoot("x"));
    EXPECT_TRUE(document.SetRoot("{}", true));
    EXPECT_FALSE(document.SetRoot("", true));
    EXPECT_FALSE(document.SetRoot("{", true));
}

TEST(JsonDocumentCopies, GetObjectIsIndependent)
{
    JsonDocument document = Parsed(kAnswer);
    // GetObject returns a separate document: changes on either side after the copy do not reach
    // the other.
    JsonDocument object = document.GetObject("Obj");
    EXPECT_EQ(object.ToJson(), R"({"x":"1","y":[1,2]})");
    // Copies report "da" as RootName, as Copy does below.
    EXPECT_EQ(object.RootName(), "da");
    object.SetMember("x", "changed");
    document.SetMember("Obj.y", "also changed");
    EXPECT_EQ(document.GetText("Obj.x"), "1");
    EXPECT_EQ(object.GetText("y", true), "[1,2]");

    const JsonDocument element = document.GetElementObject(1, "List");
    EXPECT_EQ(element.ToJson(), R"({"Key":2,"Val":200})");
    // A member that is a string copies as a string root.
    EXPECT_EQ(document.GetObject("[12]").ToJson(), R"("twelve")");
}

TEST(JsonDocumentCopies, CopyOfNothingHoldsNothing)
{
    const JsonDocument document = Parsed(kAnswer);
    // Each of these reads of nothing yields a document with no value, which differs from a null
    // value: it writes "" rather than "null", reads as empty or zero, clears keys and ignores
    // writes.
    const std::vector<std::pair<const char*, JsonDocument>> rows = {
        {"missing member", document.GetObject("Missing")},
        {"empty key", document.GetObject("")},
        {"element beyond the end", document.GetElementObject(2, "List")},
        {"element below 0", document.GetElementObject(-1, "List")},
        {"element of a string", document.GetElementObject(0, "Str")},
        {"empty parse", Parsed("  ")},
    };
    for (const auto& [name, nothing] : rows) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(nothing.HoldsValue());
        EXPECT_EQ(nothing.ToJson(), "");
        EXPECT_EQ(nothing.GetText("x"), "");
        EXPECT_EQ(nothing.GetText("[0]", true), "");
        EXPECT_EQ(nothing.Count(), 0);
        EXPECT_EQ(nothing.GetValueType(), JsonValueType::Null);
        EXPECT_EQ(nothing.GetElementText(0), "");
        TextArray keys = {"stale"};
        nothing.GetKeys(keys);
        EXPECT_TRUE(keys.empty());
        // The copy keeps the no-value state, so SetMember on it still writes nothing.
        JsonDocument written = nothing;
        written.SetMember("x", "1");
        EXPECT_EQ(written.ToJson(), "");
    }
}

TEST(JsonDocumentCopies, CopyHasTheSameValue)
{
    JsonDocument document = Parsed(R"({"a":[1]})");
    JsonDocument copy = document.Copy();
    EXPECT_EQ(copy.ToJson(), R"({"a":[1]})");
    EXPECT_EQ(copy.RootName(), "da");
}

TEST(JsonDocumentLifecycle, DestroyedDocumentGivesEmptyResults)
{
    JsonDocument document = Parsed(kAnswer);
    // After Destroy reads are empty and writes are ignored until Init, which returns true and
    // starts an empty object.
    document.Destroy();
    EXPECT_EQ(document.ToJson(), "");
    EXPECT_EQ(document.GetText("UserName"), "");
    EXPECT_EQ(document.Count(), 0);
    document.SetMember("a", "1");
    document.Push("x");
    EXPECT_EQ(document.ToJson(), "");
    EXPECT_TRUE(document.Init());
    EXPECT_EQ(document.ToJson(), "{}");
}

// A contact answer as the service sends it, member by member: every read must find its
// member without copying the answer.
TEST(JsonDocumentLargeAnswer, ContactListReadMemberByMember)
{
    constexpr int kMembers = 20000;
    const auto nickName = [](int i) { return "联系人" + std::to_string(i) + "😀"; };
    std::string text =
        R"({"BaseResponse":{"Ret":0,"ErrMsg":""},"MemberCount":20000,"MemberList":[)";
    for (int i = 0; i < kMembers; ++i) {
        if (i > 0) {
            text += ',';
        }
        text +=
            R"({"Uin":0,"UserName":"@)" + std::to_string(1000000 + i) +
            R"(e8f2c1a9b3d7e6f5a4c3b2a1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1",)" +
            R"("NickName":")" + nickName(i) +
            R"(","HeadImgUrl":"/cgi-bin/mmwebwx-bin/webwxgeticon?seq=123456&username=@abcdef&skey=@crypt_0123456789",)"
            R"("ContactFlag":3,"MemberCount":0,"MemberList":[],"RemarkName":"",)"
            R"("HideInputBarFlag":0,"Sex":1,"Signature":"签名\n第二行","VerifyFlag":0,)"
            R"("OwnerUin":0,"PYInitial":"LXR","PYQuanPin":"lianxiren","RemarkPYInitial":"",)"
            R"("StarFriend":0,"AppAccountFlag":0,"Statues":0,"AttrStatus":)" +
            std::to_string(100000 + i) + R"(,"Province":"广东","City":"深圳","Alias":"alias_)" +
            std::to_string(i) +
            R"(","SnsFlag":17,"UniFriend":0,"DisplayName":"","ChatRoomId":0,)"
            R"("KeyWord":"","EncryChatRoomId":"","IsOwner":0})";
    }
    text += R"(],"Seq":0})";
    // The assertion makes sure the answer is over 5 MB, so the member-by-member reads run on a
    // large text.
    ASSERT_GT(text.size(), 5u * 1000 * 1000);

    JsonDocument answer;
    // Parsed once; every step of the loop below reads paths of the same tree.
    ASSERT_TRUE(answer.Parse(Utf8ToGbk(text)));
    TextArray names;
    answer.GetKeys(names, "MemberList");
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kMembers));
    ASSERT_EQ(answer.Count("MemberList"), kMembers);

    JsonDocument member;
    for (int i = 0; i < kMembers; ++i) {
        const std::string at = "MemberList[" + std::to_string(i) + "]";
        // << i adds the failing index to the message.
        ASSERT_EQ(answer.GetText(at + ".NickName"), G(nickName(i))) << i;
        ASSERT_EQ(answer.GetText(at + ".Alias"), "alias_" + std::to_string(i)) << i;
        ASSERT_EQ(answer.GetText(at + ".AttrStatus"), std::to_string(100000 + i)) << i;
        // Each element is also read back as JSON text and parsed on its own, reusing one document
        // that Parse refills each time.
        member.Parse(answer.GetElementText(i, "MemberList", true));
        // The first 8 bytes are "@" and 1000000 + i, which has 7 digits for every i here.
        ASSERT_EQ(member.GetText("UserName").substr(0, 8), "@" + std::to_string(1000000 + i)) << i;
        // The \n in the raw JSON text is an escape, read back as a real line break, which is what
        // the plain literal passed to G holds.
        ASSERT_EQ(member.GetText("Signature"), G("签名\n第二行")) << i;
    }
    // Index 20000 is one past the last element.
    EXPECT_EQ(answer.GetText("MemberList[20000].NickName"), "");
}

} // namespace

namespace {

// What the session start reads of a contact answer, as lines: the keys of MemberList, then each
// element's four members as text and as JSON text.
std::vector<std::string> ContactReadings(const JsonDocument& document)
{
    std::vector<std::string> readings;
    TextArray names;
    document.GetKeys(names, "MemberList");
    // The key count comes first, so a selection that keeps too many or too few elements fails on
    // the first line.
    readings.push_back("keys " + std::to_string(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        readings.push_back("key " + names[i]);
        for (const char* name : {"UserName", "NickName", "HeadImgUrl", "Alias"}) {
            const GbkText path = "MemberList[" + std::to_string(i) + "]." + name;
            // Each reading names its path and both text forms, so comparing line lists shows which
            // path differs.
            readings.push_back(path + " = " + document.GetText(path) + " / " +
                               document.GetText(path, true));
        }
    }
    return readings;
}

// GetElementTexts gives, element by element, what GetText gives for each path.
void ExpectElementTextsReadAsPaths(const JsonDocument& document)
{
    // "X.y" and "[0]" are paths rather than plain names, to check that GetElementTexts reads them
    // as GetText reads the joined path.
    const TextArray names{"UserName", "NickName", "HeadImgUrl", "Alias", "X.y", "[0]"};
    TextArray keys;
    document.GetKeys(keys, "MemberList");
    // One row per key of MemberList, each with one text per name, in the order of names.
    const std::vector<TextArray> texts = document.GetElementTexts("MemberList", names);
    ASSERT_EQ(texts.size(), keys.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(texts[i].size(), names.size());
        for (std::size_t n = 0; n < names.size(); ++n) {
            const GbkText path = "MemberList[" + std::to_string(i) + "]." + names[n];
            EXPECT_EQ(texts[i][n], document.GetText(path)) << path;
        }
    }
}

} // namespace

// A parse that keeps only the selection, from the system's text or from the service's UTF-8,
// reads the selected paths as the whole tree reads them, and refuses what the whole parse
// refuses. Element by element, the selected names read as their paths do.
TEST(JsonDocumentParse, ASelectionReadsItsPathsAsTheWholeTreeDoes)
{
    // The selection keeps MemberList and, in its elements, these four names.
    const JsonSelection selection{"MemberList", {"UserName", "NickName", "HeadImgUrl", "Alias"}};
    // 1200 levels of nested arrays, placed below in members the selection does not keep.
    const std::string deep = std::string(1200, '[') + std::string(1200, ']');
    struct Case
    {
        const char* name;
        std::string text;
    };
    // The cases vary where MemberList sits and what it holds, repeat names, put broken or too-deep
    // text inside and outside the kept part, and use texts whose bytes change on a trip through
    // GB18030; each is checked against the full parse, not against fixed results.
    const Case cases[] = {
        {"answer",
         R"({"BaseResponse":{"Ret":0},"MemberCount":2,"MemberList":[)"
         R"({"X":[1],"UserName":"@a","NickName":"张三😀","HeadImgUrl":"/h","Alias":"z","Uin":0},)"
         R"({"UserName":"@b","NickName":"","HeadImgUrl":"","Alias":""}],"Seq":0})"},
        {"member list twice, the last wins",
         R"({"MemberList":[{"Alias":"first"}],"Other":1,"MemberList":[{"Alias":"second"},{}]})"},
        {"names twice in an element", R"({"MemberList":[{"Alias":"a","X":1,"Alias":"b"}]})"},
        {"member list an object", R"({"MemberList":{"1":{"Alias":"x"},"Alias":"y","0":{"NickName":"n","Alias":"z"}}})"},
        {"elements that are not objects",
         R"({"MemberList":[1,"s",[{"Alias":"x"}],null,{"Alias":{"deep":[1,{"a":2}]}}]})"},
        {"members that are not strings",
         R"({"MemberList":[{"Alias":12,"NickName":true,"UserName":null,"HeadImgUrl":{"a":"b"}}]})"},
        {"member list deeper down only", R"({"Other":{"MemberList":[{"Alias":"no"}]}})"},
        {"member list a string", R"({"MemberList":"abc"})"},
        {"names that are paths",
         R"({"MemberList":[{"X":{"y":"deep"},"Alias":1.5},[{"a":1}],{"X":{"y":[7]}},{"0":"z"}]})"},
        {"root an array", R"([{"MemberList":[{"Alias":"x"}]}])"},
        {"broken where nothing is kept", R"({"Other":[1,2,],"MemberList":[{"Alias":"x"}]})"},
        {"broken in a skipped member", R"({"MemberList":[{"Alias":"x","Y":{"a":}}]})"},
        {"too deep where nothing is kept",
         R"({"Other":)" + deep + R"(,"MemberList":[{"Alias":"x"}]})"},
        {"too deep in a skipped member", R"({"MemberList":[{"Alias":"x","Y":)" + deep + "}]}"},
        {"empty", ""},
        // Texts that do not come back whole from GB18030, for the read of the UTF-8 itself.
        {"byte that is no UTF-8", "{\"MemberList\":[{\"NickName\":\"a\xFF\",\"Alias\":\"x\"}]}"},
        {"private-use character", "{\"MemberList\":[{\"Alias\":\"\xEE\x9E\x8D\xEE\x80\x80\"}]}"},
        {"zero byte ends the text", "{\"MemberList\":[{\"Alias\":\"x\"}]}\0{\"a\""s},
        {"zero byte in a string", "{\"MemberList\":[{\"Alias\":\"x\0\"}]}"s},
        {"lone surrogate escapes", R"({"MemberList":[{"Alias":"\uD800x\uDC00"}]})"},
        {"byte order mark", "\xEF\xBB\xBF{\"MemberList\":[{\"Alias\":\"x\"}]}"},
        {"white space only", " \r\n\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDocument whole;
        JsonDocument selected;
        JsonDocument fromUtf8;
        // The full parse is the reference for both the result and every reading.
        const bool parsed = whole.Parse(G(c.text));
        // Parse with a selection takes the converted text; ParseUtf8 reads the UTF-8 bytes
        // themselves.
        EXPECT_EQ(selected.Parse(G(c.text), selection), parsed);
        EXPECT_EQ(fromUtf8.ParseUtf8(c.text, selection), parsed);
        const std::vector<std::string> expected = ContactReadings(whole);
        ExpectElementTextsReadAsPaths(whole);
        // Both selective documents must give the same lines as the full tree, and their element
        // texts must agree with their own path reads.
        for (const JsonDocument* reader : {&selected, &fromUtf8}) {
            ExpectElementTextsReadAsPaths(*reader);
            const std::vector<std::string> read = ContactReadings(*reader);
            // Checking the sizes with ASSERT keeps the loop below from indexing past either list.
            ASSERT_EQ(read.size(), expected.size());
            for (std::size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(read[i], expected[i]) << "line " << i;
            }
        }
    }
}

// What a selection leaves out is never built: of scalars, containers and their contents
// anywhere outside the selected paths nothing reaches the tree.
TEST(JsonDocumentParse, ASelectionKeepsNothingElse)
{
    // Here only two names are kept in each element.
    const JsonSelection selection{"MemberList", {"NickName", "Alias"}};
    const struct
    {
        const char* name;
        std::string text;
        // What ToJson must give: only MemberList and, in its elements, the selected names in their
        // order in the text.
        std::string written;
    } table[] = {
        {"scalars and containers beside the selected member",
         R"({"A":"s","N":null,"T":true,"F":false,"D":1.5,"MemberList":[],"O":{"k":"v","a":[1]},)"
         R"("L":["x",{"Alias":"no"}]})",
         R"({"MemberList":[]})"},
        {"scalars and containers beside the selected names",
         R"({"MemberList":[{"Y":"s","Alias":"x","Z":[1,"t",{"q":"r"}],"N":null,"B":true,)"
         R"("D":5,"O":{"NickName":"no"},"NickName":"n"}]})",
         R"({"MemberList":[{"Alias":"x","NickName":"n"}]})"},
    };
    // In the second row the NickName inside "O" is dropped because only names directly in an
    // element are kept; in the first, "L" goes with its Alias like every other member beside
    // MemberList.
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        JsonDocument selected;
        // Only ParseUtf8 is used here, on the texts as written.
        ASSERT_TRUE(selected.ParseUtf8(row.text, selection));
        EXPECT_EQ(selected.ToJson(), row.written);
    }
}
