/*
 * Builds the robot from its arguments, environment settings and flows, then registers two exit
 * routines, opens the main window and hands back what the message loop returns.
 */
#include "robot/program.h"

#include "robot/controls.h"
#include "robot/robot.h"

#include <utility>

namespace chenglan {

int ProgramStart(int argc, char** argv, FlowSet flows)
{
    Robot robot(argc, argv, ReadSettingsFromEnvironment(), std::move(flows));
    return RunProgram(robot);
}

int RunProgram(Robot& robot)
{
    gui::Runtime& gui = robot.Gui();
    // Workers go before the record they read.
    gui.AddExitCallback([&robot] { robot.Workers().StopAllAndJoin(); });
    gui.AddExitCallback([&robot] { FreeSessionState(robot); });
    gui.LoadStartWindow(controls::kMainWindow);
    return gui.RunMessageLoop();
}

void FreeSessionState(Robot& robot)
{
    robot.Session().Clear();
}

} // namespace chenglan
