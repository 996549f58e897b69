/*
 * Parses and checks requests to the simulated service. Query strings, form bodies and cookie
 * headers are split without percent-decoding. Keys, values and JSON members are then compared
 * against an exact expected list and order. Deviations are never thrown; they are appended as
 * readable texts to the caller's problems vector. CheckBaseRequest also returns the four
 * BaseRequest values it read. SyncKeyText renders a SyncKey list as one comparable string.
 */
#include "sim/request_checks.h"

#include <algorithm>

namespace chenglan::sim {

namespace {

// Items are joined with a comma and no space; an empty list gives "".
std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const auto& item : items) {
        text += (text.empty() ? "" : ",") + item;
    }
    return text;
}

// Each piece is split at its first '=' only, and a piece with no '=' gets an empty value. So
// "a=1&&b&x=y=z" gives (a,1), (b,""), (x,"y=z"). Duplicates are kept in order. start becomes end +
// 1, so the loop ends after the last piece.
QueryItems SplitPairs(std::string_view text)
{
    QueryItems items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            std::size_t equals = piece.find('=');
            if (equals == std::string_view::npos) {
                items.emplace_back(std::string(piece), std::string());
            } else {
                items.emplace_back(std::string(piece.substr(0, equals)),
                                   std::string(piece.substr(equals + 1)));
            }
        }
        start = end + 1;
    }
    return items;
}

} // namespace

QueryItems ParseQuery(std::string_view target)
{
    // Everything after the first '?' counts as the query; a target without '?' gives no items.
    std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) {
        return {};
    }
    return SplitPairs(target.substr(mark + 1));
}

QueryItems ParseForm(std::string_view body)
{
    return SplitPairs(body);
}

// The first item with the name wins. A missing key gives "", just like a key present with an empty
// value.
std::string QueryValue(const QueryItems& items, std::string_view key)
{
    for (const auto& [name, value] : items) {
        if (name == key) {
            return value;
        }
    }
    return {};
}

// Only spaces are trimmed around each piece. Pieces with no '=' or with an empty name are dropped.
// emplace keeps the first value of a repeated name, so "a=1; b=2; a=3" gives a=1 and b=2.
std::map<std::string, std::string> ParseCookies(std::string_view header)
{
    std::map<std::string, std::string> cookies;
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find(';', start);
        if (end == std::string_view::npos) {
            end = header.size();
        }
        std::string_view piece = header.substr(start, end - start);
        while (!piece.empty() && piece.front() == ' ') {
            piece.remove_prefix(1);
        }
        while (!piece.empty() && piece.back() == ' ') {
            piece.remove_suffix(1);
        }
        std::size_t equals = piece.find('=');
        if (equals != std::string_view::npos && equals > 0) {
            cookies.emplace(std::string(piece.substr(0, equals)),
                            std::string(piece.substr(equals + 1)));
        }
        start = end + 1;
    }
    return cookies;
}

// The length must match exactly and only ASCII '0' to '9' count; with count 0, only "" passes.
bool IsDigits(std::string_view text, std::size_t count)
{
    return text.size() == count &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Sixteen characters in all, e.g. "e123456789012345".
bool IsDeviceId(std::string_view text)
{
    return !text.empty() && text.front() == 'e' && IsDigits(text.substr(1), 15);
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte's top bits: 110xxxxx gives 2, 1110xxxx
        // gives 3, 11110xxx gives 4. A stray continuation byte or 0xF8 and above gives 0, which
        // fails.
        std::size_t length = byte < 0x80           ? 1
                             : (byte >> 5) == 0x6  ? 2
                             : (byte >> 4) == 0xE  ? 3
                             : (byte >> 3) == 0x1E ? 4
                                                   : 0;
        // Leads 0xC0 and 0xC1 would only encode overlong ASCII, and leads above 0xF4 go past
        // U+10FFFF. For "é" (C3 A9) the lead gives length 2, C3 >= C2 passes, and A9 & C0 == 80
        // passes.
        if (length == 0 || i + length > text.size() || (length == 2 && byte < 0xC2) ||
            (length == 4 && byte > 0xF4)) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// The key lists are compared whole, so an extra, missing, duplicated or reordered key gives one
// problem that shows both lists.
void CheckQueryKeys(const QueryItems& items, const std::vector<std::string>& expected,
                    std::vector<std::string>& problems)
{
    std::vector<std::string> keys;
    for (const auto& item : items) {
        keys.push_back(item.first);
    }
    if (keys != expected) {
        problems.push_back("query keys are [" + Joined(keys) + "], expected [" + Joined(expected) +
                           "]");
    }
}

void CheckDigits(const QueryItems& items, std::string_view key, std::size_t count,
                 std::vector<std::string>& problems)
{
    // A missing key yields "", which fails unless count is 0.
    std::string value = QueryValue(items, key);
    if (!IsDigits(value, count)) {
        problems.push_back("query " + std::string(key) + "=" + value + " is not " +
                           std::to_string(count) + " digits");
    }
}

void CheckValue(const QueryItems& items, std::string_view key, std::string_view expected,
                std::vector<std::string>& problems)
{
    std::string value = QueryValue(items, key);
    if (value != expected) {
        problems.push_back("query " + std::string(key) + "=" + value + ", expected " +
                           std::string(expected));
    }
}

// ordered_json keeps members in their parsed order, so the comparison checks the order as well as
// the names.
void CheckMembers(const nlohmann::ordered_json& object, std::string_view what,
                  const std::vector<std::string>& expected, std::vector<std::string>& problems)
{
    if (!object.is_object()) {
        problems.push_back(std::string(what) + " is not a JSON object");
        return;
    }
    std::vector<std::string> names;
    for (const auto& item : object.items()) {
        names.push_back(item.key());
    }
    if (names != expected) {
        problems.push_back(std::string(what) + " has the members [" + Joined(names) +
                           "], expected [" + Joined(expected) + "]");
    }
}

// A wrong member list is reported, yet the values present are still read. An absent member yields
// "" with no extra problem, since CheckMembers already named it. A non-string member is reported,
// but a number keeps its JSON text, so a numeric Uin 2187654321 still yields "2187654321". A
// missing DeviceID also fails the IsDeviceId check.
BaseRequestValues CheckBaseRequest(const nlohmann::ordered_json& body,
                                   std::vector<std::string>& problems)
{
    BaseRequestValues values;
    if (!body.is_object() || !body.contains("BaseRequest")) {
        problems.push_back("the body has no BaseRequest");
        return values;
    }
    const auto& base = body["BaseRequest"];
    CheckMembers(base, "BaseRequest", {"Uin", "Sid", "Skey", "DeviceID"}, problems);
    if (!base.is_object()) {
        return values;
    }
    auto text = [&](const char* name) -> std::string {
        if (!base.contains(name)) {
            return {};
        }
        const auto& member = base[name];
        if (!member.is_string()) {
            problems.push_back(std::string("BaseRequest.") + name +
                               " is not a JSON string: " + member.dump());
            return member.is_number() ? member.dump() : std::string();
        }
        return member.get<std::string>();
    };
    values.uin = text("Uin");
    values.sid = text("Sid");
    values.skey = text("Skey");
    values.device_id = text("DeviceID");
    if (!IsDeviceId(values.device_id)) {
        problems.push_back("BaseRequest.DeviceID " + values.device_id +
                           " is not \"e\" and 15 digits");
    }
    return values;
}

// Key and Val are rendered with dump and joined by '_', and pairs are joined by '|'. So
// [{"Key":1,"Val":5},{"Key":2,"Val":7}] gives "1_5|2_7". A missing Key or Val shows as null, and a
// string keeps its quotes. Anything without a List array gives "".
std::string SyncKeyText(const nlohmann::ordered_json& sync_key)
{
    std::string text;
    if (!sync_key.is_object() || !sync_key.contains("List") || !sync_key["List"].is_array()) {
        return text;
    }
    for (const auto& pair : sync_key["List"]) {
        if (!text.empty()) {
            text += '|';
        }
        text += pair.value("Key", nlohmann::ordered_json()).dump() + "_" +
                pair.value("Val", nlohmann::ordered_json()).dump();
    }
    return text;
}

} // namespace chenglan::sim
