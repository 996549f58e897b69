/*
 * Declares the gtest fixture and the Gbk helper for the window tests. The fixture builds a Robot
 * with default Settings, loads its main window in SetUp, and destroys it in TearDown. Tests reach
 * windows and controls by their unit ids through the Robot's gui::Runtime, and Control casts what
 * that lookup finds to the widget type a test needs.
 */
#pragma once

#include "platform/gui/gbk_qstring.h"
#include "robot/controls.h"
#include "robot/robot.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace chenglan::testing {

// Builds a GbkText from a UTF-8 literal by way of QString, so tests can write text in the source's
// own encoding.
inline GbkText Gbk(const char* utf8)
{
    return gui::ToGbkText(QString::fromUtf8(utf8));
}

// A robot with its main window loaded, as ProgramStart leaves it before the message loop.
class RobotFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static, so the argc and argv handed to Robot stay valid for as long as it may keep them,
        // in every test.
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        m_robot = std::make_unique<Robot>(argc, argv, Settings{});
        // A window that fails to load stops the test here rather than in a later lookup.
        ASSERT_TRUE(Gui().LoadStartWindow(controls::kMainWindow));
    }

    void TearDown() override
    {
        m_robot.reset();
        // Handles events queued while the robot was destroyed before the next test builds a new
        // one.
        QApplication::processEvents();
    }

    Robot& robot() { return *m_robot; }
    gui::Runtime& Gui() { return m_robot->Gui(); }
    QWidget* MainWindow() { return Gui().FindWindow(controls::kMainWindow); }
    QWidget* LoginWindow() { return Gui().FindWindow(controls::kLoginWindow); }

    template <class T = QWidget> T* Control(const gui::Unit& unit)
    {
        // qobject_cast gives null when the control is missing or is not a T.
        return qobject_cast<T*>(Gui().FindControl(unit));
    }

private:
    std::unique_ptr<Robot> m_robot;
};

} // namespace chenglan::testing
