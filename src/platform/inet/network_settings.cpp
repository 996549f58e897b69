/*
 * Parses the CHENGLAN_* variables into NetworkSettings through a lookup function, so tests can
 * feed their own values. It also passes the settings to and from the process-wide libcurl share,
 * which holds the copy that requests read.
 */
#include "platform/inet/network_settings.h"

#include "platform/inet/curl_share.h"

#include <cstdlib>

namespace chenglan {
namespace {

std::string Variable(const VariableLookup& lookup, const char* name)
{
    const char* value = lookup(name);
    return value ? std::string(value) : std::string();
}

long Milliseconds(const VariableLookup& lookup, const char* name)
{
    std::string text = Variable(lookup, name);
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Only a whole positive decimal counts: "1500" gives 1500, while "", "15ms", "0" or "-5" give
    // 0, which means not set.
    return (!text.empty() && end && *end == '\0' && value > 0) ? value : 0;
}

} // namespace

NetworkSettings ReadNetworkSettings(const VariableLookup& lookup)
{
    NetworkSettings settings;
    settings.CaFile = Variable(lookup, "CHENGLAN_CA_FILE");
    std::string connectTo = Variable(lookup, "CHENGLAN_CONNECT_TO");
    std::size_t start = 0;
    // Splits on commas and drops empty pieces, so "a:1:b:2,,c:3:d:4," yields two entries; the
    // trailing comma ends the loop on an empty piece.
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
    settings.ConnectTimeoutMs = Milliseconds(lookup, "CHENGLAN_CONNECT_TIMEOUT_MS");
    settings.ReceiveTimeoutMs = Milliseconds(lookup, "CHENGLAN_RECEIVE_TIMEOUT_MS");
    return settings;
}

NetworkSettings ReadNetworkSettings()
{
    // A variable that getenv reports as unset becomes an empty string in Variable.
    return ReadNetworkSettings([](const char* name) -> const char* { return std::getenv(name); });
}

std::shared_ptr<const NetworkSettings> CurrentNetworkSettings()
{
    return CurlShare::System().Settings();
}

void UseNetworkSettings(NetworkSettings settings)
{
    CurlShare::System().UseSettings(std::move(settings));
}

} // namespace chenglan
