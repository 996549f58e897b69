#pragma once

namespace chenglan {

class Robot;

// Starts the runtime, opens the main window and runs until it is closed; returns 0.
int ProgramStart(int argc, char** argv);
// The part after the runtime's start: exit routines, main window, message loop. At the end
// every worker is stopped and joined before the session record is released.
int RunProgram(Robot& robot);
// The exit routine: releases the session record's texts.
void FreeSessionState(Robot& robot);

} // namespace chenglan
