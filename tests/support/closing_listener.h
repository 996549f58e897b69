#pragma once

#include "tests/support/loopback_socket.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace chenglan {

// A listener on 127.0.0.1 that accepts every connection and closes it at once, noting when
// each came: a service that is gone, for counting the tries a client makes and their pauses.
class ClosingListener
{
public:
    using Clock = std::chrono::steady_clock;

    ClosingListener();
    ~ClosingListener();
    ClosingListener(const ClosingListener&) = delete;
    ClosingListener& operator=(const ClosingListener&) = delete;

    int Port() const { return m_socket.Port(); }
    // When each connection was accepted, in order.
    std::vector<Clock::time_point> Connections() const;

private:
    void AcceptLoop();

    LoopbackSocket m_socket;
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_connections;
    std::thread m_thread;
};

} // namespace chenglan
