#pragma once

#include "text/gbk_text.h"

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

// The time text of a message's CreateTime: the wall-clock time at UTC+8, whatever the
// machine's zone, as year-month-day hours:minutes:seconds.
GbkText ReceivedTimeText(const GbkText& createTime);

} // namespace chenglan
