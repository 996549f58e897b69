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

// One CHENGLAN_CONNECT_TO entry: requests for host:urlPort go to 127.0.0.1:localPort.
std::string ConnectToLocal(const std::string& host, int urlPort, int localPort);

// Points the network layers at local servers: trusts caFile besides the system's
// authorities (CHENGLAN_CA_FILE) and sets the comma-joined connectTo entries (CHENGLAN_CONNECT_TO).
void UseLocalServers(ScopedEnvironment& environment, const std::string& caFile,
                     const std::vector<std::string>& connectTo);

} // namespace chenglan
