#pragma once

#include <functional>
#include <stop_token>

namespace chenglan {

class Robot;

// The network flows behind the windows, handed to the robot at its start: the program gives
// the real ones (NetworkFlows), tests of the windows alone give their own.
struct FlowSet
{
    // Body of a login worker: QR code, login poll, login page, session start, contact list,
    // long poll.
    std::function<void(Robot& robot, std::stop_token stop)> startQrLogin;
    // The logout branch of the login button (UI thread).
    std::function<void(Robot& robot)> logoutBranch;
    // The send button (UI thread): starts a send worker.
    std::function<void(Robot& robot)> sendButtonClicked;
};

} // namespace chenglan
