#pragma once

#include <string>

namespace chenglan {

// A TCP socket bound to a port of the system's choosing on 127.0.0.1 (or another loopback
// address, such as 127.0.0.2 for a second host), closed with the object. Bound and not
// listening, it holds the port so that nothing else can take it.
class LoopbackSocket
{
public:
    // Both throw std::runtime_error when no socket can be bound.
    LoopbackSocket() : LoopbackSocket("127.0.0.1") {}
    explicit LoopbackSocket(const std::string& address);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // Takes connections from here on; throws std::runtime_error when it cannot.
    void Listen();

    int Handle() const { return m_socket; }
    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace chenglan
