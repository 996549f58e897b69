/*
 * Builds Settings from its declared defaults and overrides four strings from a variable lookup;
 * the process environment is one such lookup, and tests may pass another.
 */
#include "robot/core/settings.h"

#include <cstdlib>

namespace chenglan {

namespace {

using Lookup = std::function<const char*(const char* name)>;

void ReadVariable(const Lookup& lookup, const char* name, std::string& value)
{
    const char* text = lookup(name);
    // An unset or empty variable keeps the default, so setting a variable to empty cannot clear
    // it.
    if (text != nullptr && *text != '\0') {
        value = text;
    }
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
    return settings;
}

} // namespace chenglan
