#include "robot/flows.h"
#include "robot/robot.h"

namespace chenglan {

// Placeholders until the network flows are in: the windows work without them.

void StartQrLogin(Robot&, std::stop_token) {}

void LogoutBranch(Robot&) {}

void OnSendButtonClicked(Robot&) {}

} // namespace chenglan
