#include "tests/support/closing_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace chenglan {

ClosingListener::ClosingListener() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(m_socket, 64) != 0) {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { AcceptLoop(); });
}

ClosingListener::~ClosingListener()
{
    // Ends the blocked accept; the socket is closed once the loop is gone.
    ::shutdown(m_socket, SHUT_RDWR);
    m_thread.join();
    ::close(m_socket);
}

std::vector<ClosingListener::Clock::time_point> ClosingListener::Connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

void ClosingListener::AcceptLoop()
{
    for (;;) {
        int connection = ::accept(m_socket, nullptr, nullptr);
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
