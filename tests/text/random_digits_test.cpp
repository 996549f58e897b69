#include "text/random_digits.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace chenglan;

namespace {

// A counter that gives the listed values in turn and counts how often it was read.
class ScriptedCounter
{
public:
    explicit ScriptedCounter(std::vector<std::uint32_t> values) : m_values(std::move(values)) {}

    CounterSource Source()
    {
        return [this] { return m_values[m_reads++ % m_values.size()]; };
    }

    std::size_t Reads() const { return m_reads; }

private:
    std::vector<std::uint32_t> m_values;
    std::size_t m_reads = 0;
};

} // namespace

TEST(RandomInRange, MapsTheCounterValue)
{
    struct Row
    {
        const char* name;
        std::uint32_t counter;
        int low;
        int high;
        int expected;
    };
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
        ScriptedCounter counter({row.counter});
        EXPECT_EQ(RandomInRange(row.low, row.high, counter.Source()), row.expected);
        EXPECT_EQ(counter.Reads(), 1U);
    }
}

TEST(RandomInRange, EmptyRangeGivesZeroWithoutReadingTheCounter)
{
    ScriptedCounter counter({0});
    EXPECT_EQ(RandomInRange(9, 0, counter.Source()), 0);
    EXPECT_EQ(counter.Reads(), 0U);
}

TEST(RandomInRange, DefaultCounterStaysInRange)
{
    for (int i = 0; i < 1000; ++i) {
        int value = RandomInRange(-3, 3);
        ASSERT_GE(value, -3);
        ASSERT_LE(value, 3);
    }
}

TEST(RandomDigits, OneDrawPerDigitByMode)
{
    struct Row
    {
        const char* name;
        int count;
        int mode;
        std::vector<std::uint32_t> counter;
        GbkText expected;
    };
    const std::vector<Row> table = {
        {"any digit", 4, kAnyDigits, {0, 1, 2, 3}, "7036"},
        {"odd", 1, kOddDigits, {0}, "5"},
        {"even", 1, kEvenDigits, {0}, "4"},
        {"other mode is even", 1, -1, {0}, "4"},
        {"mode 7 is even", 1, 7, {0}, "4"},
        {"zero count", 0, kAnyDigits, {0}, ""},
        {"negative count", -3, kAnyDigits, {0}, ""},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        ScriptedCounter counter(row.counter);
        EXPECT_EQ(RandomDigits(row.count, row.mode, counter.Source()), row.expected);
        EXPECT_EQ(counter.Reads(), static_cast<std::size_t>(std::max(row.count, 0)));
    }
}

TEST(RandomDigits, DigitsOfEveryMode)
{
    struct Row
    {
        const char* name;
        int mode;
        const char* allowed;
    };
    const std::vector<Row> table = {
        {"any", kAnyDigits, "0123456789"}, {"odd", kOddDigits, "13579"}, {"even 2", 2, "02468"},
        {"even -1", -1, "02468"},          {"even 7", 7, "02468"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // Every counter value in a range wide enough to reach every digit.
        std::uint32_t next = 0;
        GbkText digits = RandomDigits(40, row.mode, [&next] { return next++; });
        ASSERT_EQ(digits.size(), 40U);
        EXPECT_EQ(digits.find_first_not_of(row.allowed), GbkText::npos) << digits;
        for (const char* c = row.allowed; *c != '\0'; ++c) {
            EXPECT_NE(digits.find(*c), GbkText::npos) << *c;
        }
    }
    GbkText id = RandomDigits(15);
    ASSERT_EQ(id.size(), 15U);
    EXPECT_EQ(id.find_first_not_of("0123456789"), GbkText::npos);
}
