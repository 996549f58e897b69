/*
 * Unit tests for WorkerSet, SessionState and ReadSettings, run without any GUI or network. Worker
 * bodies block in WaitForStop until their stop token fires, which stands in for an aborted
 * request. WaitUntil polls for state that another thread sets. The WorkerSet tests cover three
 * rules: only one login worker is current at a time, send workers run side by side, and
 * StopAllAndJoin stops and joins every worker and then refuses new ones. The SessionState tests
 * check clearing and that merges into the cookie jar from concurrent threads are not lost.
 */
#include "robot/core/session_state.h"
#include "robot/core/settings.h"
#include "robot/workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace chenglan {
namespace {

// Blocks until the token is stopped, as a request aborted by its stop token does.
void WaitForStop(std::stop_token stop)
{
    std::mutex mutex;
    // Nothing ever notifies this variable, and the predicate is always false, so the wait returns
    // only when stop is requested.
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait(lock, stop, [] { return false; });
}

bool WaitUntil(const std::function<bool()>& condition)
{
    // Polls every millisecond for up to 20000 tries, about 20 s. It then reports the condition
    // once more, so a state reached on the last sleep still counts.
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
    // Starting a second login worker requests stop on the first. The first then ends, while the
    // second keeps blocking.
    ASSERT_TRUE(workers.StartLoginWorker([&](std::stop_token stop) {
        WaitForStop(stop);
        secondStopped = true;
    }));
    EXPECT_TRUE(WaitUntil([&] { return firstStopped.load(); }));
    EXPECT_FALSE(secondStopped.load());
    EXPECT_EQ(workers.LoginWorkersStarted(), 2u);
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
    body = [&](std::stop_token stop) {
        int mine = ++generation;
        if (mine < 3) {
            // An expired code: start the next worker, which retires this one, then end.
            workers.StartLoginWorker(body);
            EXPECT_TRUE(stop.stop_requested());
            return;
        }
        lastRunning = true;
        WaitForStop(stop);
    };
    ASSERT_TRUE(workers.StartLoginWorker(body));
    EXPECT_TRUE(WaitUntil([&] { return lastRunning.load(); }));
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
    // The first worker returned by itself, without being stopped, yet it is still the current
    // login worker.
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
    // A default stop_token has no stop state and never matches a worker.
    EXPECT_FALSE(workers.IsCurrentLoginWorker(std::stop_token()));
    workers.StopAllAndJoin();
    // After StopAllAndJoin, no login worker is current.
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
    // Returns only after all four blocked workers have seen their stop and finished.
    workers.StopAllAndJoin();
    EXPECT_EQ(stopped.load(), 4);
    // Once stopped, the set refuses both kinds of worker and reports it by returning false.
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
    // Send workers are not counted as login workers.
    EXPECT_EQ(workers.LoginWorkersStarted(), 0u);
}

TEST(SessionState, StartsEmptyAndIsClearedWhole)
{
    SessionState session;
    SessionFields empty = session.Snapshot();
    EXPECT_EQ(empty.Sid, "");
    EXPECT_EQ(empty.SyncKeyString, "");
    session.Update([](SessionFields& fields) {
        fields.Sid = "sid";
        fields.Cookies = "a=1";
        fields.SyncKeyString = "1_100|2_200";
    });
    session.Set(&SessionFields::WebHost, "wx.qq.com");
    EXPECT_EQ(session.Get(&SessionFields::WebHost), "wx.qq.com");
    EXPECT_EQ(session.Snapshot().SyncKeyString, "1_100|2_200");
    session.Clear();
    SessionFields cleared = session.Snapshot();
    EXPECT_EQ(cleared.Sid, "");
    EXPECT_EQ(cleared.Cookies, "");
    EXPECT_EQ(cleared.WebHost, "");
}

TEST(SessionState, MergesIntoTheJarAsItStandsSoNoMergeIsLost)
{
    SessionState session;
    constexpr int kThreads = 4;
    constexpr int kMerges = 250;
    {
        // The jthreads join when this block ends, so every merge is done before the jar is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&session, t] {
                for (int i = 0; i < kMerges; ++i) {
                    // Each merge builds on the jar as it stands at that moment. A merge that wrote
                    // over a stale jar would drop the items others added and lower the count
                    // below.
                    session.MergeIntoJar([&](const GbkText& jar) {
                        GbkText item = "c" + std::to_string(t) + "_" + std::to_string(i) + "=1";
                        return jar.empty() ? item : jar + "; " + item;
                    });
                }
            });
        }
    }
    GbkText jar = session.Get(&SessionFields::Cookies);
    // Items are joined by "; ", so the count is one more than the semicolons. For example,
    // "c0_0=1; c1_0=1" has one ';' and two items.
    std::size_t items = jar.empty() ? 0 : 1;
    for (char c : jar) {
        items += c == ';' ? 1 : 0;
    }
    EXPECT_EQ(items, static_cast<std::size_t>(kThreads * kMerges));
}

// The variables over the defaults, given through a lookup: the process's environment is never
// written while workers of other tests may read it.
TEST(Settings, VariablesReplaceTheDefaultsWhenSetAndNotEmpty)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> variables;
        Settings expected;
    };
    Settings changed;
    changed.loginHost = "login.test";
    changed.appId = "wx1";
    changed.pushPrefix = "push.";
    const Case cases[] = {
        {"none set", {}, Settings{}},
        {"empty values keep the defaults",
         {{"CHENGLAN_LOGIN_HOST", ""}, {"CHENGLAN_QR_HOST", ""}, {"CHENGLAN_APPID", ""}},
         Settings{}},
        {"each set",
         {{"CHENGLAN_LOGIN_HOST", "login.test"},
          {"CHENGLAN_QR_HOST", ""},
          {"CHENGLAN_APPID", "wx1"},
          {"CHENGLAN_PUSH_PREFIX", "push."}},
         changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unknown names give nullptr. Known names give a pointer into the map's string, which
        // stays alive through the whole case.
        Settings read = ReadSettings([&](const char* name) -> const char* {
            auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(read.loginHost, c.expected.loginHost);
        EXPECT_EQ(read.qrHost, c.expected.qrHost);
        EXPECT_EQ(read.appId, c.expected.appId);
        EXPECT_EQ(read.pushPrefix, c.expected.pushPrefix);
    }
    // The defaults that the cases above fall back to.
    EXPECT_EQ(Settings{}.loginHost, "login.wx.qq.com");
    EXPECT_EQ(Settings{}.qrHost, "login.weixin.qq.com");
    EXPECT_EQ(Settings{}.appId, "wx782c26e4c19acffb");
    EXPECT_EQ(Settings{}.pushPrefix, "webpush.");
}

} // namespace
} // namespace chenglan
