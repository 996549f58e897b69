#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chenglan {

// One step of a member path: a member name, or an element index written "[digits]".
struct JsonPathStep
{
    bool isIndex = false;
    std::string name;        // the member name; for an index, its digits without leading zeros
    std::uint64_t index = 0; // saturates for indices too large to name any element
};

// How a key is joined to the root.
enum class JsonPathRule
{
    Dotted,  // root "." key: the key begins with a name; the empty key names nothing
    Bracket, // as Dotted, but a key that begins with "[" follows the root directly
    Root,    // the empty key is the root itself, any other key as Dotted
};

// The steps of a UTF-8 key, or nothing when the key does not have the form of a path.
std::optional<std::vector<JsonPathStep>> ParseJsonPath(std::string_view key, JsonPathRule rule);

} // namespace chenglan
