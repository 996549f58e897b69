#pragma once

#include "sim/tls/test_certificates.h"
#include "tests/support/loopback_socket.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace chenglan {

// A tiny HTTP/1.x server on 127.0.0.1 (or another loopback address) that records every request byte
// for byte and answers with the raw bytes its responder gives. For tests that must see exactly what
// goes over the wire, or must answer with exactly these bytes (header case, huge header blocks),
// which a full server library would normalise. TLS when certificate files are given.
//
// The responder gets the whole request (head and Content-Length body) and returns the whole
// response. An empty response means "never answer": the connection is held open until the
// client gives up or the server stops. A response with "Connection: close" ends the
// connection; a reply marked Reset ends it with a TCP reset after its bytes; otherwise the next
// request is read from it (keep-alive).
class RawHttpServer
{
public:
    struct Reply
    {
        enum class Then
        {
            Continue, // keep-alive, or the end that "Connection: close" asks for
            Reset,    // once the client has acknowledged the bytes, a TCP reset ends the connection
        };
        Reply(std::string bytes, Then then = Then::Continue) : Bytes(std::move(bytes)), After(then)
        {
        }
        std::string Bytes;
        Then After;
    };
    using Responder = std::function<Reply(const std::string& request)>;

    // Whether a TLS client may resume an earlier session, which skips checking the certificate.
    enum class Resumption
    {
        Allowed,
        Refused,
    };

    explicit RawHttpServer(Responder responder);
    RawHttpServer(Responder responder, const TestCertificateFiles& certificates,
                  Resumption resumption = Resumption::Allowed);
    // A plain server on another loopback address: 127.0.0.2 serves as a second host.
    RawHttpServer(Responder responder, const std::string& address);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int Port() const { return m_listener.Port(); }
    // Every complete request received so far, in order of arrival.
    std::vector<std::string> Requests() const;
    // The number of connections accepted so far (a TLS connection counts once it is accepted).
    int ConnectionCount() const { return m_connections.load(); }
    void Stop();

    // The head of a request (up to the empty line) and its body.
    static std::string HeadOf(const std::string& request);
    static std::string BodyOf(const std::string& request);

private:
    void Listen();
    void AcceptLoop();
    void Serve(int socket);

    Responder m_responder;
    void* m_tlsContext = nullptr; // SSL_CTX, owned
    LoopbackSocket m_listener;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<int> m_openSockets;
    std::vector<std::thread> m_workers;
    std::thread m_acceptThread;
};

} // namespace chenglan
