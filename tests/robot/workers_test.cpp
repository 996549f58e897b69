/*
 * Tests WorkerSet, which starts and tracks login, logout and send worker threads whose bodies
 * receive a std::stop_token. Only one login worker is current: starting a new one requests stop on
 * the old one before the start returns. Send workers run side by side and can be stopped as a
 * group. StopAllAndJoin stops and joins every worker and refuses later starts. WaitForStop stands
 * in for blocking work, and WaitUntil polls, because workers end on their own threads.
 */
#include "robot/workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <list>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace chenglan {
namespace {

// Blocks until the token is stopped, as a request aborted by its stop token does.
void WaitForStop(std::stop_token stop)
{
    // The mutex and condition variable are local, and nothing ever notifies them. The predicate is
    // always false, so only a stop request on the token makes the std::condition_variable_any wait
    // return.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait(lock, stop, [] { return false; });
}

bool WaitUntil(const std::function<bool()>& condition)
{
    // Polls every millisecond for up to 20000 tries, about 20 s, then returns the condition's last
    // value, so a timeout gives false.
    for (int i = 0; i < 20000 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

TEST(WorkerSet, ASecondLoginWorkerRetiresTheFirst)
{
    WorkerSet workers;
    std::atomic<bool> firstStopped{false};
    std::atomic<bool> secondStopped{false};
    ASSERT_TRUE(workers.StartLoginWorker([&](std::stop_token stop) {
        WaitForStop(stop);
        firstStopped = true;
    }));
    ASSERT_TRUE(workers.StartLoginWorker([&](std::stop_token stop) {
        WaitForStop(stop);
        secondStopped = true;
    }));
    EXPECT_TRUE(WaitUntil([&] { return firstStopped.load(); }));
    EXPECT_FALSE(secondStopped.load());
    EXPECT_EQ(workers.LoginWorkersStarted(), 2u);
    // The count falls to 1 only once the retired worker's thread has actually ended.
    EXPECT_TRUE(WaitUntil([&] { return workers.RunningCount() == 1; }));
    workers.StopAllAndJoin();
    EXPECT_TRUE(secondStopped.load());
    EXPECT_EQ(workers.RunningCount(), 0u);
}

TEST(WorkerSet, ALoginWorkerStartsItsOwnSuccessor)
{
    WorkerSet workers;
    std::atomic<int> generation{0};
    std::atomic<bool> lastRunning{false};
    std::function<void(std::stop_token)> body;
    // The lambda captures body by reference, so each generation starts the next one through the
    // same std::function.
    body = [&](std::stop_token stop) {
        int mine = ++generation;
        if (mine < 3) {
            // An expired code: start the next worker, which retires this one, then end.
            workers.StartLoginWorker(body);
            // By the time StartLoginWorker returns, the starting worker's own token is already
            // stopped.
            EXPECT_TRUE(stop.stop_requested());
            return;
        }
        lastRunning = true;
        WaitForStop(stop);
    };
    ASSERT_TRUE(workers.StartLoginWorker(body));
    EXPECT_TRUE(WaitUntil([&] { return lastRunning.load(); }));
    // Generations 1 and 2 each start a successor, and generation 3 stays running.
    EXPECT_EQ(generation.load(), 3);
    workers.StopAllAndJoin();
    EXPECT_EQ(workers.RunningCount(), 0u);
}

TEST(WorkerSet, AnEndedLoginWorkerStaysTheCurrentOneUntilANewerOneStarts)
{
    WorkerSet workers;
    std::promise<std::stop_token> firstToken;
    std::promise<std::stop_token> secondToken;
    ASSERT_TRUE(
        workers.StartLoginWorker([&](std::stop_token stop) { firstToken.set_value(stop); }));
    const std::stop_token first = firstToken.get_future().get();
    // The body has ended and no thread is running, yet its token is still the current one.
    ASSERT_TRUE(WaitUntil([&] { return workers.RunningCount() == 0; }));
    EXPECT_TRUE(workers.IsCurrentLoginWorker(first));

    // A send worker's start joins the ended one; that does not retire it.
    ASSERT_TRUE(workers.StartSendWorker([](std::stop_token) {}));
    EXPECT_TRUE(workers.IsCurrentLoginWorker(first));
    EXPECT_FALSE(first.stop_requested());

    ASSERT_TRUE(workers.StartLoginWorker([&](std::stop_token stop) {
        secondToken.set_value(stop);
        WaitForStop(stop);
    }));
    const std::stop_token second = secondToken.get_future().get();
    EXPECT_FALSE(workers.IsCurrentLoginWorker(first));
    EXPECT_TRUE(workers.IsCurrentLoginWorker(second));
    // A default token has no stop state and never matches.
    EXPECT_FALSE(workers.IsCurrentLoginWorker(std::stop_token()));
    workers.StopAllAndJoin();
    // After StopAllAndJoin no token counts as current.
    EXPECT_FALSE(workers.IsCurrentLoginWorker(second));
}

TEST(WorkerSet, StopAllAndJoinReturnsWithBlockedWorkersAndRefusesNewOnes)
{
    WorkerSet workers;
    std::atomic<int> stopped{0};
    workers.StartLoginWorker([&](std::stop_token stop) {
        WaitForStop(stop);
        ++stopped;
    });
    for (int i = 0; i < 3; ++i) {
        workers.StartSendWorker([&](std::stop_token stop) {
            WaitForStop(stop);
            ++stopped;
        });
    }
    EXPECT_TRUE(WaitUntil([&] { return workers.RunningCount() == 4; }));
    workers.StopAllAndJoin();
    EXPECT_EQ(stopped.load(), 4);
    // Starts after StopAllAndJoin are refused and return false.
    EXPECT_FALSE(workers.StartLoginWorker([](std::stop_token) {}));
    EXPECT_FALSE(workers.StartSendWorker([](std::stop_token) {}));
}

TEST(WorkerSet, SendWorkersRunSideBySide)
{
    WorkerSet workers;
    std::atomic<int> running{0};
    for (int i = 0; i < 2; ++i) {
        workers.StartSendWorker([&](std::stop_token stop) {
            ++running;
            WaitForStop(stop);
        });
    }
    EXPECT_TRUE(WaitUntil([&] { return running.load() == 2; }));
    EXPECT_EQ(workers.LoginWorkersStarted(), 0u);
}

TEST(WorkerSet, StoppingTheSendsStopsSendWorkersOnly)
{
    struct Row
    {
        const char* name;
        // A pointer to member, since all three start functions take a WorkerSet::Body and return
        // bool.
        bool (WorkerSet::*start)(WorkerSet::Body);
        bool stopped;
    };
    const Row rows[] = {
        {"login worker", &WorkerSet::StartLoginWorker, false},
        {"send worker", &WorkerSet::StartSendWorker, true},
        {"logout worker", &WorkerSet::StartLogoutWorker, false},
        {"second send worker", &WorkerSet::StartSendWorker, true},
    };
    // Outlive the workers that fill them.
    std::list<std::promise<std::stop_token>> started;
    WorkerSet workers;
    std::vector<std::stop_token> tokens;
    for (const Row& row : rows) {
        // std::list never moves its elements on emplace_back, so the reference each worker
        // captured stays valid.
        std::promise<std::stop_token>& token = started.emplace_back();
        ASSERT_TRUE((workers.*row.start)([&token](std::stop_token stop) {
            token.set_value(stop);
            WaitForStop(stop);
        }));
        // get() blocks until the worker runs, so tokens line up with rows in order.
        tokens.push_back(token.get_future().get());
    }
    workers.StopSendWorkers();
    ASSERT_EQ(tokens.size(), std::size(rows));
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(tokens[i].stop_requested(), rows[i].stopped);
    }
    // Only the login and logout workers are left running.
    EXPECT_TRUE(WaitUntil([&] { return workers.RunningCount() == 2; }));
    // The logout worker is not counted among login workers started.
    EXPECT_EQ(workers.LoginWorkersStarted(), 1u);
    workers.StopAllAndJoin();
    EXPECT_EQ(workers.RunningCount(), 0u);
}

} // namespace
} // namespace chenglan
