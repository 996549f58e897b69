#pragma once

#include <string>
#include <vector>

namespace chenglan {

// Settings of the network layers, read from the environment when a request starts:
//   CHENGLAN_CA_FILE             an extra CA certificate file trusted besides the system's
//   CHENGLAN_CONNECT_TO          libcurl CONNECT_TO entries host:port:addr:port, comma-separated
//   CHENGLAN_CONNECT_TIMEOUT_MS  replaces the layers' default connect time-out (internal, for
//   tests) CHENGLAN_RECEIVE_TIMEOUT_MS  replaces the layers' default time without progress
//   (internal, for tests)
struct NetworkSettings
{
    std::string CaFile;
    std::vector<std::string> ConnectTo;
    long ConnectTimeoutMs = 0; // 0: not set
    long ReceiveTimeoutMs = 0; // 0: not set
};

NetworkSettings ReadNetworkSettings();

} // namespace chenglan
