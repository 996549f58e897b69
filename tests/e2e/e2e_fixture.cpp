#include "e2e_fixture.h"

#include "platform/inet/cookie_store.h"
#include "robot/core/settings.h"
#include "text/encoding.h"

namespace chenglan::testing {

GbkText Gbk(const std::string& utf8)
{
    return Utf8ToGbk(utf8);
}

std::string Utf8(const GbkText& text)
{
    return GbkToUtf8(text);
}

void EndToEndTest::Start(sim::Scenario scenario,
                         const std::vector<std::pair<std::string, std::string>>& variables)
{
    // The cookie store is process-wide, as a program's is: each start begins with an empty one,
    // also between the rows of a table.
    ForgetAllCookies();
    m_service = std::make_unique<sim::SimulatedService>(std::move(scenario));
    // Given to the robot and its network layers directly: the environment stays as it is while
    // workers of the test run.
    m_settings = std::make_unique<ScopedNetworkSettings>();
    m_settings->Set(m_service->RobotSettings());
    m_settings->Set(variables);
    Settings settings = ReadSettings(m_settings->Lookup());
    settings.timings = m_timings;
    m_driver = std::make_unique<RobotDriver>("e2e_tests", std::move(settings), messageClock);
    ASSERT_TRUE(m_driver->LoadMainWindow());
}

void EndToEndTest::TearDown()
{
    EndProgram();
    m_service.reset();
    m_settings.reset();
    m_timeZone.reset();
}

void EndToEndTest::UseTimeZone(const std::string& zone)
{
    m_timeZone.reset();
    m_timeZone.emplace(zone);
}

void EndToEndTest::EndProgram()
{
    if (m_driver) {
        m_driver->EndProgram();
    }
}

std::chrono::steady_clock::duration EndToEndTest::TimeToEndProgram()
{
    const auto start = std::chrono::steady_clock::now();
    EndProgram();
    return std::chrono::steady_clock::now() - start;
}

void EndToEndTest::SendHostTo(const std::string& host, int port)
{
    // The first entry that names the host is the one used.
    m_settings->Set({{"CHENGLAN_CONNECT_TO", host + ":443:127.0.0.1:" + std::to_string(port) + "," +
                                                 m_service->ConnectTo()}});
}

void EndToEndTest::LogIn()
{
    ASSERT_TRUE(m_driver->LogIn(std::chrono::seconds(15)));
}

void EndToEndTest::LogInByHand()
{
    Click(controls::kLoginButton);
    ASSERT_TRUE(m_service->WaitForRequest(Endpoint::LoginPoll, 1));
    m_service->ConfirmNow();
    ASSERT_TRUE(WaitFor([this] { return m_driver->LoggedIn(); }));
}

} // namespace chenglan::testing
