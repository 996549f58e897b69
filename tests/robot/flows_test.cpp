#include "robot_fixture.h"

#include <QPushButton>
#include <vector>

namespace chenglan::testing {
namespace {

// Each press reaches the flow that the robot was given, once, and no other flow.
TEST_F(RobotFixture, ButtonsRunTheFlowsTheRobotWasGiven)
{
    struct Case
    {
        const char* name;
        const char* loginCaption; // the login button's caption before the press
        gui::Unit button;
        int startQrLogin;
        int logoutBranch;
        int sendButtonClicked;
    };
    const std::vector<Case> table = {
        {"登陆: the login window's worker runs the login", "登陆", controls::kLoginButton, 1, 0, 0},
        {"注销: the logout branch", "注销", controls::kLoginButton, 0, 1, 0},
        {"发送: the send flow", "登陆", controls::kSendButton, 0, 0, 1},
        {"发送 during a session: the send flow", "注销", controls::kSendButton, 0, 0, 1},
        {"清空: no flow", "注销", controls::kClearButton, 0, 0, 0},
        {"自动回复接口: no flow", "注销", controls::kAutoReplyButton, 0, 0, 0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        SetUp();
        Gui().SetCaption(controls::kLoginButton, Gbk(c.loginCaption));
        auto* button = Control<QPushButton>(c.button);
        ASSERT_NE(button, nullptr);
        button->click();
        // The login flow runs on a worker: once joined, it has run.
        robot().Workers().StopAllAndJoin();
        EXPECT_EQ(Calls().startQrLogin, c.startQrLogin);
        EXPECT_EQ(Calls().logoutBranch, c.logoutBranch);
        EXPECT_EQ(Calls().sendButtonClicked, c.sendButtonClicked);
    }
}

} // namespace
} // namespace chenglan::testing
