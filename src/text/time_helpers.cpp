/*
 * Converts between DateTime, a count of days since 1899-12-30 held as a double, and calendar
 * parts, Unix times, clock readings and GB18030 text. Most operations pass through ToSeconds,
 * which rounds to whole seconds and clamps to the years 100 to 9999, then through ToCivil or
 * FromSeconds. MakeDateTime goes the other way, from calendar parts through std::chrono's civil
 * calendar. Parsing uses ReadNumbers and SeparatorLength; formatting uses SplitDateTime's padded
 * parts or ToText. No state is kept between calls; the current time comes from the system clock
 * and, for GetCurrentDateTime, the machine's local time zone.
 */
#include "text/time_helpers.h"

#include "text/text_helpers.h"

#include <array>
#include <cmath>
#include <ctime>
#include <limits>
#include <string_view>
#include <vector>

namespace chenglan {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kDaysBeforeUnixEpoch = 25569;
// Half a second in days: differences are rounded by it before they are cut.
constexpr double kHalfSecondInDays = 5.787037037037037e-6;
// Unix times above this ten-digit value are taken as milliseconds by UnixTimeToDateTime.
constexpr std::int64_t kMillisecondThreshold = 9999999999;
// Hours added to the 1970-01-01 base when UnixTimeToDateTime is asked for the UTC+8 wall clock.
constexpr int kBeijingHour = 8;

// The unit characters in GB18030.
constexpr std::string_view kYearUnit = "\xC4\xEA";   // 年
constexpr std::string_view kMonthUnit = "\xD4\xC2";  // 月
constexpr std::string_view kDayUnit = "\xC8\xD5";    // 日
constexpr std::string_view kHourUnit = "\xCA\xB1";   // 时
constexpr std::string_view kMinuteUnit = "\xB7\xD6"; // 分
constexpr std::string_view kSecondUnit = "\xC3\xEB"; // 秒
// "时间_到文本() 命令参数填写有误"
constexpr std::string_view kFormatError = "\xCA\xB1\xBC\xE4\x5F\xB5\xBD\xCE\xC4\xB1\xBE\x28\x29"
                                          "\x20\xC3\xFC\xC1\xEE\xB2\xCE\xCA\xFD\xCC\xEE\xD0\xB4"
                                          "\xD3\xD0\xCE\xF3";

// Calendar parts of one moment; the defaults, 100-01-01 00:00:00, are what ToDateTime returns for
// unreadable text.
struct CivilTime
{
    int m_year = 100;
    int m_month = 1;
    int m_day = 1;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
};

// Division rounding toward negative infinity, unlike C++'s truncating /: FloorDiv(-1, 86400) has q
// = 0, a nonzero remainder and differing signs, so it gives -1, placing one second before
// 1899-12-30 00:00:00 on the previous day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The years 100 to 9999, in days from 1899-12-30.
constexpr double kFirstDay = -657434;
// kEndDay is one past the last day, so ToSeconds clamps to the second before it, 9999-12-31
// 23:59:59.
constexpr double kEndDay = 2958466;

// Whole seconds since 1899-12-30 00:00:00, to the nearest second; values outside the years
// 100 to 9999 are held at their ends.
std::int64_t ToSeconds(DateTime dateTime)
{
    const double days = dateTime.Days();
    // NaN compares false with everything, so it is caught explicitly and mapped to the first
    // second like too-early values.
    if (std::isnan(days) || days < kFirstDay) {
        return static_cast<std::int64_t>(kFirstDay) * kSecondsPerDay;
    }
    if (days >= kEndDay) {
        return static_cast<std::int64_t>(kEndDay) * kSecondsPerDay - 1;
    }
    // llround sends halves away from zero: 10.5 seconds gives 11, -10.5 gives -11.
    return std::llround(days * static_cast<double>(kSecondsPerDay));
}

DateTime FromSeconds(std::int64_t seconds)
{
    // No rounding or clamping here; second counts in the calendar range are far below 2^53, so the
    // double holds them exactly.
    return DateTime(static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay));
}

DateTime MakeDateTime(const CivilTime& time)
{
    using namespace std::chrono;
    // Building sys_days from year/month/day gives days since 1970-01-01; ToDateTime checks its
    // parts before calling, and the other callers pass clock or fixed values.
    const sys_days date{year{time.m_year} / month{static_cast<unsigned>(time.m_month)} /
                        day{static_cast<unsigned>(time.m_day)}};
    // Adding 25569 moves the origin to 1899-12-30: 1970-01-01 gives 0 + 25569 = 25569 days.
    const std::int64_t days = date.time_since_epoch().count() + kDaysBeforeUnixEpoch;
    // The parts are summed as seconds, so an hour, minute or second beyond its usual range rolls
    // into the next unit.
    return FromSeconds(days * kSecondsPerDay + time.m_hour * 3600 + time.m_minute * 60 +
                       time.m_second);
}

CivilTime ToCivil(DateTime dateTime)
{
    using namespace std::chrono;
    // Reading through ToSeconds means the parts come from the date-time rounded to the nearest
    // second and clamped to the years 100 to 9999.
    const std::int64_t seconds = ToSeconds(dateTime);
    // Floor division keeps inDay in 0 to 86399 even before 1899-12-30: 25569.5 days is 2209204800
    // seconds, giving day 25569 and inDay 43200, that is 1970-01-01 12:00:00.
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const std::int64_t inDay = seconds - days * kSecondsPerDay;
    // The inverse of MakeDateTime's conversion, after taking the 25569-day shift back off.
    const year_month_day date{sys_days{std::chrono::days{days - kDaysBeforeUnixEpoch}}};
    CivilTime time;
    time.m_year = static_cast<int>(date.year());
    time.m_month = static_cast<int>(static_cast<unsigned>(date.month()));
    time.m_day = static_cast<int>(static_cast<unsigned>(date.day()));
    time.m_hour = static_cast<int>(inDay / 3600);
    time.m_minute = static_cast<int>(inDay / 60 % 60);
    time.m_second = static_cast<int>(inDay % 60);
    return time;
}

std::int64_t SecondsPerUnit(DateTimeUnit unit)
{
    switch (unit) {
    case DateTimeUnit::Day:
        return kSecondsPerDay;
    case DateTimeUnit::Hour:
        return 3600;
    case DateTimeUnit::Minute:
        return 60;
    case DateTimeUnit::Second:
        // Second, and any value outside the four named units, falls through to 1 second.
        break;
    }
    return 1;
}

int SaturateToInt(double value)
{
    // NaN gives 0 and values beyond the int range saturate; inside it the cast truncates toward
    // zero.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

GbkText PadTwo(int value)
{
    GbkText text = ToText(value);
    // Left-pads with '0' to two characters: 5 gives "05"; a two-digit value asks for zero repeats.
    return RepeatText(2 - TextLength(text), "0") + text;
}

// Separators a date-time text may have between its numbers.
std::size_t SeparatorLength(std::string_view text, std::size_t index)
{
    // A single-byte separator is checked first, then the two-byte unit characters are compared at
    // index, so 2024年1月5日 splits into its three numbers.
    static constexpr std::string_view kSingle = "-/: T.";
    if (kSingle.find(text[index]) != std::string_view::npos) {
        return 1;
    }
    for (std::string_view unit :
         {kYearUnit, kMonthUnit, kDayUnit, kHourUnit, kMinuteUnit, kSecondUnit}) {
        if (text.substr(index, unit.size()) == unit) {
            return unit.size();
        }
    }
    // 0 marks a byte that is neither, which ReadNumbers treats as unreadable text.
    return 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The numbers of a date-time text; a run of 8 or 14 digits is read as YYYYMMDD[hhmmss].
bool ReadNumbers(std::string_view text, std::vector<int>& numbers)
{
    std::size_t i = 0;
    // Only leading spaces are skipped here; later spaces pass as the ' ' separator.
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    while (i < text.size()) {
        if (IsDigit(text[i])) {
            std::size_t begin = i;
            while (i < text.size() && IsDigit(text[i])) {
                ++i;
            }
            std::string_view digits = text.substr(begin, i - begin);
            // Only a first run may be packed: 20240105 gives 2024, 1, 5, and 20240105130509 adds
            // 13, 5, 9, each two-digit slice read on its own.
            if (numbers.empty() && (digits.size() == 8 || digits.size() == 14)) {
                numbers.push_back(ToInt(digits.substr(0, 4)));
                for (std::size_t k = 4; k < digits.size(); k += 2) {
                    numbers.push_back(ToInt(digits.substr(k, 2)));
                }
            } else if (digits.size() > 4) {
                return false;
            } else {
                numbers.push_back(ToInt(digits));
            }
            continue;
        }
        std::size_t length = SeparatorLength(text, i);
        // An unknown byte fails, and so does a separator before the first number; consecutive
        // separators such as "- " are each consumed in turn.
        if (length == 0 || numbers.empty()) {
            return false;
        }
        i += length;
    }
    // Year, month and day are required and the time parts optional; a packed run counts as its
    // three or six numbers.
    return numbers.size() >= 3 && numbers.size() <= 6;
}

GbkText JoinParts(const std::vector<GbkText>& parts, std::string_view separator)
{
    GbkText result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            result.append(separator);
        }
        result.append(parts[i]);
    }
    return result;
}

} // namespace

GbkText UnixTimestampText(bool secondsOnly)
{
    return UnixTimestampText(std::chrono::system_clock::now(), secondsOnly);
}

GbkText UnixTimestampText(SystemTime now, bool secondsOnly)
{
    // The system clock's own Unix time, so the stamp is right in every time zone.
    const std::int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Flooring keeps the millisecond part within 0 to 999 before 1970 too: -1 ms gives seconds -1
    // and millisecond 999.
    const std::int64_t seconds = FloorDiv(milliseconds, 1000);
    GbkText millisecondText = ToText(static_cast<int>(milliseconds - seconds * 1000));
    // Pads the milliseconds to three digits, so 1700000000 seconds and 7 ms give "1700000000007".
    millisecondText = RepeatText(3 - TextLength(millisecondText), "0") + millisecondText;
    GbkText stamp = ToText(seconds) + millisecondText;
    // The first 10 characters are the seconds while the seconds count has ten digits.
    return secondsOnly ? TextLeft(stamp, 10) : stamp;
}

DateTime UnixTimeToDateTime(std::int64_t unixTime, bool inSeconds, bool beijingBase)
{
    std::int64_t value = unixTime;
    bool dividedAlready = false;
    // Values above the threshold are milliseconds whatever inSeconds says; they are floored to
    // seconds, and dividedAlready stops a second division.
    if (value > kMillisecondThreshold) {
        value = IntFloor(static_cast<double>(value) / 1000.0);
        dividedAlready = true;
    }
    const DateTime base = MakeDateTime({1970, 1, 1, beijingBase ? kBeijingHour : 0, 0, 0});
    // With inSeconds false and a value at or below the threshold, this division truncates toward
    // zero.
    const std::int64_t seconds = (inSeconds || dividedAlready) ? value : value / 1000;
    // Only the low 32 bits of the seconds count, read as a signed number.
    const auto low32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
    // With beijingBase and a value of 0 the result is 1970-01-01 08:00:00.
    return DateTimeAdd(base, DateTimeUnit::Second, low32);
}

GbkText 时间_到文本(std::optional<DateTime> dateTime, int type, int kind)
{
    if (type < 0 || type > 3 || kind < 0 || kind > 5) {
        return GbkText(kFormatError);
    }
    const DateTime when = dateTime ? *dateTime : GetCurrentDateTime();
    // Type 0 kind 0 uses ToText's layout, with unpadded numbers and trailing zero time parts
    // dropped, unlike the padded parts every other combination uses.
    if (type == 0 && kind == 0) {
        return ToText(when);
    }
    const DateTimeParts p = SplitDateTime(when);
    std::vector<GbkText> date;
    std::vector<GbkText> time;
    // date and time collect the padded parts each kind shows; type 0 ignores them and reads kShown
    // instead.
    switch (kind) {
    case 0:
        date = {p.m_year, p.m_month, p.m_day};
        time = {p.m_hour, p.m_minute, p.m_second};
        break;
    case 1:
        date = {p.m_year, p.m_month, p.m_day};
        break;
    case 2:
        date = {p.m_month, p.m_day};
        break;
    case 3:
        time = {p.m_hour, p.m_minute, p.m_second};
        break;
    case 4:
        time = {p.m_hour, p.m_minute};
        break;
    default:
        time = {p.m_minute, p.m_second};
        break;
    }
    if (type == 0) {
        // Every part followed by its unit character.
        const std::array<std::pair<const GbkText*, std::string_view>, 6> units = {{
            {&p.m_year, kYearUnit},
            {&p.m_month, kMonthUnit},
            {&p.m_day, kDayUnit},
            {&p.m_hour, kHourUnit},
            {&p.m_minute, kMinuteUnit},
            {&p.m_second, kSecondUnit},
        }};
        // Rows follow the kind numbers and columns the six units; each row must match the parts
        // the switch above picks for that kind.
        static constexpr std::array<std::array<bool, 6>, 6> kShown = {{
            {true, true, true, true, true, true},
            {true, true, true, false, false, false},
            {false, true, true, false, false, false},
            {false, false, false, true, true, true},
            {false, false, false, true, true, false},
            {false, false, false, false, true, true},
        }};
        GbkText result;
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (kShown[static_cast<std::size_t>(kind)][i]) {
                result += *units[i].first;
                result.append(units[i].second);
            }
        }
        return result;
    }
    // Indexed by type; for kind 0, type 1 gives "2024-01-05 13:05:09", type 2 "2024/01/05
    // 13/05/09" and type 3 "20240105130509".
    static constexpr std::array<std::string_view, 4> kDateSeparator = {"", "-", "/", ""};
    static constexpr std::array<std::string_view, 4> kTimeSeparator = {"", ":", "/", ""};
    static constexpr std::array<std::string_view, 4> kDateTimeJoiner = {"", " ", " ", ""};
    const auto t = static_cast<std::size_t>(type);
    GbkText result = JoinParts(date, kDateSeparator[t]);
    // The joiner goes only between a date and a time, so kinds 1 to 5 get none.
    if (!date.empty() && !time.empty()) {
        result.append(kDateTimeJoiner[t]);
    }
    result += JoinParts(time, kTimeSeparator[t]);
    return result;
}

DateTimeParts SplitDateTime(DateTime dateTime)
{
    const CivilTime time = ToCivil(dateTime);
    // The year is not padded, so year 100 gives "100"; the other parts are padded to two digits.
    return DateTimeParts{ToText(time.m_year), PadTwo(time.m_month),  PadTwo(time.m_day),
                         PadTwo(time.m_hour), PadTwo(time.m_minute), PadTwo(time.m_second)};
}

DateTime GetCurrentDateTime()
{
    return GetCurrentDateTime(std::chrono::system_clock::now());
}

DateTime GetCurrentDateTime(SystemTime now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::seconds>(now));
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0; a leap second 60 is held at 59 so the time stays
    // inside its minute.
    return MakeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, std::min(local.tm_sec, 59)});
}

DateTime ToDateTime(std::string_view text)
{
    std::vector<int> numbers;
    CivilTime time;
    if (!ReadNumbers(text, numbers)) {
        return MakeDateTime(time);
    }
    // Missing time parts become 0: 2024/1/5 reads as 2024-01-05 00:00:00.
    numbers.resize(6, 0);
    CivilTime read{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
    const std::chrono::year_month_day date{std::chrono::year{read.m_year},
                                           std::chrono::month{static_cast<unsigned>(read.m_month)},
                                           std::chrono::day{static_cast<unsigned>(read.m_day)}};
    // The calendar is checked before MakeDateTime sees the parts: 2024/2/30 fails date.ok() and
    // gives the 100-01-01 default. Negative parts cannot occur, since only digits are read.
    if (read.m_year < 100 || read.m_year > 9999 || !date.ok() || read.m_hour > 23 ||
        read.m_minute > 59 || read.m_second > 59) {
        return MakeDateTime(time);
    }
    return MakeDateTime(read);
}

int DateTimeDiff(DateTime a, DateTime b, DateTimeUnit unit)
{
    // unitsPerDay is 1, 24, 1440 or 86400 for Day, Hour, Minute and Second.
    const double unitsPerDay =
        static_cast<double>(kSecondsPerDay) / static_cast<double>(SecondsPerUnit(unit));
    // Half a second is added before truncating, so a difference just short of a whole unit counts:
    // 59.6 seconds in minutes becomes (59.6 + 0.5) / 60, about 1.002, giving 1.
    return SaturateToInt(std::trunc((a.Days() - b.Days() + kHalfSecondInDays) * unitsPerDay));
}

DateTime DateTimeAdd(DateTime dateTime, DateTimeUnit unit, int n)
{
    // Starts from the clamped whole second. n times 86400 stays below 2^48, so the int64 sum
    // cannot overflow, and the result is not clamped again.
    return FromSeconds(ToSeconds(dateTime) + static_cast<std::int64_t>(n) * SecondsPerUnit(unit));
}

int GetYear(DateTime dateTime)
{
    return ToCivil(dateTime).m_year;
}

int GetMonth(DateTime dateTime)
{
    return ToCivil(dateTime).m_month;
}

int GetDay(DateTime dateTime)
{
    return ToCivil(dateTime).m_day;
}

int GetHour(DateTime dateTime)
{
    return ToCivil(dateTime).m_hour;
}

int GetMinute(DateTime dateTime)
{
    return ToCivil(dateTime).m_minute;
}

int GetSecond(DateTime dateTime)
{
    return ToCivil(dateTime).m_second;
}

std::int64_t IntFloor(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double floored = std::floor(value);
    // 9.2233720368547758e18 is 2^63, the first double beyond int64, so at or above it the maximum
    // is returned instead of an undefined cast.
    if (floored >= 9.2233720368547758e18) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (floored <= -9.2233720368547758e18) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(floored);
}

GbkText ToText(DateTime dateTime)
{
    const CivilTime time = ToCivil(dateTime);
    GbkText result = ToText(time.m_year);
    result.append(kYearUnit);
    result += ToText(time.m_month);
    result.append(kMonthUnit);
    result += ToText(time.m_day);
    result.append(kDayUnit);
    // The time down to its last part that is not 0.
    const int shown = time.m_second != 0 ? 3 : time.m_minute != 0 ? 2 : time.m_hour != 0 ? 1 : 0;
    const std::array<std::pair<int, std::string_view>, 3> parts = {{
        {time.m_hour, kHourUnit},
        {time.m_minute, kMinuteUnit},
        {time.m_second, kSecondUnit},
    }};
    for (int i = 0; i < shown; ++i) {
        result += ToText(parts[static_cast<std::size_t>(i)].first);
        result.append(parts[static_cast<std::size_t>(i)].second);
    }
    return result;
}

} // namespace chenglan
