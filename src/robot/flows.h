#pragma once

#include <stop_token>

namespace chenglan {

class Robot;

// The network flows behind the windows.

// Body of a login worker: QR code, login poll, session start, contact list, long poll.
void StartQrLogin(Robot& robot, std::stop_token stop);
// The logout branch of the login button (UI thread).
void LogoutBranch(Robot& robot);
// The send button (UI thread): starts a send worker.
void OnSendButtonClicked(Robot& robot);

} // namespace chenglan
