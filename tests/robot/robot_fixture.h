#pragma once

#include "platform/gui/gbk_qstring.h"
#include "robot/controls.h"
#include "robot/robot.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace chenglan::testing {

inline GbkText Gbk(const char* utf8)
{
    return gui::ToGbkText(QString::fromUtf8(utf8));
}

// How often the windows ran each flow they were given.
struct FlowCalls
{
    std::atomic<int> startQrLogin{0};
    std::atomic<int> logoutBranch{0};
    std::atomic<int> sendButtonClicked{0};
};

// Flows that only count their calls: the windows are tested alone and make no request.
inline FlowSet CountingFlows(const std::shared_ptr<FlowCalls>& calls)
{
    return FlowSet{.startQrLogin = [calls](Robot&, std::stop_token) { ++calls->startQrLogin; },
                   .logoutBranch = [calls](Robot&) { ++calls->logoutBranch; },
                   .sendButtonClicked = [calls](Robot&) { ++calls->sendButtonClicked; }};
}

// A robot with its main window loaded, as ProgramStart leaves it before the message loop.
class RobotFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "window_tests";
        static char* argv[] = {name, nullptr};
        m_flowCalls = std::make_shared<FlowCalls>();
        m_robot = std::make_unique<Robot>(argc, argv, Settings{}, CountingFlows(m_flowCalls));
        ASSERT_TRUE(Gui().LoadStartWindow(controls::kMainWindow));
    }

    void TearDown() override
    {
        m_robot.reset();
        QApplication::processEvents();
    }

    Robot& robot() { return *m_robot; }
    const FlowCalls& Calls() const { return *m_flowCalls; }
    gui::Runtime& Gui() { return m_robot->Gui(); }
    QWidget* MainWindow() { return Gui().FindWindow(controls::kMainWindow); }
    QWidget* LoginWindow() { return Gui().FindWindow(controls::kLoginWindow); }

    template <class T = QWidget> T* Control(const gui::Unit& unit)
    {
        return qobject_cast<T*>(Gui().FindControl(unit));
    }

private:
    std::shared_ptr<FlowCalls> m_flowCalls;
    std::unique_ptr<Robot> m_robot;
};

} // namespace chenglan::testing
