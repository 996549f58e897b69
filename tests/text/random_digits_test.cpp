/*
 * Tests the digit-drawing functions with counters the test controls. MapIntoRange is pinned to
 * exact values. RandomInRange must stay in range, reach both ends and spread evenly however the
 * counter moves, and RandomDigits must honour its mode and read the counter once per digit.
 * Counters that stand still or step regularly show the result doesn't hang on the counter alone. A
 * thread test shows that threads with identical counters still draw different digits.
 */
#include "text/random_digits.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace chenglan;

namespace {

// Counters of machines the digits must not depend on.
struct CounterCase
{
    const char* name;
    std::uint32_t first;
    std::uint32_t step;
};

// The 2^32 - 1 row checks the top of the counter's range. Steps of 2^16 leave the low 16 bits at 7
// on every read.
const std::vector<CounterCase> kCounters = {
    {"moves in steps of 20", 1000, 20},
    {"stands still at 0", 0, 0},
    {"stands still at 2^32 - 1", 0xFFFFFFFFU, 0},
    {"moves in steps of 2^16", 7, 0x10000},
};

// Reads the case's counter and counts the reads.
struct SteppingCounter
{
    explicit SteppingCounter(const CounterCase& counterCase)
        : next(counterCase.first), step(counterCase.step)
    {
    }

    CounterSource Source()
    {
        // The lambda captures this, so the counter must outlive the source. next wraps modulo 2^32
        // because it is unsigned.
        return [this] {
            ++reads;
            const std::uint32_t value = next;
            next += step;
            return value;
        };
    }

    std::uint32_t next;
    std::uint32_t step;
    std::size_t reads = 0;
};

// How often each digit 0 to 9 stands in the texts.
std::array<int, 10> DigitCounts(const std::string& digits)
{
    std::array<int, 10> counts{};
    for (char c : digits) {
        // at() throws on any character that is not a digit, so a stray character fails the test
        // instead of being miscounted.
        ++counts.at(static_cast<std::size_t>(c - '0'));
    }
    return counts;
}

} // namespace

TEST(MapIntoRange, TheMultiplyAndAddOfADraw)
{
    struct Row
    {
        const char* name;
        std::uint32_t value;
        int low;
        int high;
        int expected;
    };
    // Every draw of 0 lands 7 above low, modulo the range's size: 7 in 0..9, 1 + 2 in 1..5, -5 + 7
    // in -5..5 and -10 + 7 in -10..-1. The full int range has 2^32 values, so the result is
    // INT32_MIN + 7.
    const std::vector<Row> table = {
        {"0 to 0..9", 0, 0, 9, 7},
        {"1 to 0..9", 1, 0, 9, 0},
        {"2 to 0..9", 2, 0, 9, 3},
        {"3 to 0..9", 3, 0, 9, 6},
        {"2^32-1 to 0..9", 0xFFFFFFFFU, 0, 9, 0},
        {"0 to 1..5", 0, 1, 5, 3},
        {"single value", 12345, 5, 5, 5},
        {"negative low", 0, -5, 5, 2},
        {"negative range", 0, -10, -1, -3},
        {"full range wraps instead of failing", 0, INT32_MIN, INT32_MAX, INT32_MIN + 7},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MapIntoRange(row.value, row.low, row.high), row.expected);
    }
}

TEST(RandomInRange, DigitsVaryEvenlyWhateverTheCounterDoes)
{
    constexpr int kDraws = 10000;
    for (const CounterCase& counterCase : kCounters) {
        SCOPED_TRACE(counterCase.name);
        SteppingCounter counter(counterCase);
        std::string digits;
        for (int i = 0; i < kDraws; ++i) {
            const int digit = RandomInRange(0, 9, counter.Source());
            ASSERT_GE(digit, 0);
            ASSERT_LE(digit, 9);
            digits.push_back(static_cast<char>('0' + digit));
        }
        // Exactly one counter read per draw, whatever the counter returns.
        EXPECT_EQ(counter.reads, static_cast<std::size_t>(kDraws));
        // 1,000 each on average; the bounds lie more than six standard deviations out.
        const std::array<int, 10> counts = DigitCounts(digits);
        for (int digit = 0; digit < 10; ++digit) {
            EXPECT_GT(counts[digit], 800) << "digit " << digit;
            EXPECT_LT(counts[digit], 1200) << "digit " << digit;
        }
    }
}

TEST(RandomInRange, StaysInRangeAndReachesBothEnds)
{
    struct Row
    {
        const char* name;
        int low;
        int high;
    };
    const std::vector<Row> table = {
        {"digits", 0, 9},        {"one to five", 1, 5},
        {"negative low", -3, 3}, {"negative range", -10, -1},
        {"single value", 5, 5},  {"two values", 0, 1},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // Each row uses the counter that steps by 20 from 1000.
        SteppingCounter counter(kCounters.front());
        bool sawLow = false;
        bool sawHigh = false;
        for (int i = 0; i < 2000; ++i) {
            const int value = RandomInRange(row.low, row.high, counter.Source());
            ASSERT_GE(value, row.low);
            ASSERT_LE(value, row.high);
            sawLow = sawLow || value == row.low;
            sawHigh = sawHigh || value == row.high;
        }
        EXPECT_TRUE(sawLow);
        EXPECT_TRUE(sawHigh);
    }
    // Called without a counter, only the range of the result is checked.
    for (int i = 0; i < 1000; ++i) {
        const int value = RandomInRange(-3, 3);
        ASSERT_GE(value, -3);
        ASSERT_LE(value, 3);
    }
}

TEST(RandomInRange, EmptyRangeGivesZeroWithoutReadingTheCounter)
{
    SteppingCounter counter(kCounters.front());
    // Low above high is an empty range: the result is 0 and the counter is never read.
    EXPECT_EQ(RandomInRange(9, 0, counter.Source()), 0);
    EXPECT_EQ(RandomInRange(0, -1, counter.Source()), 0);
    EXPECT_EQ(counter.reads, 0U);
}

TEST(RandomDigits, EveryDigitOfTheModeAndNoOther)
{
    struct Row
    {
        const char* name;
        int mode;
        const char* allowed;
    };
    // Modes other than kAnyDigits and kOddDigits give even digits in these rows: 2, -1 and 7 all
    // expect 0, 2, 4, 6 and 8.
    const std::vector<Row> table = {
        {"any", kAnyDigits, "0123456789"}, {"odd", kOddDigits, "13579"}, {"even 2", 2, "02468"},
        {"even -1", -1, "02468"},          {"even 7", 7, "02468"},
    };
    constexpr int kCount = 1000;
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // A counter that stands still: the digits must vary all the same.
        SteppingCounter counter(kCounters[1]);
        const GbkText digits = RandomDigits(kCount, row.mode, counter.Source());
        ASSERT_EQ(digits.size(), static_cast<std::size_t>(kCount));
        EXPECT_EQ(counter.reads, static_cast<std::size_t>(kCount)) << "one draw per digit";
        EXPECT_EQ(digits.find_first_not_of(row.allowed), GbkText::npos) << digits;
        // Each allowed digit must show up at least once among the 1,000.
        for (const char* c = row.allowed; *c != '\0'; ++c) {
            EXPECT_NE(digits.find(*c), GbkText::npos) << *c;
        }
    }
}

TEST(RandomDigits, NoDigitsForACountOfZeroOrLess)
{
    // Both a zero and a negative count give empty text without a single read.
    for (int count : {0, -3}) {
        SCOPED_TRACE(count);
        SteppingCounter counter(kCounters.front());
        EXPECT_EQ(RandomDigits(count, kAnyDigits, counter.Source()), "");
        EXPECT_EQ(counter.reads, 0U);
    }
    // With no counter given, 15 digits still come out, each in 0 to 9.
    const GbkText id = RandomDigits(15);
    ASSERT_EQ(id.size(), 15U);
    EXPECT_EQ(id.find_first_not_of("0123456789"), GbkText::npos);
}

TEST(RandomDigits, EachThreadDrawsDigitsOfItsOwn)
{
    // The same counter in two threads: only the threads' own generators tell them apart.
    constexpr int kThreads = 4;
    // The vector is sized up front so each thread writes only its own element and the vector never
    // reallocates while threads run.
    std::vector<GbkText> texts(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&texts, t] {
                // Each thread builds its own counter standing at 0, so all four see the same
                // counter values.
                SteppingCounter counter(kCounters[1]);
                texts[static_cast<std::size_t>(t)] = RandomDigits(32, kAnyDigits, counter.Source());
            });
        }
    }
    for (int a = 0; a < kThreads; ++a) {
        ASSERT_EQ(texts[a].size(), 32U);
        for (int b = a + 1; b < kThreads; ++b) {
            EXPECT_NE(texts[a], texts[b]) << "threads " << a << " and " << b;
        }
    }
}
