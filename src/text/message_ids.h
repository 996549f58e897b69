#pragma once

#include "text/gbk_text.h"
#include "text/time_helpers.h"

#include <bitset>
#include <chrono>
#include <functional>
#include <mutex>

namespace chenglan {

// The ids of sent messages (LocalID and ClientMsgId): the 13-digit millisecond time stamp
// followed by four random digits. One source never gives out an id twice: digits already
// given out in the same millisecond give way to the next ones that are free, and the
// millisecond of its ids never goes back, even when the clock does. The robot owns one; any thread
// may ask it.
class MessageIdSource
{
public:
    using Clock = std::function<SystemTime()>;

    explicit MessageIdSource(Clock clock = &std::chrono::system_clock::now);
    MessageIdSource(const MessageIdSource&) = delete;
    MessageIdSource& operator=(const MessageIdSource&) = delete;

    GbkText Next();

private:
    static constexpr std::size_t kDigits = 4;
    static constexpr std::size_t kIdsPerMillisecond = 10000;

    Clock m_clock;
    std::mutex m_mutex;
    std::chrono::sys_time<std::chrono::milliseconds> m_millisecond =
        std::chrono::sys_time<std::chrono::milliseconds>::min();
    // The digits given out in m_millisecond, by their value.
    std::bitset<kIdsPerMillisecond> m_given;
};

} // namespace chenglan
