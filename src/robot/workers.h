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
// its successor). Every call may come from any thread, a worker included. A body gets its
// stop token, and the gui layer knows it too, so a stopped worker's reads of controls return
// at once and its writes are dropped.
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
    // Requests the current login worker's stop (e.g. a logout ending the long poll).
    void StopLoginWorker();
    // Stops every worker and joins them all; later starts are refused.
    void StopAllAndJoin();
    // Workers whose body has not returned yet.
    std::size_t RunningCount() const;
    // Login workers started so far.
    std::size_t LoginWorkersStarted() const;

private:
    struct Worker
    {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };

    bool Start(Body body, bool login);
    // Joins the workers that have finished (never the calling thread); under m_mutex.
    void ReapFinished();

    mutable std::mutex m_mutex;
    std::list<Worker> m_workers;
    std::jthread* m_loginWorker = nullptr;
    std::size_t m_loginWorkersStarted = 0;
    bool m_closed = false;
};

} // namespace chenglan
