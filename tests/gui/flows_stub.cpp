#include "robot/flows.h"

// The windows are tested alone: the network flows behind them do nothing here.
namespace chenglan {

void StartQrLogin(Robot&, std::stop_token) {}

void LogoutBranch(Robot&) {}

void OnSendButtonClicked(Robot&) {}

} // namespace chenglan
