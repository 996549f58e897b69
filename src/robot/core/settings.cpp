#include "robot/core/settings.h"

#include <cstdlib>

namespace chenglan {

namespace {

using Lookup = std::function<const char*(const char* name)>;

void ReadVariable(const Lookup& lookup, const char* name, std::string& value)
{
    const char* text = lookup(name);
    if (text != nullptr && *text != '\0') {
        value = text;
    }
}

std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            items.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return items;
}

} // namespace

Settings ReadSettingsFromEnvironment()
{
    return ReadSettings([](const char* name) -> const char* { return std::getenv(name); });
}

Settings ReadSettings(const Lookup& lookup)
{
    Settings settings;
    ReadVariable(lookup, "CHENGLAN_LOGIN_HOST", settings.loginHost);
    ReadVariable(lookup, "CHENGLAN_QR_HOST", settings.qrHost);
    ReadVariable(lookup, "CHENGLAN_APPID", settings.appId);
    ReadVariable(lookup, "CHENGLAN_PUSH_PREFIX", settings.pushPrefix);
    ReadVariable(lookup, "CHENGLAN_CA_FILE", settings.caFile);
    std::string connectTo;
    ReadVariable(lookup, "CHENGLAN_CONNECT_TO", connectTo);
    settings.connectTo = SplitAtCommas(connectTo);
    return settings;
}

} // namespace chenglan
