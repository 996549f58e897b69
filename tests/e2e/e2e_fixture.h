#pragma once

#include "platform/gui/gbk_qstring.h"
#include "robot/controls.h"
#include "robot/robot.h"
#include "sim/simulated_service.h"
#include "tests/driver/robot_driver.h"
#include "tests/support/scoped_network_settings.h"
#include "tests/support/scoped_time_zone.h"

#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chenglan::testing {

using sim::Endpoint;

// The program ends within two seconds on a sound machine; the bound leaves room for the
// sanitizer builds and a busy machine, and is far below any network time-out.
constexpr std::chrono::seconds kAtOnce{5};

// A robot with its main window loaded, pointed at a simulated service of its own.
class EndToEndTest : public ::testing::Test
{
protected:
    void TearDown() override;

    // Starts the service with the scenario and a robot that talks to it, with the settings
    // that point it there and the variables given (for instance a shorter time-out).
    void Start(sim::Scenario scenario = {},
               const std::vector<std::pair<std::string, std::string>>& variables = {});
    // Presses the login button and waits until the session's contact list is shown.
    void LogIn();
    // The same for a scenario whose login only the live controls move (polls_before_scan
    // nullopt): a login started later, after a logout or a lost session, stays at its code.
    void LogInByHand();

    // The machine's time zone from the next Start to the end of the test. Set it while no
    // robot runs: before the first Start, or after EndProgram.
    void UseTimeZone(const std::string& zone);

    // The robot's pauses and limits for the next Start; tests shorten them.
    RobotTimings& Timings() { return m_timings; }
    // The clock of the robot's message ids: the system clock unless a test sets another one
    // before Start.
    MessageIdSource::Clock messageClock = &std::chrono::system_clock::now;

    Robot& robot() { return m_driver->robot(); }
    gui::Runtime& Gui() { return m_driver->Gui(); }
    sim::SimulatedService& Service() { return *m_service; }

    template <class T = QWidget> T* Control(const gui::Unit& unit)
    {
        return qobject_cast<T*>(Gui().FindControl(unit));
    }
    void Click(const gui::Unit& button) { ASSERT_TRUE(m_driver->Click(button)); }
    // Keeps the UI thread's events flowing until the condition holds.
    static bool WaitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(15))
    {
        return RobotDriver::WaitUntil(condition, timeout);
    }

    // Runs every job that workers have queued for the UI thread so far.
    bool RunQueuedUiJobs() { return m_driver->RunQueuedUiJobs(std::chrono::seconds(15)); }

    // Texts of the windows, as UTF-8.
    std::string Caption(const gui::Unit& unit) { return m_driver->Caption(unit); }
    std::string Content(const gui::Unit& unit) { return m_driver->Content(unit); }
    std::string Cell(int row, int column) { return m_driver->Cell(row, column); }
    int RowCount() { return m_driver->RowCount(); }
    bool LoginWindowVisible() { return m_driver->LoginWindowVisible(); }
    // Destroys the robot as the end of the program does (workers stopped and joined).
    void EndProgram();
    // The same, giving the time it took.
    std::chrono::steady_clock::duration TimeToEndProgram();
    // From now on the robot's connections to the host's port 443 go to the local port instead.
    void SendHostTo(const std::string& host, int port);

private:
    RobotTimings m_timings;
    std::unique_ptr<ScopedNetworkSettings> m_settings;
    std::unique_ptr<sim::SimulatedService> m_service;
    std::unique_ptr<RobotDriver> m_driver;
    std::optional<ScopedTimeZone> m_timeZone;
};

// UTF-8 -> GbkText.
GbkText Gbk(const std::string& utf8);
std::string Utf8(const GbkText& text);

} // namespace chenglan::testing
