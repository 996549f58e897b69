/*
 * Splits a UTF-8 member path such as "MemberList[03].NickName" into name and index steps:
 * "MemberList", index 3 with digits "3", then "NickName". ParseJsonPath reads the first step
 * according to the rule, then loops over ".name" and "[digits]" steps. The helpers share one
 * position, and a step that fails makes the whole key give nothing.
 */
#include "documents/json_path.h"

#include <limits>

namespace chenglan {
namespace {

// Names are ECMAScript identifiers; every non-ASCII character counts as a letter.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c >= 0x80;
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// A name runs over start characters and digits up to the first other byte, which the caller must
// then read as "." or "[".
bool ReadName(std::string_view key, std::size_t& pos, std::vector<JsonPathStep>& steps)
{
    if (pos >= key.size() || !IsNameStart(static_cast<unsigned char>(key[pos]))) {
        return false;
    }
    const std::size_t start = pos;
    while (pos < key.size()) {
        const auto c = static_cast<unsigned char>(key[pos]);
        if (!IsNameStart(c) && !IsDigit(c)) {
            break;
        }
        ++pos;
    }
    steps.push_back(JsonPathStep{false, std::string(key.substr(start, pos - start)), 0});
    return true;
}

bool ReadIndex(std::string_view key, std::size_t& pos, std::vector<JsonPathStep>& steps)
{
    if (pos >= key.size() || key[pos] != '[') {
        return false;
    }
    std::size_t digits = ++pos;
    while (pos < key.size() && IsDigit(static_cast<unsigned char>(key[pos]))) {
        ++pos;
    }
    // At least one digit and the closing bracket are required: "[]" and "[1" both fail.
    if (pos == digits || pos >= key.size() || key[pos] != ']') {
        return false;
    }
    std::string_view number = key.substr(digits, pos - digits);
    ++pos;
    // Leading zeros go, but one digit stays: "007" keeps "7" and "000" keeps "0".
    while (number.size() > 1 && number.front() == '0') {
        number.remove_prefix(1);
    }
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : number) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    steps.push_back(JsonPathStep{true, std::string(number), value});
    return true;
}

} // namespace

std::optional<std::vector<JsonPathStep>> ParseJsonPath(std::string_view key, JsonPathRule rule)
{
    std::vector<JsonPathStep> steps;
    if (key.empty()) {
        if (rule == JsonPathRule::Root) {
            return steps;
        }
        return std::nullopt;
    }
    std::size_t pos = 0;
    // Only Bracket lets a key open with an index. Under Dotted or Root, "[0]" is no path.
    const bool first = rule == JsonPathRule::Bracket && key.front() == '['
                           ? ReadIndex(key, pos, steps)
                           : ReadName(key, pos, steps);
    if (!first) {
        return std::nullopt;
    }
    while (pos < key.size()) {
        bool ok = false;
        // After the first step, a dot must lead to a name and anything else must be an index, so
        // "a.[0]" and a trailing "." fail.
        if (key[pos] == '.') {
            ++pos;
            ok = ReadName(key, pos, steps);
        } else {
            ok = ReadIndex(key, pos, steps);
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    return steps;
}

} // namespace chenglan
