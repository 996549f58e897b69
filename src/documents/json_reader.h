#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace chenglan {

// Reads one JSON value (RFC 8259, white space around it allowed) from UTF-8 text, as data.
// A name repeated within an object keeps its first place and takes its last value; every
// number becomes a double. Nothing when the text is not JSON. Never throws.
std::optional<nlohmann::ordered_json> ReadJsonText(std::string_view utf8);

} // namespace chenglan
