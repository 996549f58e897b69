/*
 * Tests reading scenario files. It reads the demo file at the path the build passes in
 * CHENGLAN_DEMO_SCENARIO, and it calls ParseScenario on inline JSON with "." as the base
 * directory. Keys fill the Scenario and ServiceHosts fields, and hosts left out keep their
 * ServiceHosts defaults. The test expects a std::runtime_error for bad JSON, for poll_hold without
 * _ms, for a text value where milliseconds go, and for a message with text in place of content.
 */
#include "sim/scenario_file.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace chenglan::sim {
namespace {

TEST(SimScenarioFile, DemoScenarioReads)
{
    ScenarioFile file = ReadScenarioFile(CHENGLAN_DEMO_SCENARIO);
    // poll_hold holds milliseconds (poll_hold_ms 250 reads back as a count of 250), so the demo
    // holds longer than one second.
    EXPECT_GT(file.scenario.poll_hold.count(), 1000);
    EXPECT_FALSE(file.scenario.chatter.empty());
    EXPECT_EQ(file.hosts.web, "wx.test");
}

TEST(SimScenarioFile, ValuesAndErrors)
{
    // null leaves polls_before_scan empty, and each send_results entry becomes a member → ret pair
    // in send_ret_by_member.
    ScenarioFile file = ParseScenario(R"({"poll_hold_ms": 250, "polls_before_scan": null,
        "messages": [{"cycle": 2, "content": "早"}], "send_results": [{"member": 1, "ret": 1205}],
        "hosts": {"web": "web.test", "push": "push.web.test"}})",
                                      ".");
    EXPECT_EQ(file.scenario.poll_hold.count(), 250);
    EXPECT_FALSE(file.scenario.polls_before_scan.has_value());
    ASSERT_EQ(file.scenario.messages.size(), 1u);
    EXPECT_EQ(file.scenario.messages[0].content, "早");
    EXPECT_EQ(file.scenario.send_ret_by_member.at(1), 1205);
    EXPECT_EQ(file.hosts.push, "push.web.test");
    // login is not given, so it keeps the default host.
    EXPECT_EQ(file.hosts.login, ServiceHosts{}.login);

    for (const char* wrong : {"{", R"({"poll_hold": 3})", R"({"poll_hold_ms": "long"})",
                              R"({"messages": [{"text": "x"}]})"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(ParseScenario(wrong, "."), std::runtime_error);
    }
}

} // namespace
} // namespace chenglan::sim
