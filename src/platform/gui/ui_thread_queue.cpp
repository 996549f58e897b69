#include "platform/gui/ui_thread_queue.h"

#include "platform/gui/stop_token_scope.h"

#include <QObject>
#include <QThread>
#include <stop_token>

namespace chenglan::gui {

namespace {

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer cannot see a job handed to the UI thread through Qt's event queue (Qt is not
// built with it). In such a build the posting thread holds this lock while Qt takes the job,
// and the job takes it once before it runs: the hand-over then shows as it is.
std::mutex& HandOverLock()
{
    static std::mutex lock;
    return lock;
}
#endif

// How long jobs from other threads gather before the UI thread runs the next batch of them.
constexpr int kBatchIntervalMs = 5;

// Queues the job for the UI thread.
template <class Job> void PostToUiThread(QObject* receiver, Job job)
{
#if defined(__SANITIZE_THREAD__)
    std::lock_guard handOver(HandOverLock());
    QMetaObject::invokeMethod(
        receiver,
        [job = std::move(job)]() mutable {
            {
                std::lock_guard taken(HandOverLock());
            }
            job();
        },
        Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(receiver, std::move(job), Qt::QueuedConnection);
#endif
}

} // namespace

UiThreadQueue::UiThreadQueue(QObject& receiver) : m_receiver(receiver)
{
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kBatchIntervalMs);
    QObject::connect(&m_batchTimer, &QTimer::timeout, &m_batchTimer, [this] { RunQueuedJobs(); });
}

bool UiThreadQueue::IsUiThread() const
{
    return QThread::currentThread() == m_receiver.thread();
}

void UiThreadQueue::BeginShutdown()
{
    {
        std::lock_guard lock(m_waitMutex);
        m_shuttingDown = true;
    }
    m_waitDone.notify_all();
}

void UiThreadQueue::Post(std::function<void()> job)
{
    if (IsUiThread()) {
        job();
        return;
    }
    std::stop_token stop = CurrentStopToken();
    if (IsShuttingDown() || stop.stop_requested()) {
        return;
    }
    Enqueue(QueuedJob{std::move(job), std::move(stop)});
}

void UiThreadQueue::Enqueue(QueuedJob job, bool urgent)
{
    bool wake = urgent;
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(job));
        wake = !std::exchange(m_queueRunDue, true) || wake;
    }
    if (wake) {
        // Tied to the receiver: jobs still queued when it goes are dropped.
        PostToUiThread(&m_receiver, [this] { RunQueuedJobs(); });
    }
}

void UiThreadQueue::RunQueuedJobs()
{
    std::size_t count = 0;
    {
        std::lock_guard lock(m_queueMutex);
        count = m_queue.size();
        if (count == 0) {
            m_queueRunDue = false;
            return;
        }
    }
    // The next run is timed before these jobs run, so that one that opens a modal loop does
    // not hold back the ones behind it.
    if (!m_batchTimer.isActive()) {
        m_batchTimer.start();
    }
    for (std::size_t i = 0; i < count; ++i) {
        QueuedJob job;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_queue.empty()) {
                break;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // A worker stopped since it posted the job writes nothing more; a waiting one has
        // given up.
        if (!job.poster.stop_requested()) {
            job.run();
        }
    }
}

bool UiThreadQueue::Await(std::function<void(Completion)> start)
{
    std::stop_token stop = CurrentStopToken();
    if (IsShuttingDown() || stop.stop_requested()) {
        return false;
    }
    auto done = std::make_shared<bool>(false);
    // Through the queue, so that the job sees every job this thread posted before it.
    std::function<void()> job = [this, done, start = std::move(start)] {
        start([this, done] {
            {
                std::lock_guard lock(m_waitMutex);
                *done = true;
            }
            m_waitDone.notify_all();
        });
    };
    Enqueue(QueuedJob{std::move(job), stop}, true);
    std::unique_lock lock(m_waitMutex);
    m_waitDone.wait(lock, stop, [&] { return *done || m_shuttingDown.load(); });
    return *done;
}

} // namespace chenglan::gui
