#pragma once

#include "platform/gui/unit.h"
#include "platform/inet/request_outcome.h"

#include <functional>

namespace chenglan {

class WorkerContext;

// The rule for the requests of the login and of the session start: no answer is not the
// service's word. The request is made again, after the worker's growing pause, until a whole
// answer of any kind comes; meanwhile the status label says that the service cannot be reached,
// and once the answer is in, the label shows again what it showed before. What a try without a
// whole answer brought must not be used: each try overwrites what the one before gave.
// A request that could not be sent at all (its URL names no host) is not made again: asking
// again cannot change that, and it goes on as an empty answer does.
// False when the worker was stopped meanwhile.
bool RequestUntilAnswered(WorkerContext& worker, const gui::Unit& statusLabel,
                          const std::function<void(RequestOutcome& outcome)>& request);

} // namespace chenglan
