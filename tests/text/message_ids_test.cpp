/*
 * Checks MessageIdSource against a clock the test controls and against the system clock. Each id
 * is 17 digits, and the first 13 are the clock's millisecond. That leaves four digits, so 10,000
 * ids fit in one millisecond. The tests check that ids never repeat, even across two threads. They
 * also check that the stamp never goes back when the clock does, and that it moves on once a
 * millisecond's ids are used up.
 */
#include "text/message_ids.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

using namespace chenglan;
using namespace std::chrono_literals;

namespace {

// The extra 456 microseconds check that the stamp is cut to whole milliseconds, so it must still
// read kStamp.
constexpr SystemTime::duration kMillisecond = 1704067200123ms + 456us;
constexpr const char* kStamp = "1704067200123";

// A clock that stands where the test puts it, between whole milliseconds.
class StoppedClock
{
public:
    MessageIdSource::Clock Source()
    {
        // The returned clock captures this, so the StoppedClock must outlive every source built
        // from it.
        return [this] { return SystemTime(m_now.load()); };
    }
    void Set(SystemTime::duration sinceEpoch) { m_now = sinceEpoch; }

private:
    // This is atomic because the two-thread test reads it from both threads at once.
    std::atomic<SystemTime::duration> m_now{kMillisecond};
};

// Every id is 17 digits and none repeats.
void ExpectDistinctIds(const std::vector<GbkText>& ids)
{
    std::set<GbkText> seen;
    for (const GbkText& id : ids) {
        ASSERT_EQ(id.size(), 17U) << id;
        ASSERT_EQ(id.find_first_not_of("0123456789"), GbkText::npos) << id;
        EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
    }
}

} // namespace

TEST(MessageIdSource, TenThousandIdsInOneMillisecondAllDiffer)
{
    StoppedClock clock;
    MessageIdSource source(clock.Source());
    std::vector<GbkText> ids;
    for (int i = 0; i < 10000; ++i) {
        ids.push_back(source.Next());
    }
    ASSERT_EQ(ids.size(), 10000U);
    ExpectDistinctIds(ids);
    for (const GbkText& id : ids) {
        ASSERT_EQ(id.substr(0, 13), kStamp) << id;
    }
}

TEST(MessageIdSource, TwoSendersAtOnceNeverShareAnId)
{
    StoppedClock clock;
    MessageIdSource source(clock.Source());
    constexpr int kPerSender = 5000;
    std::vector<GbkText> first;
    std::vector<GbkText> second;
    {
        std::jthread a([&] {
            for (int i = 0; i < kPerSender; ++i) {
                first.push_back(source.Next());
            }
        });
        std::jthread b([&] {
            for (int i = 0; i < kPerSender; ++i) {
                second.push_back(source.Next());
            }
        });
    }
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kPerSender));
    ASSERT_EQ(second.size(), static_cast<std::size_t>(kPerSender));
    std::vector<GbkText> all = first;
    all.insert(all.end(), second.begin(), second.end());
    ExpectDistinctIds(all);
}

TEST(MessageIdSource, TheStampFollowsTheClockAndNeverGoesBack)
{
    struct Step
    {
        const char* name;
        SystemTime::duration clock;
        int ids;
        const char* stamp; // of every id made at this step
    };
    const std::vector<Step> steps = {
        {"first millisecond", kMillisecond, 6000, "1704067200123"},
        {"a later one", kMillisecond + 5ms, 10, "1704067200128"},
        {"clock set back: stays on the later one", kMillisecond, 6000, "1704067200128"},
        {"its ids used up: on to the next", kMillisecond, 4000, nullptr},
    };
    StoppedClock clock;
    MessageIdSource source(clock.Source());
    std::vector<GbkText> all;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        clock.Set(step.clock);
        for (int i = 0; i < step.ids; ++i) {
            all.push_back(source.Next());
            if (step.stamp != nullptr) {
                ASSERT_EQ(all.back().substr(0, 13), step.stamp);
            }
        }
    }
    // The steps make 6,000 + 10 + 6,000 + 4,000 ids. At the last step ...128 already holds 6,010
    // ids, so 3,990 more fill it and the final 10 go to ...129.
    ASSERT_EQ(all.size(), 16010U);
    ExpectDistinctIds(all);
    // 10,000 ids fit into one millisecond: the last step fills ...128 and moves on to ...129.
    EXPECT_EQ(all.back().substr(0, 13), "1704067200129");
}

TEST(MessageIdSource, SystemClockIdsInATightLoopAllDiffer)
{
    // With the system clock, a tight loop makes many ids within one millisecond, and they still
    // must all differ.
    MessageIdSource source;
    std::vector<GbkText> ids;
    for (int i = 0; i < 10000; ++i) {
        ids.push_back(source.Next());
    }
    ASSERT_EQ(ids.size(), 10000U);
    ExpectDistinctIds(ids);
}
