/*
 * Opens an IPv4 TCP socket and binds it to port 0 on a 127.x.x.x address, so the system picks a
 * free port, which getsockname then reads back into m_port. Listening is a separate step.
 */
#include "tests/support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace chenglan {

LoopbackSocket::LoopbackSocket(const std::string& loopbackAddress)
    : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const bool loopback = ::inet_pton(AF_INET, loopbackAddress.c_str(), &address.sin_addr) == 1 &&
                          (ntohl(address.sin_addr.s_addr) >> 24) == 127;
    socklen_t length = sizeof address;
    if (m_socket < 0 || !loopback ||
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
        throw std::runtime_error("cannot bind a socket on " + loopbackAddress);
    }
    m_port = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket()
{
    ::close(m_socket);
}

void LoopbackSocket::Listen()
{
    if (::listen(m_socket, 64) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
}

} // namespace chenglan
