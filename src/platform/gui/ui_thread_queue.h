#pragma once

#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

class QObject;

namespace chenglan::gui {

// Carries jobs from other threads to the UI thread, the thread of the receiver it is made for.
// Jobs wait in one queue and run on the UI thread in the order they came. The first one wakes
// the UI thread; the ones that follow while it is busy with them ride along with the next
// batch, so a worker that writes once per request does not wake the UI thread once per request.
//
// Posts from other threads do not wait; they are dropped once the queue shuts down, or when the
// calling worker has been asked to stop (its StopTokenScope): a retired worker writes nothing
// more. Each job keeps its worker's stop, so a job queued before the stop is dropped when it
// comes to run; jobs of a thread without a StopTokenScope always run. Waits give up at once in
// the same cases, so no worker can hang the program's end. On the UI thread every job runs at
// once.
//
// Made on the UI thread as a member of its receiver: wake-ups are posted to the receiver, so
// jobs still queued when it goes are dropped.
class UiThreadQueue
{
public:
    // Called by a job started through Await once the caller may go on.
    using Completion = std::function<void()>;

    explicit UiThreadQueue(QObject& receiver);
    UiThreadQueue(const UiThreadQueue&) = delete;
    UiThreadQueue& operator=(const UiThreadQueue&) = delete;

    bool IsUiThread() const;
    // From now on posts from other threads are dropped and their waits end at once.
    void BeginShutdown();
    bool IsShuttingDown() const { return m_shuttingDown.load(); }

    // Runs the job on the UI thread: at once there, else queued behind earlier jobs without
    // waiting.
    void Post(std::function<void()> job);

    // Off the UI thread only: starts the job on the UI thread and waits until it calls its
    // completion; false when the wait was given up (shutdown or stop request). The job goes
    // through the queue, so that it sees every job this thread posted before it.
    bool Await(std::function<void(Completion)> start);

    // The job's result, run on the UI thread (at once there) and waited for; nothing when the
    // wait was given up.
    template <class Job> std::optional<std::invoke_result_t<Job&>> Call(Job job)
    {
        using Result = std::invoke_result_t<Job&>;
        if (IsUiThread()) {
            return job();
        }
        auto result = std::make_shared<std::optional<Result>>();
        bool done = Await([result, job = std::move(job)](Completion complete) mutable {
            *result = job();
            complete();
        });
        if (!done) {
            return std::nullopt;
        }
        return std::move(*result);
    }

private:
    struct QueuedJob
    {
        std::function<void()> run;
        // The posting worker's: once it is stopped, the job is dropped.
        std::stop_token poster;
    };

    // `urgent` wakes the UI thread at once (a waiting read).
    void Enqueue(QueuedJob job, bool urgent = false);
    void RunQueuedJobs();

    QObject& m_receiver;
    std::atomic<bool> m_shuttingDown{false};
    std::mutex m_waitMutex;
    std::condition_variable_any m_waitDone;
    std::mutex m_queueMutex;
    std::deque<QueuedJob> m_queue;
    bool m_queueRunDue = false; // a run of the queue is posted or timed
    QTimer m_batchTimer;
};

} // namespace chenglan::gui
