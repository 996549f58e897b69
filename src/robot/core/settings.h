#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace chenglan {

// The robot's own pauses and limits; not settings of a deployment, so not read from the
// environment (tests shorten them).
struct RobotTimings
{
    // The pause after a request that got no answer: the first, doubled up to the ceiling.
    std::chrono::milliseconds retryFirst{500};
    std::chrono::milliseconds retryCeiling{16000};
    // The long poll takes the session as lost after this long without a synccheck answer
    // that carries a retcode: the service has surely dropped it by then.
    std::chrono::milliseconds sessionSilenceLimit{std::chrono::minutes(5)};
};

// What a deployment may change, read once from the environment at start. The network layers
// read their own (CHENGLAN_CA_FILE, CHENGLAN_CONNECT_TO: platform/inet/network_settings.h).
struct Settings
{
    std::string loginHost = "login.wx.qq.com";  // CHENGLAN_LOGIN_HOST
    std::string qrHost = "login.weixin.qq.com"; // CHENGLAN_QR_HOST
    std::string appId = "wx782c26e4c19acffb";   // CHENGLAN_APPID
    std::string pushPrefix = "webpush.";        // CHENGLAN_PUSH_PREFIX
    RobotTimings timings;
};

// The defaults, each replaced by its variable when that is set and not empty. The lookup gives
// a variable's value, or null when it is not set.
Settings ReadSettings(const std::function<const char*(const char* name)>& lookup);
Settings ReadSettingsFromEnvironment();

} // namespace chenglan
