#include "text/message_ids.h"

#include "text/random_digits.h"

#include <string>
#include <utility>

namespace chenglan {

MessageIdSource::MessageIdSource(Clock clock) : m_clock(std::move(clock)) {}

GbkText MessageIdSource::Next()
{
    const auto now = std::chrono::floor<std::chrono::milliseconds>(m_clock());
    std::lock_guard lock(m_mutex);
    if (now > m_millisecond) {
        m_millisecond = now;
        m_given.reset();
    } else if (m_given.all()) {
        // Every id of this millisecond is out: go on in the next one.
        m_millisecond += std::chrono::milliseconds(1);
        m_given.reset();
    }
    // A clock set back leaves the ids on the millisecond they reached, so none comes again.
    const GbkText digits = RandomDigits(static_cast<int>(kDigits));
    std::size_t value = 0;
    for (char digit : digits) {
        value = value * 10 + static_cast<std::size_t>(digit - '0');
    }
    // Digits given out already: the next ones not given out, so the search always ends.
    while (m_given.test(value)) {
        value = (value + 1) % kIdsPerMillisecond;
    }
    m_given.set(value);
    GbkText tail = std::to_string(value);
    tail.insert(0, kDigits - tail.size(), '0');
    return UnixTimestampText(m_millisecond) + tail;
}

} // namespace chenglan
