#pragma once

namespace chenglan {

class Robot;

// Makes the two window templates known to the robot's runtime, with their events routed to
// the handlers.
void RegisterWindows(Robot& robot);

} // namespace chenglan
