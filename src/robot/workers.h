#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace chenglan {

// The robot's worker threads. At most one login worker is alive: starting one retires the
// previous one (its stop is requested; it is joined later, never by the thread that starts
// its successor). Send workers run side by side and are stopped together when their session
// ends; a logout worker tells the service of an ended session and is stopped only at the end.
// Every call may come from any thread, a worker included. A body gets its stop token, and the
// gui layer knows it too, so a stopped worker's reads of controls return at once and its
// writes are dropped, also those still queued.
class WorkerSet
{
public:
    using Body = std::function<void(std::stop_token)>;

    WorkerSet() = default;
    ~WorkerSet();
    WorkerSet(const WorkerSet&) = delete;
    WorkerSet& operator=(const WorkerSet&) = delete;

    // False once StopAllAndJoin has begun: no worker starts at the end of the program.
    bool StartLoginWorker(Body body);
    bool StartSendWorker(Body body);
    bool StartLogoutWorker(Body body);
    // Asks every send worker to stop (their requests abort at once) without waiting for them:
    // one may be waiting for the calling thread, the UI thread.
    void StopSendWorkers();
    // Whether the worker that this stop token belongs to is the current login worker: the one
    // started last, never stopped, running or already finished (its end does not make another
    // one current). What such a worker left to be done after its end may still be done; what a
    // retired one left may not.
    bool IsCurrentLoginWorker(const std::stop_token& worker) const;
    // Stops every worker and joins them all; later starts are refused.
    void StopAllAndJoin();
    // Workers whose body has not returned yet.
    std::size_t RunningCount() const;
    // Login workers started so far.
    std::size_t LoginWorkersStarted() const;

private:
    enum class Kind
    {
        Login,
        Send,
        Logout,
    };
    struct Worker
    {
        Kind kind = Kind::Send;
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };

    bool Start(Body body, Kind kind);
    // Joins the workers that have finished (never the calling thread); under m_mutex. No stop
    // is requested: a finished login worker stays the current one until a new one starts.
    void ReapFinished();

    mutable std::mutex m_mutex;
    std::list<Worker> m_workers;
    // The stop of the login worker started last, kept when its worker is joined.
    std::stop_source m_currentLogin{std::nostopstate};
    std::size_t m_loginWorkersStarted = 0;
    bool m_closed = false;
};

} // namespace chenglan
