/*
 * Runs a cpp-httplib server, plain or TLS, on a loopback port chosen at bind time and serves it on
 * a background thread. Start binds first, so Port is known before anything is served, then starts
 * the listen loop and blocks until it runs. Stop, which the destructor also calls, stops that loop
 * and joins the thread.
 */
#include "tests/support/local_http_server.h"

#include <chrono>
#include <stdexcept>

namespace chenglan {

LocalHttpServer::LocalHttpServer() : m_server(std::make_unique<httplib::Server>()) {}

LocalHttpServer::LocalHttpServer(const TestCertificateFiles& certificates)
    : m_server(std::make_unique<httplib::SSLServer>(certificates.CertFile.c_str(),
                                                    certificates.KeyFile.c_str()))
{
    // The SSLServer constructor does not throw on an unusable certificate or key, so is_valid is
    // checked here and a failure becomes an exception.
    if (!m_server->is_valid()) {
        throw std::runtime_error("local HTTPS server: certificate or key not usable");
    }
}

LocalHttpServer::~LocalHttpServer()
{
    Stop();
}

void LocalHttpServer::Start()
{
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("local HTTP server: cannot bind 127.0.0.1");
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only works on a running server: wait until the loop has started.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LocalHttpServer::Stop()
{
    // joinable is false before Start and after a first Stop, so in those cases this does nothing.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

} // namespace chenglan
