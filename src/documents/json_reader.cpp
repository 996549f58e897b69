#include "documents/json_reader.h"

#include "documents/json_scanner.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace chenglan {
namespace {

using Json = nlohmann::ordered_json;

// Deeper values would only serve to exhaust the stack of the recursive writers and copies.
constexpr std::size_t kMaxDepth = 1000;
// Objects up to this size are searched for repeated names directly, larger ones by a map.
constexpr std::size_t kDirectSearchLimit = 64;

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The code unit of a "\uXXXX" escape at text[pos], or -1.
long EscapedUnit(std::string_view text, std::size_t pos)
{
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') {
        return -1;
    }
    long unit = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

// A "\u" escape of a lone surrogate is valid JSON but has no character; it reads as "?",
// which is what such a unit turns into on the way out to GbkText anyway.
std::string ReplaceLoneSurrogates(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (!inString) {
            inString = c == '"';
            out += c;
            ++pos;
            continue;
        }
        if (c == '"') {
            inString = false;
        } else if (c == '\\' && pos + 1 < text.size()) {
            const long unit = EscapedUnit(text, pos);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const long low = EscapedUnit(text, pos + 6);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    out.append(text.substr(pos, 12));
                    pos += 12;
                } else {
                    out += '?';
                    pos += 6;
                }
                continue;
            }
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                out += '?';
                pos += 6;
                continue;
            }
            out.append(text.substr(pos, 2)); // keeps an escaped quote from ending the string
            pos += 2;
            continue;
        }
        out += c;
        ++pos;
    }
    return out;
}

// Builds the tree from the scanner's events. Repeated names are found through a map for
// large objects, so that reading stays linear in the size of the text.
class TreeBuilder
{
public:
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;

    explicit TreeBuilder(const JsonSelection* selection) : m_selection(selection) {}

    // A value left out is never built: most of a selected read is left out.
    bool null() { return LeftOut() || Place(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return LeftOut() || Place(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&)
    {
        return LeftOut() || Place(Json(value)) != nullptr;
    }
    bool string(string_t& value) { return LeftOut() || Place(Json(std::move(value))) != nullptr; }
    bool start_object(std::size_t) { return Open(Kind::Object); }
    bool key(string_t& name)
    {
        if (m_skipping > 0) {
            return true;
        }
        const Kept kept = m_stack.back().kept;
        m_skipNext = (kept == Kept::Member && name != m_selection->member) ||
                     (kept == Kept::ElementMembers && !IsElementMember(name));
        // Copied, not taken: the scanner's buffer keeps its room for the next name.
        m_key.assign(name);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Kind::Array); }
    bool end_array() { return Close(); }

    Json& Root() { return m_root; }

private:
    // What an open container keeps of what it holds.
    enum class Kept
    {
        All,
        Member,         // the top-level object: the selected member only
        Elements,       // the selected member's array: its object elements are selected in
        ElementMembers, // such an element: the selected names only
    };

    struct Frame
    {
        Json* value;
        std::unordered_map<std::string, std::size_t> index; // filled once the object is large
        Kept kept = Kept::All;
    };

    bool IsElementMember(const std::string& name) const
    {
        for (const std::string& kept : m_selection->elementMembers) {
            if (kept == name) {
                return true;
            }
        }
        return false;
    }

    enum class Kind
    {
        Object,
        Array,
    };

    // Whether the value that begins now is left out.
    bool LeftOut() { return m_skipping > 0 || std::exchange(m_skipNext, false); }

    // A container left out is still counted in the depth, so a text is refused as the whole
    // tree would refuse it.
    bool Open(Kind kind)
    {
        if (m_stack.size() + m_skipping >= kMaxDepth) {
            return false;
        }
        if (LeftOut()) {
            ++m_skipping;
            return true;
        }
        Json container = kind == Kind::Object ? Json::object() : Json::array();
        const Kept kept = KeptIn(container);
        Json* placed = Place(std::move(container));
        if (placed == nullptr) {
            return false;
        }
        if (kept == Kept::ElementMembers) {
            // Room for the selected names at once, not in steps.
            placed->get_ref<Json::object_t&>().reserve(m_selection->elementMembers.size());
        }
        m_stack.push_back(Frame{placed, {}, kept});
        return true;
    }

    Kept KeptIn(const Json& container) const
    {
        if (m_selection == nullptr) {
            return Kept::All;
        }
        if (m_stack.empty()) {
            return container.is_object() ? Kept::Member : Kept::All;
        }
        const Kept outer = m_stack.back().kept;
        if (outer == Kept::Member && container.is_array()) {
            return Kept::Elements;
        }
        if (outer == Kept::Elements && container.is_object()) {
            return Kept::ElementMembers;
        }
        return Kept::All;
    }

    bool Close()
    {
        if (m_skipping > 0) {
            --m_skipping;
            return true;
        }
        m_stack.pop_back();
        return true;
    }

    Json* Place(Json&& value)
    {
        if (m_stack.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Frame& frame = m_stack.back();
        if (frame.value->is_array()) {
            auto& elements = frame.value->get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        auto& members = frame.value->get_ref<Json::object_t&>();
        if (members.size() < kDirectSearchLimit) {
            for (auto& member : members) {
                if (member.first == m_key) {
                    member.second = std::move(value);
                    return &member.second;
                }
            }
        } else {
            if (frame.index.empty()) {
                std::size_t position = 0;
                for (const auto& member : members) {
                    frame.index.emplace(member.first, position++);
                }
            }
            const auto found = frame.index.find(m_key);
            if (found != frame.index.end()) {
                auto& member = *(members.begin() + static_cast<std::ptrdiff_t>(found->second));
                member.second = std::move(value);
                return &member.second;
            }
            frame.index.emplace(m_key, members.size());
        }
        members.emplace_back(std::move(m_key), std::move(value));
        return &members.back().second;
    }

    const JsonSelection* m_selection = nullptr;
    Json m_root;
    std::vector<Frame> m_stack;
    std::string m_key;
    bool m_skipNext = false;    // the value after the last key is left out
    std::size_t m_skipping = 0; // depth within a container left out
};

std::optional<Json> Read(std::string_view utf8, const JsonSelection* selection)
{
    std::string replaced;
    if (utf8.find("\\u") != std::string_view::npos) {
        replaced = ReplaceLoneSurrogates(utf8);
        utf8 = replaced;
    }
    try {
        TreeBuilder builder(selection);
        if (!JsonScanner(utf8, builder).Scan()) {
            return std::nullopt;
        }
        return std::move(builder.Root());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Json> ReadJsonText(std::string_view utf8)
{
    return Read(utf8, nullptr);
}

std::optional<Json> ReadJsonText(std::string_view utf8, const JsonSelection& selection)
{
    return Read(utf8, &selection);
}

} // namespace chenglan
