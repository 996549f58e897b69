#pragma once

#include "robot/flows.h"

namespace chenglan {

class Robot;

// Starts the runtime, opens the main window and runs until it is closed; returns 0. The windows
// run the flows given.
int ProgramStart(int argc, char** argv, FlowSet flows);
// The part after the runtime's start: exit routines, main window, message loop. At the end
// every worker is stopped and joined before the session record is released.
int RunProgram(Robot& robot);
// The exit routine: releases the session record's texts.
void FreeSessionState(Robot& robot);

} // namespace chenglan
