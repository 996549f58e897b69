// JsonDocument::Parse of the service's answers, then ToJson and reads by member paths: the JSON
// text that ToJson writes parses back to the same text, and what a path names reads alike
// through every way the robot reads it. The contact list's read of the UTF-8 itself reads as the
// read of the system's text.
#include "documents/json_document.h"
#include "fuzz/fuzz_check.h"
#include "text/encoding.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

using chenglan::GbkText;
using chenglan::JsonDocument;

// The paths that the session start, the long poll, the log and the send read.
constexpr std::array<std::string_view, 14> kSystemPaths{"BaseResponse.Ret",
                                                        "SyncKey",
                                                        "SyncKey.List",
                                                        "User.UserName",
                                                        "User.NickName",
                                                        "MemberList",
                                                        "MemberList[0].UserName",
                                                        "AddMsgList",
                                                        "AddMsgList[0].Content",
                                                        "Count",
                                                        "[0]",
                                                        "[1]",
                                                        "List[0].Key",
                                                        "MemberCount"};

// The JSON text of a value written again after parsing it is the same text.
void CheckWrittenTextReadsBack(const GbkText& written)
{
    if (written.empty()) {
        return;
    }
    JsonDocument again;
    again.Parse(written);
    FUZZ_CHECK(again.ToJson() == written);
}

void CheckPath(const JsonDocument& document, const GbkText& key)
{
    const GbkText json = document.GetText(key, true);
    CheckWrittenTextReadsBack(json);
    // GetObject copies through the same text.
    FUZZ_CHECK(document.GetObject(key).ToJson() == json);
    const GbkText text = document.GetText(key);
    FUZZ_CHECK(json.empty() ? text.empty() : true);
    const int count = document.Count(key);
    FUZZ_CHECK(count >= 0);
    chenglan::TextArray keys;
    document.GetKeys(keys, key);
    FUZZ_CHECK(keys.size() == static_cast<std::size_t>(count));
    for (int i = 0; i < count && i < 8; ++i) {
        const GbkText element = document.GetElementText(i, key, true);
        CheckWrittenTextReadsBack(element);
        FUZZ_CHECK(document.GetElementObject(i, key).ToJson() == element);
    }
    FUZZ_CHECK(document.GetElementText(count, key, true).empty());
    FUZZ_CHECK(document.GetElementText(-1, key, true).empty());
    (void)document.GetValueType(key);
    (void)document.Exists(key);
    (void)document.GetNumber(key);
}

void CheckAnswer(const GbkText& answer)
{
    JsonDocument document;
    const bool parsed = document.Parse(answer);
    const GbkText written = document.ToJson();
    // A root number too large for a double is a value, written as null.
    const bool infiniteRoot =
        written == "null" && document.GetValueType() == chenglan::JsonValueType::Number;
    FUZZ_CHECK(parsed == (!written.empty() && (written != "null" || infiniteRoot)));
    CheckWrittenTextReadsBack(written);

    for (const std::string_view path : kSystemPaths) {
        CheckPath(document, GbkText(path));
    }
    CheckPath(document, "");
    // The root's own members, by the names that GetKeys gives.
    chenglan::TextArray keys;
    document.GetKeys(keys);
    for (std::size_t i = 0; i < keys.size() && i < 8; ++i) {
        CheckPath(document, keys[i]);
    }

    // A request body built around the answer, as the robot nests BaseRequest.
    JsonDocument body;
    body.SetMember("DeviceID", answer);
    body.SetJson("Answer", written);
    CheckWrittenTextReadsBack(body.ToJson());
}

// The contact list's selected read of the service's UTF-8 gives what the same read of the
// system's text gives.
void CheckSelectedReadOfUtf8(std::string_view utf8)
{
    static const chenglan::JsonSelection selection{"MemberList",
                                                   {"UserName", "NickName", "HeadImgUrl", "Alias"}};
    JsonDocument fromUtf8;
    JsonDocument fromText;
    FUZZ_CHECK(fromUtf8.ParseUtf8(utf8, selection) ==
               fromText.Parse(chenglan::Utf8ToGbk(utf8), selection));
    FUZZ_CHECK(fromUtf8.ToJson() == fromText.ToJson());
    // Element by element, the selected names read as their paths do.
    const std::vector<chenglan::TextArray> texts =
        fromUtf8.GetElementTexts("MemberList", selection.elementMembers);
    chenglan::TextArray keys;
    fromUtf8.GetKeys(keys, "MemberList");
    FUZZ_CHECK(texts.size() == keys.size());
    for (std::size_t i = 0; i < texts.size() && i < 8; ++i) {
        FUZZ_CHECK(texts[i].size() == selection.elementMembers.size());
        for (std::size_t n = 0; n < texts[i].size(); ++n) {
            FUZZ_CHECK(texts[i][n] == fromUtf8.GetText("MemberList[" + std::to_string(i) + "]." +
                                                       selection.elementMembers[n]));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view input = chenglan::fuzz::AsText(data, size);
    // As the robot reads the service's answers: UTF-8 turned into the system's text first.
    CheckAnswer(chenglan::Utf8ToGbk(input));
    CheckSelectedReadOfUtf8(input);
    // And the bytes as they come.
    CheckAnswer(GbkText(input));
    return 0;
}
