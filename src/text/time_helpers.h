#pragma once

#include "text/gbk_text.h"

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

namespace chenglan {

// A local date-time: days since 1899-12-30 00:00:00, counted straight on (also before that
// day). The operations work on it in whole seconds.
class DateTime
{
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : m_days(days) {}

    constexpr double Days() const { return m_days; }

    auto operator<=>(const DateTime&) const = default;

private:
    double m_days = 0;
};

// The zero-padded parts of a date-time: the year in plain digits, the others two digits.
struct DateTimeParts
{
    GbkText m_year;
    GbkText m_month;
    GbkText m_day;
    GbkText m_hour;
    GbkText m_minute;
    GbkText m_second;
};

// Units of DateTimeDiff and DateTimeAdd, numbered as the system numbers them.
enum class DateTimeUnit
{
    Day = 5,
    Hour = 6,
    Minute = 7,
    Second = 8,
};

using SystemTime = std::chrono::system_clock::time_point;

// Milliseconds since the Unix epoch followed by three millisecond digits: 13 digits; with
// secondsOnly its first 10 characters. True Unix time, whatever the machine's time zone.
GbkText UnixTimestampText(bool secondsOnly = false);
GbkText UnixTimestampText(SystemTime now, bool secondsOnly = false);

// A Unix time (seconds; a value above 9999999999 counts as milliseconds) as a date-time on
// the base 1970-01-01 08:00:00 (the wall clock of UTC+8, so received times read the same
// everywhere) or, with beijingBase false, 1970-01-01 00:00:00. Only the low 32 bits of the
// seconds count. Pure arithmetic: the machine's time zone plays no part.
DateTime UnixTimeToDateTime(std::int64_t unixTime, bool inSeconds = true, bool beijingBase = true);

// The date-time in one of 24 layouts: type 0 to 3 (words, "-" and ":", "/", no separators)
// times kind 0 to 5 (date and time, date, month and day, time, hour and minute, minute and
// second); the current local time when no date-time is given. Other types or kinds give
// "时间_到文本() 命令参数填写有误".
GbkText 时间_到文本(std::optional<DateTime> dateTime = std::nullopt, int type = 0, int kind = 0);

DateTimeParts SplitDateTime(DateTime dateTime);

// The local date and time now, in whole seconds.
DateTime GetCurrentDateTime();
DateTime GetCurrentDateTime(SystemTime now);

// A date-time from text: "2024-01-05 13:05:09", "2024/1/5", "2024年1月5日13时5分9秒" and the
// like (the time part optional). Text that is no date-time gives 100-01-01 00:00:00.
DateTime ToDateTime(std::string_view text);

// The whole units from b to a, truncated toward zero after adding half a second; a signed
// 32-bit number.
int DateTimeDiff(DateTime a, DateTime b, DateTimeUnit unit);

// The date-time n units later (earlier for a negative n).
DateTime DateTimeAdd(DateTime dateTime, DateTimeUnit unit, int n);

// The parts of a date-time taken to the nearest second.
int GetYear(DateTime dateTime);
int GetMonth(DateTime dateTime);
int GetDay(DateTime dateTime);
int GetHour(DateTime dateTime);
int GetMinute(DateTime dateTime);
int GetSecond(DateTime dateTime);

// The greatest integer not above the number (saturated at the int64 range).
std::int64_t IntFloor(double value);

// "%d年%d月%d日" followed by the time down to its last part that is not 0: "%d时%d分%d秒",
// "%d时%d分", "%d时" or nothing.
GbkText ToText(DateTime dateTime);

} // namespace chenglan
