#pragma once

#include "platform/inet/network_settings.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace chenglan {

// Variables of the program's settings (CHENGLAN_CA_FILE, CHENGLAN_CONNECT_TO, the time-outs, ...)
// given to one test without writing the process's environment, which other threads may read.
// The network layers go by them from the first Set on; their previous settings come back when
// this goes. Give them before the test's requests start.
class ScopedNetworkSettings
{
public:
    ScopedNetworkSettings();
    ~ScopedNetworkSettings();
    ScopedNetworkSettings(const ScopedNetworkSettings&) = delete;
    ScopedNetworkSettings& operator=(const ScopedNetworkSettings&) = delete;

    void Set(const std::string& name, const std::string& value);
    void Set(const std::vector<std::pair<std::string, std::string>>& variables);

    // A variable as the program would read it: the value given here, else the environment's.
    const char* Lookup(const char* name) const;
    VariableLookup Lookup() const;

private:
    void Apply();

    std::shared_ptr<const NetworkSettings> m_saved;
    std::map<std::string, std::string> m_variables;
};

// One CHENGLAN_CONNECT_TO entry: requests for host:urlPort go to 127.0.0.1:localPort.
std::string ConnectToLocal(const std::string& host, int urlPort, int localPort);

// Points the network layers at local servers: trusts caFile besides the system's
// authorities (CHENGLAN_CA_FILE) and sets the comma-joined connectTo entries (CHENGLAN_CONNECT_TO).
void UseLocalServers(ScopedNetworkSettings& settings, const std::string& caFile,
                     const std::vector<std::string>& connectTo);

} // namespace chenglan
