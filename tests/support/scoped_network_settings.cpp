/*
 * Keeps test variables in a map, and after each Set rebuilds the network layers' settings from a
 * lookup that prefers the map and falls back to the process environment. The rebuilt settings are
 * then installed. The settings current at construction come back in the destructor, and the
 * environment itself is never written.
 */
#include "tests/support/scoped_network_settings.h"

#include <cstdlib>

namespace chenglan {

ScopedNetworkSettings::ScopedNetworkSettings() : m_saved(CurrentNetworkSettings()) {}

ScopedNetworkSettings::~ScopedNetworkSettings()
{
    UseNetworkSettings(*m_saved);
}

void ScopedNetworkSettings::Set(const std::string& name, const std::string& value)
{
    m_variables[name] = value;
    Apply();
}

void ScopedNetworkSettings::Set(const std::vector<std::pair<std::string, std::string>>& variables)
{
    for (const auto& [name, value] : variables) {
        m_variables[name] = value;
    }
    Apply();
}

const char* ScopedNetworkSettings::Lookup(const char* name) const
{
    auto found = m_variables.find(name);
    return found != m_variables.end() ? found->second.c_str() : std::getenv(name);
}

VariableLookup ScopedNetworkSettings::Lookup() const
{
    // The lambda captures this, so the lookup must not outlive this object.
    return [this](const char* name) { return Lookup(name); };
}

void ScopedNetworkSettings::Apply()
{
    UseNetworkSettings(ReadNetworkSettings(Lookup()));
}

std::string ConnectToLocal(const std::string& host, int urlPort, int localPort)
{
    return host + ":" + std::to_string(urlPort) + ":127.0.0.1:" + std::to_string(localPort);
}

void UseLocalServers(ScopedNetworkSettings& settings, const std::string& caFile,
                     const std::vector<std::string>& connectTo)
{
    std::string joined;
    for (const std::string& entry : connectTo) {
        joined += (joined.empty() ? "" : ",") + entry;
    }
    // Both variables are given in one Set, so the settings are rebuilt once with both in place.
    settings.Set({{"CHENGLAN_CA_FILE", caFile}, {"CHENGLAN_CONNECT_TO", joined}});
}

} // namespace chenglan
