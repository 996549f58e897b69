#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace chenglan {

// The number as ECMAScript's Number-to-String conversion writes it: the shortest digits
// that read back as the same double; "NaN", "Infinity" and "-Infinity" for the others.
std::string EcmaNumberText(double number);

// Appends the compact JSON text of value (UTF-8): no white space, members in their order,
// the escapes that the service's clients expect, numbers in ECMAScript form and NaN or
// infinities as null.
void WriteJsonText(const nlohmann::ordered_json& value, std::string& out);

std::string JsonText(const nlohmann::ordered_json& value);

} // namespace chenglan
