#pragma once

namespace chenglan {

class WorkerContext;

// The QR-code login on a login worker: asks for a uuid, shows its QR code and polls until the
// phone confirms, then reads the login page and runs the session start. StartQrLogin (the
// worker's body, network_flows.h) ends in PollQrLogin.
void PollQrLogin(WorkerContext& worker);

} // namespace chenglan
