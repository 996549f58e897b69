/*
 * Checks that ComInitialize and ComUninitialize keep a nesting count per thread, read through
 * ComInitializeDepth: nested pairs put it back where it was, another thread counts from its own
 * start, and an unmatched uninitialize leaves zero.
 */
#include "platform/com/com.h"

#include <gtest/gtest.h>
#include <thread>

using namespace chenglan;

TEST(Com, NestedCallsLeaveTheThreadAsItWas)
{
    const int before = ComInitializeDepth();
    ComInitialize();
    ComInitialize();
    EXPECT_EQ(ComInitializeDepth(), before + 2);
    ComUninitialize();
    ComUninitialize();
    EXPECT_EQ(ComInitializeDepth(), before);
}

TEST(Com, EveryThreadCountsForItself)
{
    ComInitialize();
    int otherDepth = -1;
    std::thread other([&otherDepth] {
        ComInitialize();
        otherDepth = ComInitializeDepth();
        ComUninitialize();
    });
    other.join();
    EXPECT_EQ(otherDepth, 1);
    // The other thread's calls left this thread's count at the 1 from its own call.
    EXPECT_EQ(ComInitializeDepth(), 1);
    ComUninitialize();
}

TEST(Com, UnmatchedStopDoesNothing)
{
    ComUninitialize();
    // Expecting 0 relies on earlier tests on this thread having balanced their calls.
    EXPECT_EQ(ComInitializeDepth(), 0);
    ComInitialize();
    EXPECT_EQ(ComInitializeDepth(), 1);
    ComUninitialize();
}
