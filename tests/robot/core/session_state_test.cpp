/*
 * Tests SessionState. Fields start empty, are written through Update and Set, and are read through
 * Snapshot and Get; Clear empties them again. MergeIntoJar is called concurrently from several
 * threads, and each call must apply on top of the jar exactly as the previous call left it.
 */
#include "robot/core/session_state.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace chenglan {
namespace {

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
        // The jthreads join when this vector leaves the block, so every merge has finished before
        // the jar is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&session, t] {
                for (int i = 0; i < kMerges; ++i) {
                    // Each merge appends one item to the jar it is handed; if two merges were
                    // given the same old jar, one item would be lost.
                    session.MergeIntoJar([&](const GbkText& jar) {
                        GbkText item = "c" + std::to_string(t) + "_" + std::to_string(i) + "=1";
                        return jar.empty() ? item : jar + "; " + item;
                    });
                }
            });
        }
    }
    GbkText jar = session.Get(&SessionFields::Cookies);
    // Counts items as one plus the number of semicolons: 4 threads × 250 merges should give 999
    // separators and 1000 items.
    std::size_t items = jar.empty() ? 0 : 1;
    for (char c : jar) {
        items += c == ';' ? 1 : 0;
    }
    EXPECT_EQ(items, static_cast<std::size_t>(kThreads * kMerges));
}

} // namespace
} // namespace chenglan
