#pragma once

#include "text/gbk_text.h"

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

// Stops a send under way, empties the list, sets the windows back for a new QR login and starts
// one new login worker (which retires the current one). The steps run in order as one step on
// the UI thread.
// The logout's, on the UI thread: at once.
void RunLostSessionSteps(Robot& robot);
// A login worker's whose session was lost: queued for the UI thread, so the worker completes
// them even though they retire it. When they come to run, they are dropped unless that worker
// is still the current login worker (ended or not): a newer login owns the windows already.
void RunLostSessionSteps(const WorkerContext& worker);

} // namespace chenglan
