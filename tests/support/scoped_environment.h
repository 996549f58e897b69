#pragma once

#include <optional>
#include <string>
#include <vector>

namespace chenglan {

// Sets environment variables for one test and puts the previous values back when it goes.
// Set them before any request or server thread of the test starts.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);

private:
    void Remember(const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace chenglan
