#pragma once

#include "sim/tls/test_certificates.h"

#include <httplib.h>
#include <memory>
#include <thread>

namespace chenglan {

// A cpp-httplib server on 127.0.0.1 with a free port, serving on its own thread.
// HTTPS with the given certificate files, plain HTTP without them. Add routes through
// Routes() before Start(); the destructor stops the server and joins its thread.
class LocalHttpServer
{
public:
    LocalHttpServer();
    explicit LocalHttpServer(const TestCertificateFiles& certificates);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& Routes() { return *m_server; }
    // Binds, starts serving and returns once the server accepts connections.
    void Start();
    void Stop();
    int Port() const { return m_port; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
};

} // namespace chenglan
