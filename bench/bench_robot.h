#pragma once

#include "platform/gui/unit.h"
#include "robot/robot.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace chenglan::bench {

using BenchClock = std::chrono::steady_clock;

double MillisecondsBetween(BenchClock::time_point from, BenchClock::time_point to);

// The whole robot in this process, as the program runs it: settings from the environment
// (pointed at the simulator), the main window loaded and shown offscreen.
class BenchRobot
{
public:
    BenchRobot();
    ~BenchRobot();
    BenchRobot(const BenchRobot&) = delete;
    BenchRobot& operator=(const BenchRobot&) = delete;

    Robot& robot() { return *m_robot; }
    gui::Runtime& Gui() { return m_robot->Gui(); }

    // Presses the button as the user does.
    void Click(const gui::Unit& button);
    // Runs the UI thread's events until the condition holds; false after the time-out. Woken
    // by every event, so the moment a queued control write lands is seen at once.
    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    // Presses 登陆 and waits until the contact list is shown and the button reads 注销.
    bool LogIn(std::chrono::milliseconds timeout);
    bool LoggedIn();
    // Text of a control or cell as UTF-8.
    std::string Caption(const gui::Unit& unit);
    std::string Cell(int row, int column);
    int RowCount();

private:
    std::unique_ptr<Robot> m_robot;
};

} // namespace chenglan::bench
