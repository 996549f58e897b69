/*
 * Gives worker flows their stop-aware wait and the doubling retry pause.
 */
#include "robot/worker_context.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace chenglan {

WorkerContext::WorkerContext(Robot& robot, std::stop_token stop)
    : m_robot(robot), m_stop(stop), m_raiseOnStop(m_stop, RaiseFlag{&m_flag})
{
}

// The predicate never holds, so wait_for returns false on timeout and on stop alike; Stopped()
// tells the two apart.
bool WorkerContext::Wait(std::chrono::milliseconds duration) const
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Only a stop ends the wait early.
    return !wake.wait_for(lock, m_stop, duration, [] { return false; }) && !Stopped();
}

// Returns the current pause and doubles the next one, capped. For example, a 500 ms first pause
// with a 2 s ceiling gives 500, 1000, 2000, 2000.
std::chrono::milliseconds RetryBackoff::Next()
{
    std::chrono::milliseconds now = m_next;
    m_next = std::min(m_next * 2, m_ceiling);
    return now;
}

} // namespace chenglan
