/*
 * Tests ReadSettings through a lookup backed by a map. A variable replaces its default only when
 * it is set and not empty, and the defaults of a plain Settings are pinned at the end.
 */
#include "robot/core/settings.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace chenglan {
namespace {

// The variables over the defaults, given through a lookup: the process's environment is never
// written while workers of other tests may read it.
TEST(Settings, VariablesReplaceTheDefaultsWhenSetAndNotEmpty)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> variables;
        Settings expected;
    };
    // Holds the defaults with only the three fields the "each set" case replaces; qrHost keeps its
    // default because its variable there is empty.
    Settings changed;
    changed.loginHost = "login.test";
    changed.appId = "wx1";
    changed.pushPrefix = "push.";
    const Case cases[] = {
        {"none set", {}, Settings{}},
        {"empty values keep the defaults",
         {{"CHENGLAN_LOGIN_HOST", ""}, {"CHENGLAN_QR_HOST", ""}, {"CHENGLAN_APPID", ""}},
         Settings{}},
        {"each set",
         {{"CHENGLAN_LOGIN_HOST", "login.test"},
          {"CHENGLAN_QR_HOST", ""},
          {"CHENGLAN_APPID", "wx1"},
          {"CHENGLAN_PUSH_PREFIX", "push."}},
         changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup returns nullptr for an absent name and otherwise the stored value, which
        // lives in the case's map for the whole call.
        Settings read = ReadSettings([&](const char* name) -> const char* {
            auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(read.loginHost, c.expected.loginHost);
        EXPECT_EQ(read.qrHost, c.expected.qrHost);
        EXPECT_EQ(read.appId, c.expected.appId);
        EXPECT_EQ(read.pushPrefix, c.expected.pushPrefix);
    }
    // Pins the defaults that the "none set" and empty-value cases compare against.
    EXPECT_EQ(Settings{}.loginHost, "login.wx.qq.com");
    EXPECT_EQ(Settings{}.qrHost, "login.weixin.qq.com");
    EXPECT_EQ(Settings{}.appId, "wx782c26e4c19acffb");
    EXPECT_EQ(Settings{}.pushPrefix, "webpush.");
}

} // namespace
} // namespace chenglan
