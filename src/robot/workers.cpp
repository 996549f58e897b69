/*
 * Starts, retires and joins the robot's worker threads. Each thread sits in m_workers with a
 * shared finished flag that it raises once its body returns. ReapFinished, run on each Start,
 * joins and removes those threads, and StopAllAndJoin stops and joins the rest. m_currentLogin
 * keeps the newest login worker's stop source, so the identity check still works after that thread
 * is joined. The list, the stop source and the counters are touched only under m_mutex.
 */
#include "robot/workers.h"

#include "platform/gui/stop_token_scope.h"

#include <atomic>
#include <utility>
#include <vector>

namespace chenglan {

WorkerSet::~WorkerSet()
{
    StopAllAndJoin();
}

bool WorkerSet::StartLoginWorker(Body body)
{
    return Start(std::move(body), Kind::Login);
}

bool WorkerSet::StartSendWorker(Body body)
{
    return Start(std::move(body), Kind::Send);
}

bool WorkerSet::StartLogoutWorker(Body body)
{
    return Start(std::move(body), Kind::Logout);
}

void WorkerSet::StopSendWorkers()
{
    std::lock_guard lock(m_mutex);
    for (Worker& worker : m_workers) {
        if (worker.kind == Kind::Send) {
            worker.thread.request_stop();
        }
    }
}

bool WorkerSet::Start(Body body, Kind kind)
{
    const bool login = kind == Kind::Login;
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        return false;
    }
    ReapFinished();
    if (login) {
        // On the first login m_currentLogin has no stop state, and request_stop does nothing.
        m_currentLogin.request_stop(); // retires the one before, running or not
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // A std::list keeps each Worker at its address, so this reference stays valid while the thread
    // is created, and erasing one entry moves no other.
    Worker& worker = m_workers.emplace_back();
    worker.kind = kind;
    worker.finished = finished;
    worker.thread = std::jthread([body = std::move(body), finished](std::stop_token stop) {
        {
            // The scope closes before finished is raised, so a worker counted as finished has
            // already left it.
            gui::StopTokenScope scope(stop);
            body(stop);
        }
        finished->store(true);
    });
    if (login) {
        m_currentLogin = worker.thread.get_stop_source();
        ++m_loginWorkersStarted;
    }
    return true;
}

void WorkerSet::ReapFinished()
{
    std::thread::id self = std::this_thread::get_id();
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        // A worker that calls Start must not join itself, because std::thread::join on the calling
        // thread throws.
        if (!it->finished->load() || it->thread.get_id() == self) {
            ++it;
            continue;
        }
        // Its body has returned: the join only waits for the thread's last instructions.
        it->thread.join();
        it = m_workers.erase(it);
    }
}

bool WorkerSet::IsCurrentLoginWorker(const std::stop_token& worker) const
{
    std::lock_guard lock(m_mutex);
    // Tokens are equal when they share one stop state; the source outlives its joined thread.
    return m_currentLogin.stop_possible() && worker == m_currentLogin.get_token() &&
           !worker.stop_requested();
}

void WorkerSet::StopAllAndJoin()
{
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        for (Worker& worker : m_workers) {
            worker.thread.request_stop();
        }
        // The workers are moved out under the lock and joined after it is released, so a worker
        // still calling into the set while it ends is not blocked by the joining thread.
        workers.splice(workers.end(), m_workers);
    }
    std::thread::id self = std::this_thread::get_id();
    for (Worker& worker : workers) {
        if (worker.thread.get_id() == self) {
            // A worker ending the program cannot join itself: leave it running to its end.
            worker.thread.detach();
        } else if (worker.thread.joinable()) {
            worker.thread.join();
        }
    }
}

std::size_t WorkerSet::RunningCount() const
{
    std::lock_guard lock(m_mutex);
    std::size_t running = 0;
    for (const Worker& worker : m_workers) {
        running += worker.finished->load() ? 0 : 1;
    }
    return running;
}

std::size_t WorkerSet::LoginWorkersStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_loginWorkersStarted;
}

} // namespace chenglan
