// The login and the session start when the network answers in the service's place (an answer
// cut half way, a gateway's error page): each request is asked again until the service
// answers, and the session starts as it would have.
#include "e2e_fixture.h"
#include "robot/core/session_state.h"

#include <string>

using namespace chenglan;
using namespace chenglan::testing;
using namespace std::chrono_literals;

namespace {

constexpr const char* kUnreachable = "无法连接服务器，正在重试……";

sim::Scenario ThreeMembers()
{
    sim::Scenario scenario;
    scenario.members = {{"@a1", "张三😀", "zhangsan", "/head/a1"},
                        {"@a2", "李四", "", ""}, // no row
                        {"@@g3", "群聊", "", "/head/g3"}};
    scenario.sync_key_values = {650000001, 650000002, 650000003, 1700000000};
    return scenario;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

class SessionStartTest : public EndToEndTest
{
protected:
    // The session that the service opened last has started in full: every later request carries
    // its keys and cookies, the sync key and the names came from webwxinit, the rows from
    // webwxgetcontact, and no second login began (jslogin asked for as often as given).
    void ExpectTheSessionStarted(std::size_t jsLogins = 1)
    {
        ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }));
        ASSERT_TRUE(Service().WaitForRequest(Endpoint::SyncCheck));
        const sim::SessionKeys keys = Service().CurrentSession();
        ASSERT_TRUE(keys.live);

        const sim::RecordedRequest init = Service().Requests(Endpoint::WebInit).back();
        EXPECT_EQ(init.Query("pass_ticket"), keys.pass_ticket);
        EXPECT_NE(init.body.find(R"({"Uin":")" + keys.uin + R"(","Sid":")" + keys.sid +
                                 R"(","Skey":")" + keys.skey + R"(")"),
                  std::string::npos)
            << init.body;
        const sim::RecordedRequest contacts = Service().Requests(Endpoint::GetContact).back();
        EXPECT_EQ(contacts.Query("pass_ticket"), keys.pass_ticket);
        EXPECT_EQ(contacts.Query("skey"), keys.skey);
        const sim::RecordedRequest check = Service().Requests(Endpoint::SyncCheck).front();
        EXPECT_EQ(check.Query("sid"), keys.sid);
        EXPECT_EQ(check.Query("skey"), keys.skey);
        EXPECT_EQ(check.Query("uin"), keys.uin);
        EXPECT_EQ(check.Query("synckey"), "1_650000001|2_650000002|3_650000003|1000_1700000000");

        // The jar holds the cookies of the login page that came whole, once each.
        const std::string jar = Utf8(robot().Session().Get(&SessionFields::Cookies));
        EXPECT_NE(jar.find("wxsid=" + keys.sid), std::string::npos) << jar;
        EXPECT_NE(jar.find("webwx_data_ticket=" + keys.data_ticket), std::string::npos) << jar;
        EXPECT_EQ(Count(jar, "wxsid="), 1u) << jar;
        for (const sim::RecordedRequest& request : {init, contacts, check}) {
            EXPECT_NE(request.Header("Cookie").find("wxsid=" + keys.sid), std::string::npos)
                << sim::EndpointName(request.endpoint) << ": " << request.Header("Cookie");
        }

        EXPECT_EQ(robot().Session().Get(&SessionFields::OwnUserName), Gbk(keys.own_user_name));
        EXPECT_TRUE(WaitFor([&] {
            return Caption(controls::kMainStatusLabel) == keys.own_nick_name + "  登陆成功！";
        })) << Caption(controls::kMainStatusLabel);
        ASSERT_TRUE(WaitFor([this] { return RowCount() == 2; })) << RowCount();
        EXPECT_EQ(Cell(0, controls::kColumnNickName), "张三😀");
        EXPECT_EQ(Cell(1, controls::kColumnNumber), "3");
        EXPECT_EQ(Cell(1, controls::kColumnUserName), "@@g3");

        EXPECT_EQ(Service().RequestCount(Endpoint::JsLogin), jsLogins);
        EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
        EXPECT_FALSE(LoginWindowVisible());
        EXPECT_TRUE(Service().Problems().empty());
    }
};

TEST_F(SessionStartTest, WhatTheNetworkAnswersInTheServicesPlaceIsAskedForAgain)
{
    // Each request of the login and the session start, answered once by the network: the
    // answer cut half way (status line, headers and half the body, then a reset), or a
    // gateway's error page (502, a little HTML) that the service never saw.
    const Endpoint endpoints[] = {Endpoint::JsLogin,   Endpoint::QrCode,  Endpoint::LoginPoll,
                                  Endpoint::LoginPage, Endpoint::WebInit, Endpoint::GetContact};
    const sim::Fault faults[] = {sim::Fault::CutMidBody, sim::Fault::BadGateway};
    Timings().retryFirst = 100ms;
    for (const sim::Fault fault : faults) {
        for (const Endpoint endpoint : endpoints) {
            Start(ThreeMembers());
            Service().InjectFault(endpoint, fault);
            SCOPED_TRACE(std::string(sim::EndpointName(endpoint)) + " answered once so");
            Click(controls::kLoginButton);
            ExpectTheSessionStarted(endpoint == Endpoint::JsLogin ? 2 : 1);

            // Asked again for the same thing: the first answer went out as the fault made it.
            const std::vector<sim::RecordedRequest> asked = Service().Requests(endpoint);
            ASSERT_GE(asked.size(), 2u);
            SCOPED_TRACE(asked[0].fault);
            EXPECT_FALSE(asked[0].fault.empty());
            EXPECT_FALSE(asked[0].answer.empty());
            EXPECT_EQ(asked[1].fault, "");
            EXPECT_EQ(asked[1].target.substr(0, asked[1].target.find('?')),
                      asked[0].target.substr(0, asked[0].target.find('?')));
            EXPECT_EQ(asked[1].Query("uuid"), asked[0].Query("uuid"));
            if (endpoint != Endpoint::LoginPoll) {
                EXPECT_EQ(asked.size(), 2u);
            }
            EndProgram();
        }
    }
}

TEST_F(SessionStartTest, WhileNoWholeAnswerComesTheWindowInViewSaysSo)
{
    // The login page is read while the login window is shown; the session start's requests
    // come once it has been hidden, and the main window speaks for them as for the long poll.
    struct Row
    {
        Endpoint endpoint;
        gui::Unit label;
        const char* labelAfter; // what the label shows again once the answer came
    };
    const Row table[] = {
        {Endpoint::LoginPage, controls::kLoginStatusLabel, "扫描成功！"},
        {Endpoint::WebInit, controls::kMainStatusLabel, nullptr},
        {Endpoint::GetContact, controls::kMainStatusLabel, nullptr},
    };
    Timings().retryFirst = 50ms;
    Timings().retryCeiling = 200ms;
    for (const Row& row : table) {
        SCOPED_TRACE(sim::EndpointName(row.endpoint));
        Start(ThreeMembers());
        Service().InjectFault(row.endpoint, sim::Fault::CutMidBody, 1000);
        Click(controls::kLoginButton);
        ASSERT_TRUE(Service().WaitForRequest(row.endpoint, 3));
        EXPECT_TRUE(WaitFor([&] { return Caption(row.label) == kUnreachable; }));
        EXPECT_EQ(Caption(controls::kLoginButton), "登陆");

        Service().ClearFaults(row.endpoint);
        ExpectTheSessionStarted();
        if (row.labelAfter != nullptr) {
            EXPECT_EQ(Caption(row.label), row.labelAfter);
        }
        EXPECT_NE(Caption(controls::kLoginStatusLabel), kUnreachable);
        EndProgram();
    }
}

TEST_F(SessionStartTest, AConfirmationThatNamesNoHostThatCouldAnswerGoesOnAtOnce)
{
    // No page, webwxinit or contact list can be asked for without a host that a host name can
    // be: none of them goes out or is asked again, and the session starts at once with empty
    // keys, as after failed requests.
    struct Row
    {
        const char* name;
        bool withoutRedirect;
        const char* redirectHost;
        const char* webHost; // as the session keeps it
    };
    const Row table[] = {
        {"no redirect address", true, "", ""},
        {"a host with user-info", false, "user@wx.test", "user@wx.test"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        sim::Scenario scenario;
        scenario.confirm_without_redirect = row.withoutRedirect;
        scenario.redirect_host = row.redirectHost;
        // Without a web host the long poll's host is the prefix alone: keep it on loopback.
        Start(scenario, {{"CHENGLAN_PUSH_PREFIX", "push.nowhere.test"}});
        SendHostTo("push.nowhere.test", Service().HttpsPort());
        Click(controls::kLoginButton);
        ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }));
        EXPECT_EQ(Service().RequestCount(Endpoint::LoginPage), 0u);
        EXPECT_EQ(Service().RequestCount(Endpoint::WebInit), 0u);
        EXPECT_EQ(Service().RequestCount(Endpoint::GetContact), 0u);
        EXPECT_EQ(robot().Session().Get(&SessionFields::WebHost), row.webHost);
        EXPECT_EQ(robot().Session().Get(&SessionFields::Sid), "");
        EXPECT_EQ(RowCount(), 0);
        EXPECT_FALSE(LoginWindowVisible());
        EndProgram();
    }
}
