#pragma once

namespace chenglan {

class Robot;

// Starts the runtime, opens the main window and runs until it is closed; returns 0.
int ProgramStart(int argc, char** argv);
// The exit routine: releases the session record's texts.
void FreeSessionState(Robot& robot);

} // namespace chenglan
