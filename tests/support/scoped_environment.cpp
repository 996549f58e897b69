/*
 * Saves each variable's value from before its first change, keeping an absent variable as nullopt.
 * The destructor restores them in reverse order: it sets a variable again if it had a value and
 * unsets it if not.
 */
#include "tests/support/scoped_environment.h"

#include <algorithm>
#include <cstdlib>

namespace chenglan {

ScopedEnvironment::~ScopedEnvironment()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second) {
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        } else {
            ::unsetenv(it->first.c_str());
        }
    }
}

void ScopedEnvironment::Remember(const std::string& name)
{
    bool known = std::any_of(m_saved.begin(), m_saved.end(),
                             [&](const auto& item) { return item.first == name; });
    // Only the first change of a name is saved, so two Sets followed by the restore give back the
    // value from before the first Set.
    if (!known) {
        const char* value = std::getenv(name.c_str());
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value)
{
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name)
{
    Remember(name);
    ::unsetenv(name.c_str());
}

} // namespace chenglan
