#include "e2e_fixture.h"

#include "platform/inet/cookie_store.h"
#include "robot/core/settings.h"
#include "robot/network_flows.h"
#include "text/encoding.h"

#include <QApplication>
#include <QPushButton>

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
    static int argc = 1;
    static char name[] = "e2e_tests";
    static char* argv[] = {name, nullptr};
    Settings settings = ReadSettings(m_settings->Lookup());
    settings.timings = m_timings;
    m_robot =
        std::make_unique<Robot>(argc, argv, std::move(settings), NetworkFlows(), messageClock);
    ASSERT_TRUE(Gui().LoadStartWindow(controls::kMainWindow));
}

void EndToEndTest::TearDown()
{
    EndProgram();
    m_service.reset();
    m_settings.reset();
}

void EndToEndTest::EndProgram()
{
    m_robot.reset();
    QApplication::processEvents();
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
    Click(controls::kLoginButton);
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }));
}

void EndToEndTest::LogInByHand()
{
    Click(controls::kLoginButton);
    ASSERT_TRUE(m_service->WaitForRequest(Endpoint::LoginPoll, 1));
    m_service->ConfirmNow();
    ASSERT_TRUE(WaitFor([this] { return Caption(controls::kLoginButton) == "注销"; }));
}

void EndToEndTest::Click(const gui::Unit& button)
{
    auto* widget = Control<QPushButton>(button);
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
}

bool EndToEndTest::WaitFor(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

std::string EndToEndTest::Caption(const gui::Unit& unit)
{
    return Utf8(Gui().GetCaption(unit));
}

std::string EndToEndTest::Content(const gui::Unit& unit)
{
    return Utf8(Gui().GetContent(unit));
}

std::string EndToEndTest::Cell(int row, int column)
{
    return Utf8(Gui().ListViewGetItemText(controls::kContactList, row, column));
}

int EndToEndTest::RowCount()
{
    return Gui().ListViewGetItemCount(controls::kContactList);
}

bool EndToEndTest::LoginWindowVisible()
{
    return Gui().GetVisible(controls::kLoginWindowUnit);
}

} // namespace chenglan::testing
