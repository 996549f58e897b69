/*
 * Implements JsonDocument, a JSON value held as nlohmann ordered_json, whose members keep
 * insertion order, and addressed by GbkText path keys. Each key is converted to UTF-8 and parsed
 * into steps under the Dotted, Bracket or Root rule. Reads walk the steps from the root through
 * Find and Walk. Writes go through PlaceFor, which can create a missing last member or lengthen an
 * array. Values come in through ValueOf, either read as JSON or taken as a plain string, and leave
 * as GbkText through TextOf. Init sets m_ready, which Clear, Push, CreateNew and SetRoot check
 * before writing.
 */
#include "documents/json_document.h"

#include "documents/document_text.h"
#include "documents/json_reader.h"
#include "documents/json_text_form.h"
#include "text/encoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace chenglan {
namespace {

using Json = nlohmann::ordered_json;

// An index write may lengthen an array up to this many elements; a larger index would
// only exhaust memory.
constexpr std::uint64_t kMaxElements = std::uint64_t{1} << 24;

// A key that does not parse under the rule gives nullopt, and every caller then finds nothing or
// changes nothing.
std::optional<std::vector<JsonPathStep>> StepsOf(const GbkText& key, JsonPathRule rule)
{
    return ParseJsonPath(Utf8FromGbkText(key), rule);
}

JsonPathStep IndexStep(std::uint64_t index)
{
    // An index step keeps its decimal text as its name too: 3 gives name "3" and index 3.
    return JsonPathStep{true, std::to_string(index), index};
}

// An object is looked up by the step's name even for an index step, so an index finds a member
// named by its digits. An array needs an index step within bounds. A scalar parent gives null.
const Json* Child(const Json& parent, const JsonPathStep& step)
{
    if (parent.is_object()) {
        const auto& members = parent.get_ref<const Json::object_t&>();
        const auto found = members.find(step.name);
        return found == members.end() ? nullptr : &found->second;
    }
    if (parent.is_array() && step.isIndex) {
        const auto& elements = parent.get_ref<const Json::array_t&>();
        return step.index < elements.size() ? &elements[step.index] : nullptr;
    }
    return nullptr;
}

// The value that the first count steps lead to from value; null where a step finds nothing.
const Json* Descend(const Json* value, const std::vector<JsonPathStep>& steps, std::size_t count)
{
    // Stops at the first step that finds nothing and returns null.
    for (std::size_t i = 0; i < count && value != nullptr; ++i) {
        value = Child(*value, steps[i]);
    }
    return value;
}

bool IsJsonWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

GbkText JsonTextOf(const Json* value)
{
    return value == nullptr ? GbkText() : GbkTextFromUtf8(JsonText(*value));
}

// A string gives its characters, a number its ECMAScript form, true and false those words,
// an object or an array its JSON text; null gives the empty text.
GbkText PlainTextOf(const Json* value)
{
    if (value == nullptr || value->is_null()) {
        return {};
    }
    if (value->is_string()) {
        return GbkTextFromUtf8(value->get_ref<const std::string&>());
    }
    if (value->is_number()) {
        return EcmaNumberText(value->get<double>());
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? "true" : "false";
    }
    return JsonTextOf(value);
}

GbkText TextOf(const Json* value, bool json)
{
    return json ? JsonTextOf(value) : PlainTextOf(value);
}

} // namespace

// Sets the root name before Init, which makes the root an empty object and the document ready.
void JsonDocument::Construct()
{
    m_rootName = "da";
    Init();
}

// After Destroy the m_ready-checked writes do nothing until Init or a Parse runs again.
void JsonDocument::Destroy()
{
    m_ready = false;
    m_root.reset();
    m_rootName.clear();
}

JsonDocument JsonDocument::Copy() const
{
    return *this;
}

bool JsonDocument::Init()
{
    m_ready = true;
    m_root = Json::object();
    return true;
}

bool JsonDocument::Parse(const GbkText& text)
{
    return ParseSelected(text, nullptr);
}

bool JsonDocument::Parse(const GbkText& text, const JsonSelection& selection)
{
    return ParseSelected(text, &selection);
}

// Cuts at the first zero byte. The UTF-8 is parsed directly only when SurvivesGbkRoundTrip allows
// it; otherwise it goes through Utf8ToGbk and back, so the document sees the same characters as
// text that arrived as GbkText.
bool JsonDocument::ParseUtf8(std::string_view utf8, const JsonSelection& selection)
{
    utf8 = utf8.substr(0, utf8.find('\0'));
    // Most answers come back unchanged from the trip, which costs more than reading them.
    if (SurvivesGbkRoundTrip(utf8)) {
        return ParseUnicode(utf8, &selection);
    }
    return Parse(Utf8ToGbk(utf8), selection);
}

bool JsonDocument::ParseSelected(const GbkText& text, const JsonSelection* selection)
{
    return ParseUnicode(Utf8FromGbkText(text), selection);
}

// Init first resets the root to an object, and the root is then set to null so a failed read
// leaves null. Text made only of JSON white space, the empty text included, leaves no root. A text
// whose value is null also returns false.
bool JsonDocument::ParseUnicode(std::string_view utf8, const JsonSelection* selection)
{
    if (!Init()) {
        return false;
    }
    m_root = Json(nullptr);
    if (std::all_of(utf8.begin(), utf8.end(), IsJsonWhiteSpace)) {
        m_root.reset();
        return false;
    }
    // With a selection, ReadJsonText reads only the selected parts; nullopt from either form keeps
    // the null root.
    if (auto value = selection ? ReadJsonText(utf8, *selection) : ReadJsonText(utf8)) {
        m_root = std::move(*value);
    }
    return !m_root->is_null();
}

GbkText JsonDocument::ToJson() const
{
    return HoldsValue() ? JsonTextOf(&*m_root) : GbkText();
}

void JsonDocument::Clear()
{
    if (m_ready) {
        m_root = Json::object();
    }
}

void JsonDocument::SetMember(const GbkText& key, const GbkText& value, bool json)
{
    // In JSON mode the empty text sets an empty object. Otherwise the value is parsed or taken as
    // a string, and an unreadable JSON value changes nothing.
    if (json && value.empty()) {
        Assign(key, Json::object());
    } else if (auto parsed = ValueOf(value, json)) {
        Assign(key, std::move(*parsed));
    }
}

void JsonDocument::SetJson(const GbkText& key, const GbkText& json)
{
    if (!json.empty()) {
        if (auto parsed = ValueOf(json, true)) {
            Assign(key, std::move(*parsed));
        }
        return;
    }
    // The empty text takes the member away; an array element becomes a gap, written null.
    const auto steps = StepsOf(key, JsonPathRule::Dotted);
    if (!steps) {
        return;
    }
    Json* parent = WalkForWrite(*steps, steps->size() - 1);
    if (parent == nullptr) {
        return;
    }
    const JsonPathStep& last = steps->back();
    // Erasing from the ordered object keeps the other members in order. On an array, a non-index
    // step or an out-of-range index changes nothing.
    if (parent->is_object()) {
        parent->get_ref<Json::object_t&>().erase(last.name);
    } else if (parent->is_array() && last.isIndex && last.index < parent->size()) {
        (*parent)[last.index] = nullptr;
    }
}

void JsonDocument::SetNumber(const GbkText& key, double number)
{
    // JSON text has no form for infinities or NaN, so they are not stored.
    if (!std::isfinite(number)) {
        return;
    }
    // 13 significant digits, as "%.13g" writes them, without the locale's decimal mark.
    char buffer[32];
    // Rounds by printing and reading back: 0.30000000000000004 prints as "0.3" at 13 digits and is
    // stored as 0.3.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 13);
    double rounded = 0;
    std::from_chars(buffer, written.ptr, rounded);
    Assign(key, Json(rounded));
}

// A string, true or false read as a number gives 0, 1 for true.
double JsonDocument::GetNumber(const GbkText& key) const
{
    const Json* value = Find(key, JsonPathRule::Dotted);
    if (value == nullptr) {
        return 0;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1 : 0;
    }
    return 0;
}

GbkText JsonDocument::GetJson(const GbkText& key) const
{
    return JsonTextOf(Find(key, JsonPathRule::Dotted));
}

// GetText and GetObject read with the Bracket rule; GetNumber, GetJson and Exists use Dotted.
GbkText JsonDocument::GetText(const GbkText& key, bool json) const
{
    return TextOf(Find(key, JsonPathRule::Bracket), json);
}

JsonDocument JsonDocument::GetObject(const GbkText& key) const
{
    return Holding(Find(key, JsonPathRule::Bracket));
}

int JsonDocument::Count(const GbkText& key) const
{
    // Member count of an object or element count of an array; a scalar, null or missing value
    // counts 0.
    const Json* value = Find(key, JsonPathRule::Root);
    if (value == nullptr || !(value->is_object() || value->is_array())) {
        return 0;
    }
    return static_cast<int>(value->size());
}

void JsonDocument::Push(const GbkText& value, const GbkText& key, bool json)
{
    if (!m_ready) {
        return;
    }
    std::optional<Json> item;
    // In JSON mode an empty value still turns the target into an array but adds nothing to it.
    if (!json || !value.empty()) {
        item = ValueOf(value, json);
        if (!item) {
            return;
        }
    }
    const auto steps = StepsOf(key, JsonPathRule::Root);
    if (!steps) {
        return;
    }
    Json* place = nullptr;
    // An empty Root-rule path names the root itself, which is created when the document holds
    // none.
    if (steps->empty()) {
        if (!m_root) {
            m_root.emplace();
        }
        place = &*m_root;
    } else {
        // PlaceFor creates a missing last member, so pushing to a new key starts a new array
        // there.
        place = PlaceFor(*steps);
    }
    if (place == nullptr) {
        return;
    }
    // Whatever else the target held is discarded: pushing 5 onto a member holding "x" leaves [5].
    if (!place->is_array()) {
        *place = Json::array();
    }
    if (item) {
        place->push_back(std::move(*item));
    }
}

JsonDocument JsonDocument::GetElementObject(int index, const GbkText& key) const
{
    return Holding(FindElement(index, key));
}

GbkText JsonDocument::GetElementText(int index, const GbkText& key, bool json) const
{
    return TextOf(FindElement(index, key), json);
}

void JsonDocument::SetElement(int index, const GbkText& value, bool json)
{
    if (index < 0 || (json && value.empty())) {
        return;
    }
    auto parsed = ValueOf(value, json);
    if (!parsed) {
        return;
    }
    // The write goes to the root. An object root gets a member named by the digits, and an array
    // root is lengthened with nulls up to the index.
    Json* place = PlaceFor({IndexStep(static_cast<std::uint64_t>(index))});
    if (place != nullptr) {
        *place = std::move(*parsed);
    }
}

void JsonDocument::RemoveElement(int index)
{
    if (!HoldsValue() || !m_root->is_array()) {
        return;
    }
    auto& elements = m_root->get_ref<Json::array_t&>();
    const auto size = static_cast<long long>(elements.size());
    long long position = index;
    // Negative indexes count from the end: -1 in three elements removes index 2, and -5 clamps to
    // 0 and removes the first. An index of size or more removes nothing.
    if (position < 0) {
        position = std::max(0LL, position + size);
    }
    if (position < size) {
        elements.erase(elements.begin() + position);
    }
}

void JsonDocument::CreateNew(int type)
{
    if (!m_ready) {
        return;
    }
    // Null gives an object just as Object does, Array gives an array, and any other value keeps
    // the root.
    switch (static_cast<JsonValueType>(type)) {
    case JsonValueType::Null:
    case JsonValueType::Object:
        m_root = Json::object();
        break;
    case JsonValueType::Array:
        m_root = Json::array();
        break;
    default:
        break;
    }
}

// True when the root took the value.
bool JsonDocument::SetRoot(const GbkText& value, bool json)
{
    if (!m_ready || (json && value.empty())) {
        return false;
    }
    auto parsed = ValueOf(value, json);
    if (!parsed) {
        return false;
    }
    m_root = std::move(*parsed);
    return true;
}

bool JsonDocument::Exists(const GbkText& key) const
{
    const Json* value = Find(key, JsonPathRule::Dotted);
    // A member that exists with the value null counts as absent.
    return value != nullptr && !value->is_null();
}

void JsonDocument::GetKeys(TextArray& keys, const GbkText& key) const
{
    keys.clear();
    const Json* value = Find(key, JsonPathRule::Root);
    if (value == nullptr) {
        return;
    }
    // Object members are listed in stored order and array positions as "0", "1" and so on; a
    // scalar or missing value leaves keys empty.
    if (value->is_object()) {
        const auto& members = value->get_ref<const Json::object_t&>();
        keys.reserve(members.size());
        for (const auto& member : members) {
            keys.push_back(GbkTextFromUtf8(member.first));
        }
    } else if (value->is_array()) {
        keys.reserve(value->size());
        for (std::size_t i = 0; i < value->size(); ++i) {
            keys.push_back(std::to_string(i));
        }
    }
}

// One row per element and one text per name, each name read with the Dotted rule from that
// element; a name that does not parse gives an empty text in its column.
std::vector<TextArray> JsonDocument::GetElementTexts(const GbkText& key,
                                                     const TextArray& names) const
{
    std::vector<TextArray> texts;
    const Json* container = Find(key, JsonPathRule::Root);
    if (container == nullptr || !(container->is_object() || container->is_array())) {
        return texts;
    }
    std::vector<std::optional<Steps>> namePaths;
    namePaths.reserve(names.size());
    for (const GbkText& name : names) {
        namePaths.push_back(StepsOf(name, JsonPathRule::Dotted));
    }
    texts.reserve(container->size());
    for (std::size_t i = 0; i < container->size(); ++i) {
        // On an object container the index step looks up members named "0", "1" and so on, so
        // other members give empty rows.
        const Json* element = Child(*container, IndexStep(i));
        TextArray& row = texts.emplace_back();
        row.reserve(names.size());
        for (const std::optional<Steps>& path : namePaths) {
            row.push_back(PlainTextOf(path ? Descend(element, *path, path->size()) : nullptr));
        }
    }
    return texts;
}

JsonValueType JsonDocument::GetValueType(const GbkText& key) const
{
    const Json* value = Find(key, JsonPathRule::Root);
    if (value == nullptr || value->is_null()) {
        return JsonValueType::Null;
    }
    if (value->is_string()) {
        return JsonValueType::String;
    }
    if (value->is_number()) {
        return JsonValueType::Number;
    }
    if (value->is_array()) {
        return JsonValueType::Array;
    }
    return JsonValueType::Object;
}

const JsonDocument::Json* JsonDocument::Find(const GbkText& key, JsonPathRule rule) const
{
    const auto steps = StepsOf(key, rule);
    return steps ? Walk(*steps, steps->size()) : nullptr;
}

const JsonDocument::Json* JsonDocument::FindElement(int index, const GbkText& key) const
{
    if (index < 0) {
        return nullptr;
    }
    auto steps = StepsOf(key, JsonPathRule::Root);
    if (!steps) {
        return nullptr;
    }
    // The index becomes the last step after the key's Root-rule steps, so element 2 under key k is
    // read as k, then 2.
    steps->push_back(IndexStep(static_cast<std::uint64_t>(index)));
    return Walk(*steps, steps->size());
}

const JsonDocument::Json* JsonDocument::Walk(const Steps& steps, std::size_t count) const
{
    return Descend(HoldsValue() ? &*m_root : nullptr, steps, count);
}

JsonDocument::Json* JsonDocument::WalkForWrite(const Steps& steps, std::size_t count)
{
    return const_cast<Json*>(std::as_const(*this).Walk(steps, count));
}

// Only the last step can create anything; the steps before it must already exist. Empty steps give
// null. An array index at or beyond kMaxElements (16,777,216) gives null instead of lengthening
// the array.
JsonDocument::Json* JsonDocument::PlaceFor(const Steps& steps)
{
    if (steps.empty()) {
        return nullptr;
    }
    Json* parent = WalkForWrite(steps, steps.size() - 1);
    if (parent == nullptr) {
        return nullptr;
    }
    const JsonPathStep& last = steps.back();
    if (parent->is_object()) {
        auto& members = parent->get_ref<Json::object_t&>();
        const auto found = members.find(last.name);
        if (found != members.end()) {
            return &found->second;
        }
        // emplace_back puts a new member after the existing ones.
        members.emplace_back(last.name, Json());
        return &members.back().second;
    }
    if (parent->is_array() && last.isIndex) {
        auto& elements = parent->get_ref<Json::array_t&>();
        if (last.index >= elements.size()) {
            if (last.index >= kMaxElements) {
                return nullptr;
            }
            // The elements added in between are null.
            elements.resize(last.index + 1);
        }
        return &elements[last.index];
    }
    return nullptr;
}

void JsonDocument::Assign(const GbkText& key, Json value)
{
    const auto steps = StepsOf(key, JsonPathRule::Dotted);
    if (!steps) {
        return;
    }
    if (Json* place = PlaceFor(*steps)) {
        *place = std::move(value);
    }
}

std::optional<JsonDocument::Json> JsonDocument::ValueOf(const GbkText& value, bool json) const
{
    if (!json) {
        return Json(Utf8FromGbkText(value));
    }
    return ReadJsonText(Utf8FromGbkText(value));
}

// The found value is copied into a new document with this one's root name; a missing value gives a
// document with no root.
JsonDocument JsonDocument::Holding(const Json* value) const
{
    JsonDocument document;
    document.m_rootName = m_rootName;
    if (value != nullptr) {
        document.m_root = *value;
    } else {
        document.m_root.reset();
    }
    return document;
}

} // namespace chenglan
