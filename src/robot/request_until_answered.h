#pragma once

#include "platform/gui/unit.h"
#include "platform/inet/request_outcome.h"

#include <functional>

namespace chenglan {

class WorkerContext;

// The rule for the requests of the login and of the session start: what the network says is not
// the service's word. No answer, an answer cut short and a gateway's error page (a status from
// 500 to 599) are asked for again, after the worker's growing pause, until the service answers;
// meanwhile the status label says that the service cannot be reached, and once the answer is
// in, the label shows again what it showed before. What such a try brought must not be used:
// each try overwrites what the one before gave.
// A request that could not be sent at all (its URL names no host) is not made again: asking
// again cannot change that, and it goes on as an empty answer does.
// False when the worker was stopped meanwhile.
bool RequestUntilAnswered(WorkerContext& worker, const gui::Unit& statusLabel,
                          const std::function<void(RequestOutcome& outcome)>& request);

// Whether the service itself answered: a whole answer whose status is not a server error, which
// a gateway in front of the service gives in its name.
bool ServiceAnswered(const RequestOutcome& outcome);

} // namespace chenglan
