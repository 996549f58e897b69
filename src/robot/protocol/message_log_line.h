#pragma once

#include "text/gbk_text.h"
#include "text/time_helpers.h"

#include <chrono>

namespace chenglan {

// Which way a logged message went.
enum class MessageDirection
{
    Received, // "<--"
    Sent,     // "-->"
};

// "【" time "】\r\n【我】" arrow "【" peer "】：" text "\r\n".
GbkText MessageLogLine(const GbkText& time, MessageDirection direction, const GbkText& peer,
                       const GbkText& text);

// The time texts of the log read one clock: the wall clock of UTC+8, whatever the machine's
// zone, as year-month-day hours:minutes:seconds. On a machine's local clock a reply would show
// an earlier time than the message it answers.

// The time of a received message, from its CreateTime.
GbkText ReceivedTimeText(const GbkText& createTime);

// The time of a message sent at that moment.
GbkText SentTimeText(SystemTime now = std::chrono::system_clock::now());

} // namespace chenglan
