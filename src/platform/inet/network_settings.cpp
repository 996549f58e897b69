#include "platform/inet/network_settings.h"

#include <cstdlib>

namespace chenglan {
namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

long Milliseconds(const char* name)
{
    std::string text = Environment(name);
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    return (!text.empty() && end && *end == '\0' && value > 0) ? value : 0;
}

} // namespace

NetworkSettings ReadNetworkSettings()
{
    NetworkSettings settings;
    settings.CaFile = Environment("CHENGLAN_CA_FILE");
    std::string connectTo = Environment("CHENGLAN_CONNECT_TO");
    std::size_t start = 0;
    while (start <= connectTo.size() && !connectTo.empty()) {
        std::size_t comma = connectTo.find(',', start);
        std::string entry =
            connectTo.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!entry.empty()) {
            settings.ConnectTo.push_back(entry);
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    settings.ConnectTimeoutMs = Milliseconds("CHENGLAN_CONNECT_TIMEOUT_MS");
    settings.ReceiveTimeoutMs = Milliseconds("CHENGLAN_RECEIVE_TIMEOUT_MS");
    return settings;
}

} // namespace chenglan
