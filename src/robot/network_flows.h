#pragma once

#include "robot/flows.h"

#include <stop_token>

namespace chenglan {

class Robot;

// The flows that talk to the service.

// Body of a login worker, its steps in order (login_worker.cpp): QR code, login poll, login
// page, session start, contact list, long poll.
void StartQrLogin(Robot& robot, std::stop_token stop);
// The logout branch of the login button (UI thread).
void LogoutBranch(Robot& robot);
// The send button (UI thread): starts a send worker.
void OnSendButtonClicked(Robot& robot);

// The three above, as the program hands them to the windows.
inline FlowSet NetworkFlows()
{
    return FlowSet{.startQrLogin = &StartQrLogin,
                   .logoutBranch = &LogoutBranch,
                   .sendButtonClicked = &OnSendButtonClicked};
}

} // namespace chenglan
