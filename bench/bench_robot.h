#pragma once

#include "robot/core/settings.h"
#include "tests/driver/robot_driver.h"

namespace chenglan::bench {

// The whole robot in this process, as the program runs it: settings from the environment
// (pointed at the simulator), the main window loaded and shown offscreen.
class BenchRobot : public testing::RobotDriver
{
public:
    BenchRobot() : RobotDriver("chenglan-bench", ReadSettingsFromEnvironment())
    {
        LoadMainWindow();
    }
};

} // namespace chenglan::bench
