#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chenglan {

// Reads one JSON value (RFC 8259, white space around it allowed) from UTF-8 text, as data.
// A name repeated within an object keeps its first place and takes its last value; every
// number becomes a double. Nothing when the text is not JSON. Never throws.
std::optional<nlohmann::ordered_json> ReadJsonText(std::string_view utf8);

// The part of a text that a reader needs: of a top-level object the member `member` alone and,
// in each object that stands in that member's array, the names `elementMembers` alone.
struct JsonSelection
{
    std::string member;
    std::vector<std::string> elementMembers;
};

// As above, but the tree holds only the selection: reads of the selected paths give what they
// give on the whole tree, and the text must be JSON all the same. Everything else is scanned
// without being built, which saves most of the time and memory of a large answer.
std::optional<nlohmann::ordered_json> ReadJsonText(std::string_view utf8,
                                                   const JsonSelection& selection);

} // namespace chenglan
