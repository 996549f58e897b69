#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace chenglan {

// Settings of the network layers, read from the environment once, at the first request:
//   CHENGLAN_CA_FILE             an extra CA certificate file trusted besides the system's
//   CHENGLAN_CONNECT_TO          libcurl CONNECT_TO entries host:port:addr:port, comma-separated
//   CHENGLAN_CONNECT_TIMEOUT_MS  replaces the layers' default connect time-out (internal, for
//                                tests)
//   CHENGLAN_RECEIVE_TIMEOUT_MS  replaces the layers' default time without progress (internal,
//                                for tests)
struct NetworkSettings
{
    std::string CaFile;
    std::vector<std::string> ConnectTo;
    long ConnectTimeoutMs = 0; // 0: not set
    long ReceiveTimeoutMs = 0; // 0: not set
};

// Gives a variable's value, or null when it is not set.
using VariableLookup = std::function<const char*(const char* name)>;

NetworkSettings ReadNetworkSettings(const VariableLookup& lookup);
NetworkSettings ReadNetworkSettings(); // from the environment

// The settings that requests go by: the environment's, read at the first request of the process
// and kept, so a request never reads the environment while another thread may be writing it.
std::shared_ptr<const NetworkSettings> CurrentNetworkSettings();

// For a program that sets them itself (the tests): requests that start afterwards go by these;
// requests under way keep theirs.
void UseNetworkSettings(NetworkSettings settings);

} // namespace chenglan
