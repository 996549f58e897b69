/*
 * Drives the whole robot inside this process for the benchmark cases. The constructor builds the
 * Robot with settings read from the environment and loads the main window. The cases then click
 * buttons and spin the Qt event loop until a condition holds, reading captions and list cells
 * converted from GBK to UTF-8. The destructor stops and joins the workers before it destroys the
 * robot.
 */
#include "bench_robot.h"

#include "robot/controls.h"
#include "robot/core/settings.h"
#include "robot/network_flows.h"
#include "robot/protocol/service_texts.h"
#include "text/encoding.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace chenglan::bench {

double MillisecondsBetween(BenchClock::time_point from, BenchClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

BenchRobot::BenchRobot()
{
    // These are static so they stay valid for as long as the Robot they were handed to exists.
    static int argc = 1;
    static char name[] = "chenglan-bench";
    static char* argv[] = {name, nullptr};
    m_robot = std::make_unique<Robot>(argc, argv, ReadSettingsFromEnvironment(), NetworkFlows());
    Gui().LoadStartWindow(controls::kMainWindow);
}

BenchRobot::~BenchRobot()
{
    // Workers are stopped and joined first, so no worker thread touches the robot while it is
    // being destroyed.
    m_robot->Workers().StopAllAndJoin();
    m_robot.reset();
}

void BenchRobot::Click(const gui::Unit& button)
{
    // qobject_cast gives null when the control is missing or is not a button, and the click is
    // then skipped without notice.
    if (auto* widget = qobject_cast<QAbstractButton*>(Gui().FindControl(button))) {
        widget->click();
    }
}

bool BenchRobot::WaitUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout)
{
    const auto deadline = BenchClock::now() + timeout;
    // Wakes the loop now and then, for conditions that change without an event.
    QTimer wake;
    // The timer's events make WaitForMoreEvents return at least every 20 ms, so conditions set
    // from other threads are checked again and the deadline is noticed.
    wake.start(20);
    while (!condition()) {
        if (BenchClock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool BenchRobot::LoggedIn()
{
    // The session counts as logged in once the login button's caption is the logout caption; both
    // are compared as GBK.
    return Gui().GetCaption(controls::kLoginButton) == texts::LogoutCaption();
}

bool BenchRobot::LogIn(std::chrono::milliseconds timeout)
{
    Click(controls::kLoginButton);
    return WaitUntil([this] { return LoggedIn(); }, timeout);
}

std::string BenchRobot::Caption(const gui::Unit& unit)
{
    return GbkToUtf8(Gui().GetCaption(unit));
}

std::string BenchRobot::Cell(int row, int column)
{
    return GbkToUtf8(Gui().ListViewGetItemText(controls::kContactList, row, column));
}

int BenchRobot::RowCount()
{
    return Gui().ListViewGetItemCount(controls::kContactList);
}

} // namespace chenglan::bench
