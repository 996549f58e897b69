#pragma once

#include "text/gbk_text.h"

#include <optional>

namespace chenglan {

class WorkerContext;

// The QR-code login's steps on a login worker, in the order that the worker's body
// (StartQrLogin, login_worker.cpp) runs them. Each gives what the next one needs; false or
// nothing when the worker was stopped or its login ends here.

// Asks for a uuid (kept in the session) and shows its QR code.
bool ShowQrCode(WorkerContext& worker);
// Polls until the phone confirms; the confirmation's redirect address. Nothing when the code
// expired: a successor login worker with a new code has been started, and this one ends.
std::optional<GbkText> PollQrLogin(WorkerContext& worker);
// Reads the login page at the redirect address into the session (its host, keys and jar) and
// hides the login window.
bool ReadLoginPage(WorkerContext& worker, const GbkText& redirect);

} // namespace chenglan
