/*
 * Serves HTTP/1.x at the byte level. One accept thread takes connections on the loopback listener
 * and starts a worker thread for each. The worker does an optional TLS handshake, cuts the stream
 * into requests by the blank line and Content-Length, records each one and writes back whatever
 * the responder returns. The mutex guards the recorded requests, the open sockets and the worker
 * list, which the accept thread, the workers and Stop all touch.
 */
#include "tests/support/raw_http_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <linux/sockios.h>
#include <memory>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace chenglan {
namespace {

struct SslFree
{
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// The length never changes, so offsets found in a lowered copy hold for the original text.
std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Reads and writes over a plain socket or a TLS session on it.
class Channel
{
public:
    Channel(int socket, SSL* ssl) : m_socket(socket), m_ssl(ssl) {}

    long Read(char* buffer, int size)
    {
        return m_ssl ? SSL_read(m_ssl, buffer, size) : ::recv(m_socket, buffer, size, 0);
    }

    bool WriteAll(const std::string& data)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            // Each call takes at most 1 MiB (1 << 20) so the length fits SSL_write's int. A call
            // may write less than asked, so a 3 MiB response takes at least three calls.
            int chunk = static_cast<int>(std::min<std::size_t>(data.size() - done, 1 << 20));
            long written = m_ssl ? SSL_write(m_ssl, data.data() + done, chunk)
                                 : ::send(m_socket, data.data() + done, chunk, MSG_NOSIGNAL);
            if (written <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(written);
        }
        return true;
    }

private:
    int m_socket;
    SSL* m_ssl;
};

std::size_t ContentLength(const std::string& head)
{
    std::string lowered = Lowered(head);
    // The match needs a CRLF in front, so it hits only a header line and never the request line.
    // The 17 characters of that text are skipped, and strtoul passes over the space before the
    // digits. With no such header the result is 0, and the request ends at the blank line.
    std::size_t at = lowered.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

// Waits until the peer has acknowledged every byte written to socket, or the server stops.
void AwaitAcknowledged(int socket, const std::atomic<bool>& stopping)
{
    int unacknowledged = 0;
    // Polls every millisecond until the queue reading is zero, the ioctl fails or the stop begins.
    while (!stopping.load() && ::ioctl(socket, SIOCOUTQ, &unacknowledged) == 0 &&
           unacknowledged > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

RawHttpServer::RawHttpServer(Responder responder) : m_responder(std::move(responder))
{
    Listen();
}

RawHttpServer::RawHttpServer(Responder responder, const std::string& address)
    : m_responder(std::move(responder)), m_listener(address)
{
    Listen();
}

RawHttpServer::RawHttpServer(Responder responder, const TestCertificateFiles& certificates,
                             Resumption resumption)
    : m_responder(std::move(responder))
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context ||
        SSL_CTX_use_certificate_file(context, certificates.CertFile.c_str(), SSL_FILETYPE_PEM) !=
            1 ||
        SSL_CTX_use_PrivateKey_file(context, certificates.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("raw test server: certificate or key not usable");
    }
    if (resumption == Resumption::Refused) {
        // No session kept and no ticket sent: every handshake is a full one.
        SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
        SSL_CTX_set_num_tickets(context, 0);
        SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    }
    // The context is stored only once it is fully set up, and before Listen starts the accept
    // thread. A non-null context is what makes each connection do a TLS handshake.
    m_tlsContext = context;
    Listen();
}

RawHttpServer::~RawHttpServer()
{
    Stop();
    SSL_CTX_free(static_cast<SSL_CTX*>(m_tlsContext));
}

void RawHttpServer::Listen()
{
    // A client that goes away mid-answer must not end the test process (TLS writes use write()).
    ::signal(SIGPIPE, SIG_IGN);
    m_listener.Listen();
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

void RawHttpServer::Stop()
{
    // exchange lets only the first call through, so the destructor's Stop after an explicit one
    // returns here.
    if (m_stopping.exchange(true)) {
        return;
    }
    // Shutting the sockets down wakes every blocked accept and read.
    ::shutdown(m_listener.Handle(), SHUT_RDWR);
    m_acceptThread.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        for (int socket : m_openSockets) {
            ::shutdown(socket, SHUT_RDWR);
        }
        // The accept thread is already joined, so no worker can be added after this point. The
        // workers are moved out and joined without the lock, because each worker takes the same
        // mutex as it finishes, and joining while holding it would deadlock.
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void RawHttpServer::AcceptLoop()
{
    while (!m_stopping.load()) {
        int socket = ::accept4(m_listener.Handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            if (m_stopping.load()) {
                return;
            }
            continue;
        }
        std::lock_guard lock(m_mutex);
        // The stop may have begun while accept was blocked. A connection accepted then is closed
        // without being served.
        if (m_stopping.load()) {
            ::close(socket);
            return;
        }
        ++m_connections;
        m_openSockets.push_back(socket);
        m_workers.emplace_back([this, socket] { Serve(socket); });
    }
}

void RawHttpServer::Serve(int socket)
{
    std::unique_ptr<SSL, SslFree> ssl;
    bool ready = true;
    if (m_tlsContext) {
        ssl.reset(SSL_new(static_cast<SSL_CTX*>(m_tlsContext)));
        ready = ssl && SSL_set_fd(ssl.get(), socket) == 1 && SSL_accept(ssl.get()) == 1;
    }
    Channel channel(socket, ssl.get());
    bool reset = false;
    std::string pending;
    char buffer[16384];
    while (ready && !m_stopping.load()) {
        std::size_t headEnd = pending.find("\r\n\r\n");
        // Example: a blank line at offset 56 with Content-Length: 3 gives needed = 56 + 4 + 3 =
        // 63. Bytes past that stay in pending as the start of the next request.
        std::size_t needed = headEnd == std::string::npos
                                 ? std::string::npos
                                 : headEnd + 4 + ContentLength(pending.substr(0, headEnd + 4));
        if (needed != std::string::npos && pending.size() >= needed) {
            std::string request = pending.substr(0, needed);
            pending.erase(0, needed);
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            const Reply reply = m_responder(request);
            const std::string& response = reply.Bytes;
            if (response.empty()) {
                continue; // never answer: wait for the client or the stop
            }
            if (!channel.WriteAll(response)) {
                break;
            }
            if (reply.After == Reply::Then::Reset) {
                // A reset drops what the client has not acknowledged yet.
                AwaitAcknowledged(socket, m_stopping);
                // Linger on with a time of zero seconds makes the close below send a reset instead
                // of the normal close.
                linger abort{1, 0};
                ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                reset = true;
                break;
            }
            std::string head = Lowered(HeadOf(response));
            // Only the exact text "connection: close" following a CRLF ends the connection, in any
            // letter case. Other spacing keeps the connection open.
            if (head.find("\r\nconnection: close") != std::string::npos) {
                break;
            }
            continue;
        }
        long count = channel.Read(buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
    }
    if (ssl && ready && !reset) {
        // This is also reached after Stop, on a socket already shut down, where sending the close
        // notice fails.
        SSL_shutdown(ssl.get());
    }
    ssl.reset();
    std::lock_guard lock(m_mutex);
    // The socket is removed under the lock before it is closed, so Stop never shuts down a
    // descriptor number that may already belong to another file.
    m_openSockets.erase(std::remove(m_openSockets.begin(), m_openSockets.end(), socket),
                        m_openSockets.end());
    ::close(socket);
}

std::vector<std::string> RawHttpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::string RawHttpServer::HeadOf(const std::string& request)
{
    std::size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? request : request.substr(0, end + 4);
}

std::string RawHttpServer::BodyOf(const std::string& request)
{
    std::size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

} // namespace chenglan
