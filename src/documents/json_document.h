#pragma once

#include "documents/json_path.h"
#include "documents/json_reader.h"
#include "text/gbk_text.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace chenglan {

// Kinds of value as GetValueType reports them and CreateNew takes them.
enum class JsonValueType : int
{
    Null = 0, // also a path that names nothing
    Number = 2,
    Object = 4, // also true and false
    Array = 5,
    String = 6,
};

// One JSON value reached by member paths ("BaseRequest.Uin", "MemberList[3].NickName",
// "[0]"). Builds the service's request bodies and reads its answers. Texts in and out are
// GbkText; the value is kept in Unicode. Reading never copies more than the value read, so
// answers of many megabytes can be read member by member. No operation throws or reports an
// error: a failure gives the empty result and a write that cannot be done changes nothing.
// A document belongs to one thread.
class JsonDocument
{
public:
    JsonDocument() { Construct(); }

    // Root name "da", then Init: the document holds an empty object.
    void Construct();
    // Releases the value; every operation then gives its empty result until Init.
    void Destroy();
    JsonDocument Copy() const;
    bool Init();
    bool Parse(const GbkText& text);
    // A parse that keeps only the selection (see JsonSelection): reads of the selected paths
    // give what they give after Parse.
    bool Parse(const GbkText& text, const JsonSelection& selection);
    // The selected parse of the service's UTF-8: reads as Parse(Utf8ToGbk(utf8), selection).
    bool ParseUtf8(std::string_view utf8, const JsonSelection& selection);
    GbkText ToJson() const;
    void Clear();

    void SetMember(const GbkText& key, const GbkText& value, bool json = false);
    void SetJson(const GbkText& key, const GbkText& json);
    void SetNumber(const GbkText& key, double number);
    double GetNumber(const GbkText& key) const;
    GbkText GetJson(const GbkText& key) const;
    GbkText GetText(const GbkText& key, bool json = false) const;
    JsonDocument GetObject(const GbkText& key) const;
    int Count(const GbkText& key = {}) const;
    void Push(const GbkText& value, const GbkText& key = {}, bool json = false);
    JsonDocument GetElementObject(int index, const GbkText& key = {}) const;
    GbkText GetElementText(int index, const GbkText& key = {}, bool json = false) const;
    void SetElement(int index, const GbkText& value, bool json = false);
    void RemoveElement(int index);
    void CreateNew(int type);
    bool SetRoot(const GbkText& value, bool json = false);
    bool Exists(const GbkText& key) const;
    void GetKeys(TextArray& keys, const GbkText& key = {}) const;
    // For each element i of the value at key (as many as GetKeys names) the texts that GetText
    // gives for the paths key + "[i]." + name, one per name; each path is read only once.
    std::vector<TextArray> GetElementTexts(const GbkText& key, const TextArray& names) const;
    JsonValueType GetValueType(const GbkText& key = {}) const;

    const GbkText& RootName() const { return m_rootName; }
    // False for a document that holds nothing at all (an empty Parse, a copy of nothing).
    bool HoldsValue() const { return m_ready && m_root.has_value(); }

private:
    using Json = nlohmann::ordered_json;
    using Steps = std::vector<JsonPathStep>;

    bool ParseSelected(const GbkText& text, const JsonSelection* selection);
    bool ParseUnicode(std::string_view utf8, const JsonSelection* selection);
    const Json* Find(const GbkText& key, JsonPathRule rule) const;
    const Json* FindElement(int index, const GbkText& key) const;
    const Json* Walk(const Steps& steps, std::size_t count) const;
    Json* WalkForWrite(const Steps& steps, std::size_t count);
    // The place that the last step names under its parent, made when the rules allow.
    Json* PlaceFor(const Steps& steps);
    void Assign(const GbkText& key, Json value);
    // The value of a text given "as a string" or "as JSON"; nothing when it is not JSON.
    std::optional<Json> ValueOf(const GbkText& value, bool json) const;
    JsonDocument Holding(const Json* value) const;

    bool m_ready = false;
    std::optional<Json> m_root; // empty: the document holds nothing
    GbkText m_rootName;
};

} // namespace chenglan
