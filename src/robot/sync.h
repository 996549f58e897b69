#pragma once

#include "text/gbk_text.h"

#include <stop_token>

namespace chenglan {

class Robot;
class WorkerContext;

// The long poll on the login worker: synccheck on the push host, and one webwxsync exchange
// whenever it reports news. Returns when the service ends the session or stays silent too
// long (after the lost-session steps), or when the worker is stopped. Memory and call depth
// stay flat over any number of cycles.
void SyncCheckLoop(WorkerContext& worker);
// One webwxsync exchange; false when its answer carried no sync key and so changed nothing.
bool WebSync(WorkerContext& worker);
bool PostSync(WorkerContext& worker, const GbkText& url, const GbkText& body);

// Sets the windows back for a new QR login and starts one new login worker (which retires the
// current one). The steps run in order as one step on the UI thread, so a caller on the worker
// being retired still completes them; but when the caller (its stop token given) was retired
// before they ran, they are dropped: a successor owns the windows already.
void RunLostSessionSteps(Robot& robot, std::stop_token caller = {});

} // namespace chenglan
