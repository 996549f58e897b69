#pragma once

#include <string>
#include <vector>

namespace chenglan {

// What a deployment may change, read once from the environment at start.
struct Settings
{
    std::string loginHost = "login.wx.qq.com";  // CHENGLAN_LOGIN_HOST
    std::string qrHost = "login.weixin.qq.com"; // CHENGLAN_QR_HOST
    std::string appId = "wx782c26e4c19acffb";   // CHENGLAN_APPID
    std::string pushPrefix = "webpush.";        // CHENGLAN_PUSH_PREFIX
    std::string caFile;                         // CHENGLAN_CA_FILE, empty: none
    std::vector<std::string> connectTo;         // CHENGLAN_CONNECT_TO, comma-separated
};

// The defaults, each replaced by its variable when that is set and not empty.
Settings ReadSettingsFromEnvironment();

} // namespace chenglan
