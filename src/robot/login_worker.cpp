#include "robot/login.h"
#include "robot/network_flows.h"
#include "robot/session_start.h"
#include "robot/sync.h"
#include "robot/worker_context.h"

#include <optional>

namespace chenglan {

// A login worker's life, from the QR code to the session's end. A step that returns false or
// nothing ends it: the worker was stopped, or its login ended there.
void StartQrLogin(Robot& robot, std::stop_token stop)
{
    WorkerContext worker(robot, stop);
    if (!ShowQrCode(worker)) {
        return;
    }
    // An expired code ends this worker here; the successor it started shows a new one.
    std::optional<GbkText> redirect = PollQrLogin(worker);
    if (!redirect) {
        return;
    }
    if (!ReadLoginPage(worker, *redirect) || !WebInit(worker) || !LoadContacts(worker)) {
        return;
    }
    // Until the service ends the session (the lost-session steps then start the next login
    // worker) or this worker is stopped.
    SyncCheckLoop(worker);
}

} // namespace chenglan
