/*
 * Drives a whole robot in this process the way its user would, for tests. The constructor builds
 * the robot from the given settings. The other methods reach its GUI through `Gui()`: they press
 * buttons, read control texts converted from GBK to UTF-8, and wait on conditions. Each wait spins
 * the Qt event loop on the calling thread until the condition holds or a time-out passes.
 */
#include "tests/driver/robot_driver.h"

#include "robot/controls.h"
#include "robot/network_flows.h"
#include "robot/protocol/service_texts.h"
#include "text/encoding.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

namespace chenglan::testing {

// `m_argv` points into `m_programName`'s own buffer, so the name must stay alive and unmoved as
// long as the robot; the header declares it first so it is set before `m_argv`.
RobotDriver::RobotDriver(std::string programName, Settings settings,
                         MessageIdSource::Clock messageClock)
    : m_programName(std::move(programName)), m_argv{m_programName.data(), nullptr}
{
    m_robot = std::make_unique<Robot>(m_argc, m_argv.data(), std::move(settings), NetworkFlows(),
                                      messageClock);
}

RobotDriver::~RobotDriver() = default;

bool RobotDriver::LoadMainWindow()
{
    return Gui().LoadStartWindow(controls::kMainWindow);
}

bool RobotDriver::Click(const gui::Unit& button)
{
    // `qobject_cast` yields null both for a missing control and for one that is not a
    // `QPushButton`, so either case returns false.
    auto* widget = qobject_cast<QPushButton*>(Gui().FindControl(button));
    if (widget == nullptr) {
        return false;
    }
    QTest::mouseClick(widget, Qt::LeftButton);
    return true;
}

bool RobotDriver::WaitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout)
{
    // The deadline is checked only after the condition, so a condition already true returns true
    // even with a zero time-out.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Wakes the loop now and then, for conditions that change without an event.
    QTimer wake;
    wake.start(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // `WaitForMoreEvents` blocks until an event arrives; the 20 ms timer bounds each block, so
        // the deadline is checked at least that often.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Objects whose deletion was put off are deleted too, as they are in a running loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool RobotDriver::RunQueuedUiJobs(std::chrono::milliseconds timeout)
{
    // Queued from another thread, as a worker queues; on the UI thread it would run at once.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    // Joining ensures the job is queued before the wait starts. The shared flag outlives a
    // time-out, should the job run later.
    std::thread([this, ran] { Gui().RunOnUiThread([ran] { ran->store(true); }); }).join();
    return WaitUntil([ran] { return ran->load(); }, timeout);
}

bool RobotDriver::LoggedIn()
{
    return Gui().GetCaption(controls::kLoginButton) == texts::LogoutCaption();
}

bool RobotDriver::LogIn(std::chrono::milliseconds timeout)
{
    // Short-circuits: with no such button, nothing is waited for.
    return Click(controls::kLoginButton) && WaitUntil([this] { return LoggedIn(); }, timeout);
}

std::string RobotDriver::Caption(const gui::Unit& unit)
{
    return GbkToUtf8(Gui().GetCaption(unit));
}

std::string RobotDriver::Content(const gui::Unit& unit)
{
    return GbkToUtf8(Gui().GetContent(unit));
}

std::string RobotDriver::Cell(int row, int column)
{
    return GbkToUtf8(Gui().ListViewGetItemText(controls::kContactList, row, column));
}

int RobotDriver::RowCount()
{
    return Gui().ListViewGetItemCount(controls::kContactList);
}

bool RobotDriver::LoginWindowVisible()
{
    return Gui().GetVisible(controls::kLoginWindowUnit);
}

void RobotDriver::EndProgram()
{
    // The robot goes first, so the events left by its teardown are the ones run next.
    m_robot.reset();
    QCoreApplication::processEvents();
}

} // namespace chenglan::testing
