#pragma once

#include "platform/gui/unit.h"
#include "robot/robot.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace chenglan::testing {

// The whole robot in this process, driven as its user drives it: made with the settings given,
// its buttons pressed, its texts read as UTF-8. The end-to-end tests and the benchmark use it.
class RobotDriver
{
public:
    // `programName` is the program's name to the application object, if the robot makes one.
    RobotDriver(std::string programName, Settings settings,
                MessageIdSource::Clock messageClock = &std::chrono::system_clock::now);
    ~RobotDriver();
    RobotDriver(const RobotDriver&) = delete;
    RobotDriver& operator=(const RobotDriver&) = delete;

    Robot& robot() { return *m_robot; }
    gui::Runtime& Gui() { return m_robot->Gui(); }

    // Loads and shows the main window, as the program's start does.
    bool LoadMainWindow();
    // Presses the button with the mouse, as the user does; false if there is no such button.
    bool Click(const gui::Unit& button);
    // Runs the UI thread's events until the condition holds; false after the time-out. Woken
    // by every event, so the moment a queued control write lands is seen at once.
    static bool WaitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout);
    // Runs every job that workers have queued for the UI thread so far: the queue keeps its
    // order, so once a job queued now has run, all before it have. False after the time-out.
    bool RunQueuedUiJobs(std::chrono::milliseconds timeout);
    // Presses 登陆 and waits until the session's contact list is shown (the button reads 注销).
    bool LogIn(std::chrono::milliseconds timeout);
    bool LoggedIn();

    // Texts of the windows, as UTF-8.
    std::string Caption(const gui::Unit& unit);
    std::string Content(const gui::Unit& unit);
    std::string Cell(int row, int column);
    int RowCount();
    bool LoginWindowVisible();

    // Destroys the robot as the end of the program does (workers stopped and joined) and runs
    // the events it leaves behind.
    void EndProgram();

private:
    // The application object keeps the arguments it was given: they outlive the robot.
    std::string m_programName;
    int m_argc = 1;
    std::array<char*, 2> m_argv{};
    std::unique_ptr<Robot> m_robot;
};

} // namespace chenglan::testing
