/*
 * Builds the Settings from environment variables: each one that is set and not empty replaces its
 * field's default, and CHENGLAN_CONNECT_TO is split into its comma-separated items.
 */
#include "robot/settings.h"

#include <cstdlib>

namespace chenglan {

namespace {

// An unset or empty variable leaves value untouched, so the default stays.
void ReadVariable(const char* name, std::string& value)
{
    const char* text = std::getenv(name);
    if (text != nullptr && *text != '\0') {
        value = text;
    }
}

// Empty items are dropped. For example, "a,,b," gives {"a", "b"}, and an empty text gives no item.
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
    Settings settings;
    ReadVariable("CHENGLAN_LOGIN_HOST", settings.loginHost);
    ReadVariable("CHENGLAN_QR_HOST", settings.qrHost);
    ReadVariable("CHENGLAN_APPID", settings.appId);
    ReadVariable("CHENGLAN_PUSH_PREFIX", settings.pushPrefix);
    ReadVariable("CHENGLAN_CA_FILE", settings.caFile);
    std::string connectTo;
    ReadVariable("CHENGLAN_CONNECT_TO", connectTo);
    settings.connectTo = SplitAtCommas(connectTo);
    return settings;
}

} // namespace chenglan
