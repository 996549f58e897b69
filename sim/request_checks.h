#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chenglan::sim {

// What the service looks at in a request, as pure functions; each check appends a readable
// problem text for every deviation it finds.

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// The query of a request target split at "&" and the first "=", in order, values not decoded;
// empty pieces are skipped.
QueryItems ParseQuery(std::string_view target);
std::string QueryValue(const QueryItems& items, std::string_view key);

// name=value pairs of a Cookie header; the first of a name wins.
std::map<std::string, std::string> ParseCookies(std::string_view header);

// form pairs "a=1&b=2", values not decoded.
QueryItems ParseForm(std::string_view body);

bool IsDigits(std::string_view text, std::size_t count);
// "e" followed by 15 decimal digits.
bool IsDeviceId(std::string_view text);
bool IsValidUtf8(std::string_view text);

// The keys of the query must be exactly these, in this order.
void CheckQueryKeys(const QueryItems& items, const std::vector<std::string>& expected,
                    std::vector<std::string>& problems);
// The value of key must be count decimal digits.
void CheckDigits(const QueryItems& items, std::string_view key, std::size_t count,
                 std::vector<std::string>& problems);
// The value of key must equal expected.
void CheckValue(const QueryItems& items, std::string_view key, std::string_view expected,
                std::vector<std::string>& problems);

// The BaseRequest member of a body: an object of Uin, Sid, Skey and DeviceID in this order,
// each a JSON string, DeviceID "e" and 15 digits. Returns the four values as strings ("" for
// a missing or non-string member).
struct BaseRequestValues
{
    std::string uin, sid, skey, device_id;
};
BaseRequestValues CheckBaseRequest(const nlohmann::ordered_json& body,
                                   std::vector<std::string>& problems);

// The members of a JSON object must be exactly these, in this order.
void CheckMembers(const nlohmann::ordered_json& object, std::string_view what,
                  const std::vector<std::string>& expected, std::vector<std::string>& problems);

// Key_Val pairs of a SyncKey object joined by "|".
std::string SyncKeyText(const nlohmann::ordered_json& sync_key);

} // namespace chenglan::sim
