/*
 * Checks the time helpers through table-driven cases: Unix timestamp text in milliseconds or
 * seconds, Unix values turned into DateTime with a Beijing or Unix base, the 时间_到文本 type and kind
 * layouts, ToDateTime parsing, splitting into padded parts, and date arithmetic. Zone-sensitive
 * cases run under ScopedTimeZone with POSIX TZ strings, where "<-05>5" is five hours behind UTC,
 * to show which results follow the machine zone and which do not. Calls that read the clock are
 * checked against readings taken just before and after them, so a second ending during the test
 * cannot fail it.
 */
#include "tests/support/scoped_time_zone.h"
#include "text/encoding.h"
#include "text/time_helpers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace chenglan;
using namespace std::chrono_literals;

namespace {

// Expected text is written as readable UTF-8 and converted here, so it compares with the GbkText
// the helpers return.
GbkText G(std::string_view utf8)
{
    return Utf8ToGbk(utf8);
}

// 2024-01-01 00:00:00 UTC.
constexpr std::int64_t kNewYear2024 = 1704067200;

// Builds an exact instant from whole Unix seconds plus milliseconds, so rows can give sub-second
// values without reading the clock.
SystemTime At(std::int64_t unixSeconds, std::chrono::milliseconds extra = 0ms)
{
    return SystemTime(std::chrono::seconds(unixSeconds)) + extra;
}

GbkText Format(DateTime dateTime)
{
    // Type 1 is the zero-padded "YYYY-MM-DD HH:MM:SS" layout, which keeps every field, unlike the
    // word form that drops zero fields.
    return 时间_到文本(dateTime, 1);
}

} // namespace

TEST(UnixTimestampText, MillisecondsAndSeconds)
{
    struct Row
    {
        const char* name;
        SystemTime now;
        bool secondsOnly;
        GbkText expected;
    };
    // The millisecond part is always three digits, so 5 ms makes the stamp end in 005; with
    // secondsOnly it is left off and ten digits remain.
    const std::vector<Row> table = {
        {"five milliseconds", At(kNewYear2024, 5ms), false, "1704067200005"},
        {"seconds only", At(kNewYear2024, 5ms), true, "1704067200"},
        {"twelve milliseconds", At(kNewYear2024, 12ms), false, "1704067200012"},
        {"three digits of milliseconds", At(kNewYear2024, 999ms), false, "1704067200999"},
        {"whole second", At(kNewYear2024), false, "1704067200000"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnixTimestampText(row.now, row.secondsOnly), row.expected);
    }
}

TEST(UnixTimestampText, IsTheUnixTimeInAnyTimeZone)
{
    // POSIX TZ offsets have the opposite sign to their names, so "<+08>-8" is eight hours ahead;
    // the half-hour zone covers a fractional offset.
    for (const char* zone : {"<-05>5", "<+0930>-9:30", "UTC0", "<+08>-8"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone timeZone(zone);
        EXPECT_EQ(UnixTimestampText(At(kNewYear2024, 5ms)), "1704067200005");

        // The stamp must lie between whole-second clock readings taken on either side of the call,
        // which still holds if a second ends during the call.
        const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        const GbkText stamp = UnixTimestampText(true);
        const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        ASSERT_EQ(stamp.size(), 10U);
        const std::int64_t seconds = std::stoll(stamp);
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, after);
        EXPECT_EQ(UnixTimestampText().size(), 13U);
    }
}

TEST(UnixTimeToDateTime, Table)
{
    struct Row
    {
        const char* name;
        std::int64_t value;
        bool inSeconds;
        bool beijingBase;
        GbkText expected;
    };
    // A Beijing base adds eight hours: 1704067200 shows 08:00:00, not 00:00:00. Values above
    // 9999999999 are divided by 1000 once, whatever inSeconds says; 10000000000 becomes 10000000
    // s, about 115.7 days, so 1970-04-27 01:46:40 in Beijing. The threshold itself keeps only its
    // low 32 bits: 9999999999 − 2×4294967296 = 1410065407, 2014-09-07 04:50:07 UTC. With inSeconds
    // false the division truncates toward zero, so −1500 ms is −1 s and shows 07:59:59.
    const std::vector<Row> table = {
        {"seconds, Beijing base", kNewYear2024, true, true, "2024-01-01 08:00:00"},
        {"seconds, Unix base", kNewYear2024, true, false, "2024-01-01 00:00:00"},
        {"milliseconds found by size", kNewYear2024 * 1000 + 123, true, true,
         "2024-01-01 08:00:00"},
        {"milliseconds with in-seconds false divide once", kNewYear2024 * 1000 + 123, false, true,
         "2024-01-01 08:00:00"},
        {"threshold counts as seconds, low 32 bits", 9999999999, true, true, "2014-09-07 12:50:07"},
        {"above the threshold is divided", 10000000000, true, true, "1970-04-27 01:46:40"},
        {"milliseconds below the threshold", 1500, false, true, "1970-01-01 08:00:01"},
        {"negative milliseconds truncate toward zero", -1500, false, true, "1970-01-01 07:59:59"},
        {"zero", 0, true, true, "1970-01-01 08:00:00"},
        {"last signed 32-bit second", 2147483647, true, false, "2038-01-19 03:14:07"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Format(UnixTimeToDateTime(row.value, row.inSeconds, row.beijingBase)),
                  row.expected);
    }
}

TEST(UnixTimeToDateTime, DoesNotDependOnTheMachineTimeZone)
{
    ScopedTimeZone timeZone("<-05>5");
    // The Beijing base is a fixed eight-hour shift, so the machine zone does not move the result.
    EXPECT_EQ(Format(UnixTimeToDateTime(kNewYear2024)), "2024-01-01 08:00:00");
}

TEST(时间_到文本, TypesAndKinds)
{
    const DateTime when = ToDateTime("2024-01-05 13:05:09");
    struct Row
    {
        int type;
        int kind;
        std::string expectedUtf8;
    };
    // Type picks separators (0 words, 1 dashes and colons, 2 slashes, 3 bare digits) and kind
    // picks fields (0 all, 1 date, 2 month and day, 3 time, 4 hour and minute, 5 minute and
    // second). Every kind but 0 pads to two digits. Each out-of-range type or kind here gives the
    // error text, not empty text.
    const std::vector<Row> table = {
        {0, 0, "2024年1月5日13时5分9秒"},
        {1, 0, "2024-01-05 13:05:09"},
        {2, 0, "2024/01/05 13/05/09"},
        {3, 0, "20240105130509"},
        {0, 1, "2024年01月05日"},
        {1, 1, "2024-01-05"},
        {2, 1, "2024/01/05"},
        {3, 1, "20240105"},
        {0, 2, "01月05日"},
        {1, 2, "01-05"},
        {2, 2, "01/05"},
        {3, 2, "0105"},
        {0, 3, "13时05分09秒"},
        {1, 3, "13:05:09"},
        {2, 3, "13/05/09"},
        {3, 3, "130509"},
        {0, 4, "13时05分"},
        {1, 4, "13:05"},
        {2, 4, "13/05"},
        {3, 4, "1305"},
        {0, 5, "05分09秒"},
        {1, 5, "05:09"},
        {2, 5, "05/09"},
        {3, 5, "0509"},
        {4, 0, "时间_到文本() 命令参数填写有误"},
        {-1, 0, "时间_到文本() 命令参数填写有误"},
        {0, 6, "时间_到文本() 命令参数填写有误"},
        {1, -1, "时间_到文本() 命令参数填写有误"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " kind " << row.kind);
        EXPECT_EQ(时间_到文本(when, row.type, row.kind), G(row.expectedUtf8));
    }
}

TEST(时间_到文本, WordFormDropsZeroTimePartsFromTheRight)
{
    struct Row
    {
        const char* text;
        std::string expectedUtf8;
    };
    // Only zero fields at the right end are dropped: 00:05:00 keeps "0时" because a later field is
    // non-zero, while midnight loses the whole time.
    const std::vector<Row> table = {
        {"2024-01-01 08:00:00", "2024年1月1日8时"},
        {"2024-01-01 00:00:00", "2024年1月1日"},
        {"2024-01-01 00:05:00", "2024年1月1日0时5分"},
        {"2024-01-01 00:00:01", "2024年1月1日0时0分1秒"},
        {"2024-12-31 23:59:59", "2024年12月31日23时59分59秒"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(时间_到文本(ToDateTime(row.text)), G(row.expectedUtf8));
        EXPECT_EQ(ToText(ToDateTime(row.text)), G(row.expectedUtf8));
    }
}

TEST(时间_到文本, WithoutDateTimeFormatsNow)
{
    // Either neighbouring reading is accepted, because the second may end between the calls.
    const GbkText before = 时间_到文本(GetCurrentDateTime(), 1);
    const GbkText now = 时间_到文本(std::nullopt, 1);
    const GbkText after = 时间_到文本(GetCurrentDateTime(), 1);
    EXPECT_TRUE(now == before || now == after) << now;

    const GbkText wordsBefore = ToText(GetCurrentDateTime());
    const GbkText words = 时间_到文本();
    const GbkText wordsAfter = ToText(GetCurrentDateTime());
    EXPECT_TRUE(words == wordsBefore || words == wordsAfter);
}

TEST(SplitDateTime, PadsAllButTheYear)
{
    // The year is not padded, so a three-digit year stays three digits.
    DateTimeParts parts = SplitDateTime(ToDateTime("805-03-04 05:06:07"));
    EXPECT_EQ(parts.m_year, "805");
    EXPECT_EQ(parts.m_month, "03");
    EXPECT_EQ(parts.m_day, "04");
    EXPECT_EQ(parts.m_hour, "05");
    EXPECT_EQ(parts.m_minute, "06");
    EXPECT_EQ(parts.m_second, "07");

    parts = SplitDateTime(ToDateTime("2024-11-25 23:59:58"));
    EXPECT_EQ(parts.m_year, "2024");
    EXPECT_EQ(parts.m_month, "11");
    EXPECT_EQ(parts.m_day, "25");
    EXPECT_EQ(parts.m_hour, "23");
    EXPECT_EQ(parts.m_minute, "59");
    EXPECT_EQ(parts.m_second, "58");
}

TEST(GetCurrentDateTime, IsTheLocalWallClock)
{
    {
        ScopedTimeZone timeZone("<+08>-8");
        // The instant is converted by the machine zone, and the 900 ms does not carry into the
        // seconds.
        EXPECT_EQ(Format(GetCurrentDateTime(At(kNewYear2024, 900ms))), "2024-01-01 08:00:00");
    }
    {
        ScopedTimeZone timeZone("<-05>5");
        EXPECT_EQ(Format(GetCurrentDateTime(At(kNewYear2024))), "2023-12-31 19:00:00");
    }
}

TEST(ToDateTime, Table)
{
    struct Row
    {
        const char* name;
        std::string text;
        GbkText expected;
    };
    // Dash, slash, word and digit-only forms are accepted, and missing time fields become zero.
    // Any failure, such as 2023-02-29, too few numbers, hour 24 or empty text, gives 0100-01-01
    // 00:00:00.
    const std::vector<Row> table = {
        {"full", "1970-01-01 08:00:00", "1970-01-01 08:00:00"},
        {"slashes, short numbers", "2024/1/5", "2024-01-05 00:00:00"},
        {"no seconds", "2024-01-05 13:05", "2024-01-05 13:05:00"},
        {"words", G("2024年1月5日13时5分9秒"), "2024-01-05 13:05:09"},
        {"digits only", "20240105130509", "2024-01-05 13:05:09"},
        {"date digits only", "20240105", "2024-01-05 00:00:00"},
        {"leap day", "2024-02-29", "2024-02-29 00:00:00"},
        {"no leap day", "2023-02-29", "0100-01-01 00:00:00"},
        {"not a date", "hello", "0100-01-01 00:00:00"},
        {"empty", "", "0100-01-01 00:00:00"},
        {"too few numbers", "2024-01", "0100-01-01 00:00:00"},
        {"hour out of range", "2024-01-01 24:00:00", "0100-01-01 00:00:00"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const DateTimeParts parts = SplitDateTime(ToDateTime(row.text));
        // SplitDateTime leaves the fallback year as "100", so one zero is added to match the
        // four-digit expected text.
        const GbkText year = parts.m_year.size() < 4 ? "0" + parts.m_year : parts.m_year;
        EXPECT_EQ(year + "-" + parts.m_month + "-" + parts.m_day + " " + parts.m_hour + ":" +
                      parts.m_minute + ":" + parts.m_second,
                  row.expected);
    }
    // DateTime counts days from 1899-12-30, with the time as a fraction: noon the next day is 1.5.
    EXPECT_EQ(ToDateTime("1899-12-30").Days(), 0.0);
    EXPECT_EQ(ToDateTime("1899-12-31 12:00:00").Days(), 1.5);
}

TEST(DateTimeOperations, DiffAddPartsFloor)
{
    const DateTime base = ToDateTime("1970-01-01 08:00:00");
    const DateTime later = ToDateTime("2024-01-01 08:00:00");
    EXPECT_EQ(DateTimeDiff(later, base, DateTimeUnit::Second), 1704067200);
    EXPECT_EQ(DateTimeDiff(later, base, DateTimeUnit::Day), 19723);
    EXPECT_EQ(DateTimeDiff(base, base, DateTimeUnit::Second), 0);
    EXPECT_EQ(DateTimeDiff(DateTimeAdd(base, DateTimeUnit::Second, 10), base, DateTimeUnit::Second),
              10);
    EXPECT_EQ(Format(DateTimeAdd(later, DateTimeUnit::Second, -1)), "2024-01-01 07:59:59");
    // Adding carries across fields and days: 61 minutes past 08:00 is 09:01, and −9 hours goes
    // back into 2023.
    EXPECT_EQ(Format(DateTimeAdd(later, DateTimeUnit::Minute, 61)), "2024-01-01 09:01:00");
    EXPECT_EQ(Format(DateTimeAdd(later, DateTimeUnit::Hour, -9)), "2023-12-31 23:00:00");
    EXPECT_EQ(Format(DateTimeAdd(later, DateTimeUnit::Day, 31)), "2024-02-01 08:00:00");

    const DateTime when = ToDateTime("2024-01-05 13:05:09");
    EXPECT_EQ(GetYear(when), 2024);
    EXPECT_EQ(GetMonth(when), 1);
    EXPECT_EQ(GetDay(when), 5);
    EXPECT_EQ(GetHour(when), 13);
    EXPECT_EQ(GetMinute(when), 5);
    EXPECT_EQ(GetSecond(when), 9);
    // Parts are taken to the nearest second.
    EXPECT_EQ(GetSecond(DateTime(when.Days() + 0.6 / 86400)), 10);
    EXPECT_EQ(GetSecond(DateTime(when.Days() + 0.4 / 86400)), 9);

    // IntFloor rounds toward negative infinity, so −1.5 gives −2.
    EXPECT_EQ(IntFloor(1.5), 1);
    EXPECT_EQ(IntFloor(-1.5), -2);
    EXPECT_EQ(IntFloor(1704067200123.0 / 1000.0), 1704067200);
}
