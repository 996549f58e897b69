#pragma once

#include "platform/inet/request_outcome.h"
#include "robot/core/settings.h"

#include <chrono>
#include <stop_token>

namespace chenglan {

class Robot;

// What a flow on a worker thread works with: the robot, and the worker's stop turned into the
// flag that aborts its requests. A stopped (retired) worker makes no further request and
// writes nothing more: every flow checks Stopped() after each request.
class WorkerContext
{
public:
    WorkerContext(Robot& robot, std::stop_token stop);
    WorkerContext(const WorkerContext&) = delete;
    WorkerContext& operator=(const WorkerContext&) = delete;

    Robot& robot() const { return m_robot; }
    bool Stopped() const { return m_stop.stop_requested(); }
    std::stop_token Token() const { return m_stop; }
    const StopFlag* Flag() const { return &m_flag; }
    // Waits for the time or until the worker is stopped; false when stopped.
    bool Wait(std::chrono::milliseconds duration) const;

private:
    struct RaiseFlag
    {
        StopFlag* flag;
        void operator()() const { flag->store(true); }
    };

    Robot& m_robot;
    std::stop_token m_stop;
    StopFlag m_flag{false};
    std::stop_callback<RaiseFlag> m_raiseOnStop;
};

// The pause before the next try after a request that got no answer at all: short at first,
// doubling up to a ceiling, and back to short once an answer comes.
class RetryBackoff
{
public:
    explicit RetryBackoff(const RobotTimings& timings)
        : m_first(timings.retryFirst), m_ceiling(timings.retryCeiling), m_next(m_first)
    {
    }
    std::chrono::milliseconds Next();
    void Reset() { m_next = m_first; }

private:
    std::chrono::milliseconds m_first;
    std::chrono::milliseconds m_ceiling;
    std::chrono::milliseconds m_next;
};

} // namespace chenglan
