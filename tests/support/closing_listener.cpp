/*
 * Runs a background thread that accepts each loopback connection, notes its steady clock time
 * under the mutex and closes it at once. Connections copies these times under the same lock. Any
 * failure of accept ends the loop, which is how the destructor's shutdown lets join return.
 */
#include "tests/support/closing_listener.h"

#include <sys/socket.h>
#include <unistd.h>

namespace chenglan {

ClosingListener::ClosingListener()
{
    m_socket.Listen();
    m_thread = std::thread([this] { AcceptLoop(); });
}

ClosingListener::~ClosingListener()
{
    // Ends the blocked accept; the socket is closed once the loop is gone.
    ::shutdown(m_socket.Handle(), SHUT_RDWR);
    m_thread.join();
}

std::vector<ClosingListener::Clock::time_point> ClosingListener::Connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

void ClosingListener::AcceptLoop()
{
    for (;;) {
        int connection = ::accept(m_socket.Handle(), nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_connections.push_back(Clock::now());
        }
        ::close(connection);
    }
}

} // namespace chenglan
