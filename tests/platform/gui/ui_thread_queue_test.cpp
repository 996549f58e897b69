#include "platform/gui/stop_token_scope.h"
#include "platform/gui/ui_thread_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace chenglan::testing {
namespace {

using gui::UiThreadQueue;
using namespace std::chrono_literals;

// The queue's receiver; runs an action when it is first woken, before the job it was woken
// for runs: a worker that waits for that job is then waiting.
class Receiver : public QObject
{
public:
    std::function<void()> atFirstWakeUp;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && atFirstWakeUp) {
            std::exchange(atFirstWakeUp, {})();
        }
        return QObject::event(event);
    }
};

// Runs the UI thread's events until the receiver's first wake-up has run its action; after the
// time-out the queue shuts down instead, so that a worker waiting on it ends.
bool RunUntilFirstWakeUp(Receiver& receiver, UiThreadQueue& queue)
{
    const bool woken = QTest::qWaitFor([&] { return !receiver.atFirstWakeUp; }, 10000);
    if (!woken) {
        queue.BeginShutdown();
    }
    return woken;
}

class UiThreadQueueTest : public ::testing::Test
{
protected:
    Receiver m_receiver;
    UiThreadQueue m_queue{m_receiver};
    const std::thread::id m_uiThread = std::this_thread::get_id();
};

TEST_F(UiThreadQueueTest, JobsFromSeveralThreadsRunOnTheUiThreadInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kJobsPerThread = 3000;
    std::vector<std::vector<int>> ran(kThreads); // touched on the UI thread only
    std::vector<std::optional<std::size_t>> ranBeforeRead(kThreads);
    std::atomic<int> offUiThread{0};
    std::atomic<int> finished{0};
    {
        std::vector<std::jthread> workers;
        for (int thread = 0; thread < kThreads; ++thread) {
            workers.emplace_back([&, thread] {
                for (int job = 0; job < kJobsPerThread; ++job) {
                    m_queue.Post([&, thread, job] {
                        offUiThread += std::this_thread::get_id() != m_uiThread ? 1 : 0;
                        ran[thread].push_back(job);
                    });
                }
                // A read comes after every job its thread posted before it.
                ranBeforeRead[thread] = m_queue.Call([&, thread] { return ran[thread].size(); });
                ++finished;
            });
        }
        bool allFinished = QTest::qWaitFor([&] { return finished.load() == kThreads; }, 20000);
        if (!allFinished) {
            m_queue.BeginShutdown(); // lets the workers end
        }
        workers.clear();
        ASSERT_TRUE(allFinished);
    }
    EXPECT_EQ(offUiThread.load(), 0);
    for (int thread = 0; thread < kThreads; ++thread) {
        SCOPED_TRACE("thread " + std::to_string(thread));
        EXPECT_EQ(ranBeforeRead[thread], std::optional<std::size_t>(kJobsPerThread));
        ASSERT_EQ(ran[thread].size(), static_cast<std::size_t>(kJobsPerThread));
        for (int job = 0; job < kJobsPerThread; ++job) {
            ASSERT_EQ(ran[thread][job], job) << "the jobs of one thread ran out of order";
        }
    }
}

TEST_F(UiThreadQueueTest, JobsPostedWhileTheQueueRunsAreNotLost)
{
    constexpr int kLateJobs = 10;
    std::vector<int> late;
    std::jthread([&] {
        m_queue.Post([&] {
            // The queue is busy with this job: what another thread posts now waits for the next
            // batch, and no wake-up is posted for it.
            std::jthread([&] {
                for (int job = 0; job < kLateJobs; ++job) {
                    m_queue.Post([&late, job] { late.push_back(job); });
                }
            }).join();
        });
    }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return late.size() == kLateJobs; }, 10000));
    EXPECT_EQ(late, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(UiThreadQueueTest, AJobThatOpensAnEventLoopDoesNotHoldBackTheJobsBehindIt)
{
    bool secondRan = false;
    std::optional<bool> secondRanWhileFirstWaited;
    std::jthread([&] {
        // As a message box's own loop does.
        m_queue.Post(
            [&] { secondRanWhileFirstWaited = QTest::qWaitFor([&] { return secondRan; }, 10000); });
        m_queue.Post([&] { secondRan = true; });
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondRanWhileFirstWaited.has_value(); }, 20000));
    EXPECT_TRUE(*secondRanWhileFirstWaited);
}

TEST_F(UiThreadQueueTest, OnTheUiThreadJobsRunAtOnceEvenAfterShutdown)
{
    for (bool shutDown : {false, true}) {
        SCOPED_TRACE(shutDown ? "after shutdown" : "before shutdown");
        if (shutDown) {
            m_queue.BeginShutdown();
        }
        EXPECT_TRUE(m_queue.IsUiThread());
        bool ran = false;
        m_queue.Post([&] { ran = true; });
        EXPECT_TRUE(ran);
        EXPECT_EQ(m_queue.Call([] { return 7; }), std::optional<int>(7));
    }
}

TEST_F(UiThreadQueueTest, AJobOfAWorkerRetiredBeforeItRunsIsDroppedTheOthersRunInOrder)
{
    struct Row
    {
        const char* name;
        bool scoped;  // posts under a StopTokenScope
        bool retired; // its worker is stopped once it has posted, before the queue runs
    };
    // The retired worker posts last: had its job run, the label would be its.
    const Row rows[] = {
        {"thread without a stop scope", false, false},
        {"newer worker", true, false},
        {"retired worker", true, true},
    };
    std::string label;            // touched on the UI thread only
    std::vector<std::string> ran; // the same
    bool queueRan = false;
    std::vector<std::stop_source> workers(std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::jthread([&, i] {
            std::optional<gui::StopTokenScope> scope;
            if (rows[i].scoped) {
                scope.emplace(workers[i].get_token());
            }
            m_queue.Post([&, name = std::string(rows[i].name)] {
                label = name;
                ran.push_back(name);
            });
        }).join();
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (rows[i].retired) {
            workers[i].request_stop();
        }
    }
    std::jthread([&] { m_queue.Post([&] { queueRan = true; }); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queueRan; }, 10000));

    std::vector<std::string> expected;
    for (const Row& row : rows) {
        if (!row.retired) {
            expected.push_back(row.name);
        }
    }
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(label, "newer worker");
}

TEST_F(UiThreadQueueTest, AWaitedForJobOfAWorkerStoppedBeforeItRunsIsDropped)
{
    struct Row
    {
        const char* name;
        // Waits for a job that sets `ran`; whether the wait was not given up.
        std::function<bool(UiThreadQueue& queue, bool& ran)> wait;
    };
    const Row rows[] = {
        {"Call",
         [](UiThreadQueue& queue, bool& ran) {
             return queue
                 .Call([&ran] {
                     ran = true;
                     return 1;
                 })
                 .has_value();
         }},
        {"Await",
         [](UiThreadQueue& queue, bool& ran) {
             return queue.Await([&ran](UiThreadQueue::Completion complete) {
                 ran = true;
                 complete();
             });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A queue of its own: no batch timer of the row before runs the job before its wake-up.
        Receiver receiver;
        UiThreadQueue queue{receiver};
        std::stop_source worker;
        bool ran = false; // touched on the UI thread only
        std::promise<bool> waited;
        std::future<bool> result = waited.get_future();
        bool returned = false;
        // Woken for the job, before it runs: the worker is stopped and gives up its wait.
        receiver.atFirstWakeUp = [&] {
            worker.request_stop();
            returned = result.wait_for(10s) == std::future_status::ready;
            if (!returned) {
                queue.BeginShutdown(); // lets the test end
            }
        };
        std::jthread waiter([&] {
            gui::StopTokenScope scope(worker.get_token());
            waited.set_value(row.wait(queue, ran));
        });
        // The job comes to run in the same dispatch, right after the wake-up's action.
        const bool woken = RunUntilFirstWakeUp(receiver, queue);
        waiter.join();
        ASSERT_TRUE(woken);
        EXPECT_TRUE(returned);
        EXPECT_FALSE(result.get());
        EXPECT_FALSE(ran);
    }
}

// The two ways a worker's jobs stop reaching the UI thread.
enum class Ending
{
    kShutdown,
    kStopRequest,
};

const char* NameOf(Ending ending)
{
    return ending == Ending::kShutdown ? "Shutdown" : "StopRequest";
}

void PrintTo(Ending ending, std::ostream* out)
{
    *out << NameOf(ending);
}

class UiThreadQueueEndingTest : public UiThreadQueueTest,
                                public ::testing::WithParamInterface<Ending>
{
protected:
    void End(Ending ending, std::stop_source& worker)
    {
        if (ending == Ending::kShutdown) {
            m_queue.BeginShutdown();
        } else {
            worker.request_stop();
        }
    }

    // The other way, to free a worker the first one failed to free.
    void EndOtherwise(std::stop_source& worker)
    {
        End(GetParam() == Ending::kShutdown ? Ending::kStopRequest : Ending::kShutdown, worker);
    }
};

TEST_P(UiThreadQueueEndingTest, LaterJobsFromTheWorkerAreDroppedAndItsWaitsEndAtOnce)
{
    std::stop_source worker;
    End(GetParam(), worker);
    bool ran = false; // touched on the UI thread only
    std::optional<int> read = 0;
    bool awaited = true;
    std::jthread([&] {
        gui::StopTokenScope scope(worker.get_token());
        m_queue.Post([&] { ran = true; });
        read = m_queue.Call([&] {
            ran = true;
            return 1;
        });
        awaited = m_queue.Await([&](UiThreadQueue::Completion complete) {
            ran = true;
            complete();
        });
    }).join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(read, std::nullopt);
    EXPECT_FALSE(awaited);
}

TEST_P(UiThreadQueueEndingTest, AWaitingReadReturnsAtOnce)
{
    std::stop_source worker;
    std::promise<std::optional<int>> read;
    std::future<std::optional<int>> result = read.get_future();
    bool returned = false;
    // The UI thread has not run the read's job yet: only the ending can end the wait.
    m_receiver.atFirstWakeUp = [&] {
        End(GetParam(), worker);
        returned = result.wait_for(10s) == std::future_status::ready;
        if (!returned) {
            EndOtherwise(worker); // lets the test end
        }
    };
    std::jthread reader([&] {
        gui::StopTokenScope scope(worker.get_token());
        read.set_value(m_queue.Call([] { return 1; }));
    });
    const bool woken = RunUntilFirstWakeUp(m_receiver, m_queue);
    reader.join();
    ASSERT_TRUE(woken);
    EXPECT_TRUE(returned);
    EXPECT_EQ(result.get(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Endings, UiThreadQueueEndingTest,
                         ::testing::Values(Ending::kShutdown, Ending::kStopRequest),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(NameOf(info.param));
                         });

} // namespace
} // namespace chenglan::testing
