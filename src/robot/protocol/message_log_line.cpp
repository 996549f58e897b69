/*
 * Formats one message-log line and its time texts. Received times are read from a CreateTime text
 * and sent times from a clock reading, and both are formatted by LogTimeText.
 */
#include "robot/protocol/message_log_line.h"

#include "robot/protocol/service_texts.h"
#include "text/time_helpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace chenglan {

namespace {

GbkText LogTimeText(std::int64_t unixSeconds)
{
    return 时间_到文本(UnixTimeToDateTime(unixSeconds, true, true), 1);
}

} // namespace

GbkText MessageLogLine(const GbkText& time, MessageDirection direction, const GbkText& peer,
                       const GbkText& text)
{
    static const GbkText open = texts::Gbk("【");
    static const GbkText closeAndMe = texts::Gbk("】\r\n【我】");
    static const GbkText nameEnd = texts::Gbk("】：");
    const char* arrow = direction == MessageDirection::Received ? "<--" : "-->";
    return open + time + closeAndMe + arrow + open + peer + nameEnd + text + "\r\n";
}

GbkText ReceivedTimeText(const GbkText& createTime)
{
    // Read as a decimal number (the empty text gives 0), cut toward zero.
    double seconds = std::strtod(createTime.c_str(), nullptr);
    // strtod gives infinity for "inf" or for input too large to hold, and NaN for "nan". Both
    // become 0, so clamp and the cast get a finite value.
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    // The value is clamped before the cast because a double outside the int64 range cannot be
    // converted. For example, 1e30 becomes 9.2e18 seconds.
    auto whole = static_cast<std::int64_t>(std::clamp(std::trunc(seconds), -9.2e18, 9.2e18));
    return LogTimeText(whole);
}

GbkText SentTimeText(SystemTime now)
{
    return LogTimeText(std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count());
}

} // namespace chenglan
