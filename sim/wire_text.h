#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace chenglan::sim {

// Text forms the service writes into its answers.

std::string Base64Encode(const std::vector<std::uint8_t>& bytes);

// "Fri, 18-Dec-2026 04:30:00 GMT", the cookie Expires form.
std::string CookieDate(std::chrono::system_clock::time_point time);

std::int64_t UnixSeconds();

} // namespace chenglan::sim
