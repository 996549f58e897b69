#include "e2e_fixture.h"
#include "robot/session_state.h"

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

TEST_F(EndToEndTest, LogoutEndsTheSessionAndOffersANewCode)
{
    sim::Scenario scenario;
    scenario.poll_hold = 30s; // the old long poll is held when the logout comes
    // Only the test confirms, so the login after the logout stays at its QR code.
    scenario.polls_before_scan = std::nullopt;
    scenario.polls_before_confirm = std::nullopt;
    Start(scenario);
    LogInByHand();
    ASSERT_TRUE(WaitFor([this] { return RowCount() > 0; }));
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));
    std::size_t jslogins = Service().RequestCount(Endpoint::JsLogin);
    GbkText jar = robot().Session().Get(&SessionFields::Cookies);

    Click(controls::kLoginButton);
    EXPECT_EQ(RowCount(), 0); // at once, before either request

    ASSERT_TRUE(Service().WaitForRequest(Endpoint::StartPage));
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "登陆"; }));
    EXPECT_EQ(Caption(controls::kMainStatusLabel), "登陆失败！请重新扫描二维码登陆，");
    EXPECT_EQ(Caption(controls::kLoginStatusLabel).empty(), false);
    EXPECT_TRUE(LoginWindowVisible());

    auto logout = Service().Requests(Endpoint::Logout);
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(logout[0].method, "POST");
    EXPECT_EQ(logout[0].Header("Cookie"), jar);
    sim::SessionKeys keys = Service().CurrentSession();
    EXPECT_EQ(logout[0].body, "sid=" + keys.sid + "&uin=" + keys.uin);
    auto startPage = Service().Requests(Endpoint::StartPage);
    ASSERT_EQ(startPage.size(), 1u);
    EXPECT_FALSE(startPage[0].tls);
    EXPECT_EQ(startPage[0].target, "/?&lang=zh_CN");
    EXPECT_EQ(startPage[0].Header("Cookie").find("wxsid"), std::string::npos);

    // One new login worker; the old long poll was ended, not left to fail later.
    ASSERT_TRUE(Service().WaitForRequest(Endpoint::JsLogin, jslogins + 1));
    QTest::qWait(300);
    EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), jslogins + 1);
    EXPECT_TRUE(WaitFor([this] { return robot().Workers().RunningCount() == 1; }));
}
