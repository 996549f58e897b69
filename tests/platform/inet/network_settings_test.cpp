#include "platform/inet/network_settings.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace chenglan {
namespace {

// The extra CA file and the connection overrides, given through a lookup: the process's
// environment is never written while workers of other tests may read it.
TEST(NetworkSettings, CaFileAndConnectToComeFromTheirVariables)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> variables;
        std::string caFile;
        std::vector<std::string> connectTo;
    };
    const Case cases[] = {
        {"none set", {}, "", {}},
        {"empty values: none", {{"CHENGLAN_CA_FILE", ""}, {"CHENGLAN_CONNECT_TO", ""}}, "", {}},
        {"each set, empty entries left out",
         {{"CHENGLAN_CA_FILE", "/tmp/ca.pem"},
          {"CHENGLAN_CONNECT_TO", "wx.test:443:127.0.0.1:8443,,login.test:443:127.0.0.1:9443,"}},
         "/tmp/ca.pem",
         {"wx.test:443:127.0.0.1:8443", "login.test:443:127.0.0.1:9443"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkSettings read = ReadNetworkSettings([&](const char* name) -> const char* {
            auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(read.CaFile, c.caFile);
        EXPECT_EQ(read.ConnectTo, c.connectTo);
    }
}

} // namespace
} // namespace chenglan
