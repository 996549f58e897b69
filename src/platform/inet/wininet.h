#pragma once

#include "platform/inet/request_outcome.h"
#include "text/gbk_text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace chenglan {

// Our stand-in for the WinINet functions that web access calls: a session (agent, access type,
// proxy), a connection (host, port), a request (verb, path, flags) that is sent with header text
// and a body, read in chunks and asked for its raw response headers. Handles are owners: close
// them by letting them go, the request first. Every request shares the process-wide connection
// cache and, unless INTERNET_FLAG_NO_COOKIES is set, reads and feeds the system cookie store.
//
// Time-outs: a connect time-out of 60 s, and a request ends after 60 s without any progress
// (long enough for the service's long polls); CHENGLAN_CONNECT_TIMEOUT_MS and
// CHENGLAN_RECEIVE_TIMEOUT_MS replace them (see network_settings.h).

inline constexpr std::uint32_t INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr std::uint32_t INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr std::uint32_t INTERNET_OPEN_TYPE_PROXY = 3;
inline constexpr std::uint32_t INTERNET_SERVICE_HTTP = 3;

inline constexpr std::uint32_t INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr std::uint32_t INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
inline constexpr std::uint32_t INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr std::uint32_t INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr std::uint32_t INTERNET_FLAG_NO_COOKIES = 0x00080000;
inline constexpr std::uint32_t INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x00004000;
inline constexpr std::uint32_t INTERNET_FLAG_NEED_FILE = 0x00000010;

// A session: the agent text and the proxy choice of its requests (InternetOpenA).
class InternetSession
{
public:
    // accessType: INTERNET_OPEN_TYPE_PRECONFIG (the system's proxy settings), _DIRECT or _PROXY.
    // The proxy text is read as the platform reads it: "host:port" serves every scheme,
    // "http=host:port" plain HTTP only (also "https=..."); several entries are separated by
    // spaces or ";". Null for an unknown access type or a proxy type without a proxy.
    static std::unique_ptr<InternetSession> Open(const std::string& agent, std::uint32_t accessType,
                                                 const std::string& proxy,
                                                 const std::string& proxyBypass);

    const std::string& Agent() const { return m_agent; }
    // The proxy for a request of this scheme ("http" or "https"): empty for a direct request;
    // nullopt when the system's settings decide.
    std::optional<std::string> ProxyFor(const std::string& scheme) const;

    InternetSession() = default; // use Open

private:
    std::string m_agent;
    std::uint32_t m_accessType = INTERNET_OPEN_TYPE_DIRECT;
    std::string m_proxy;
};

// A connection to one host and port of a session (InternetConnectA); the network is reached
// only when a request is sent.
class InternetConnection
{
public:
    // Port 0 takes the scheme's default port. Null for an empty host, a port outside 0 to 65535
    // or a service other than INTERNET_SERVICE_HTTP.
    static std::unique_ptr<InternetConnection> Connect(const InternetSession& session,
                                                       const std::string& host, int port,
                                                       std::uint32_t service);

    const InternetSession& Session() const { return m_session; }
    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }

    explicit InternetConnection(const InternetSession& session)
        : m_session(session) {} // use Connect

private:
    const InternetSession& m_session;
    std::string m_host;
    int m_port = 0;
};

// One request on a connection (HttpOpenRequestA, HttpSendRequestA, InternetReadFile,
// HttpQueryInfoA with the raw CR LF headers).
class InternetRequest
{
public:
    // version: "HTTP/1.0" or "HTTP/1.1" (empty: 1.1). Null for an empty verb or a path that
    // does not start with "/".
    static std::unique_ptr<InternetRequest> Open(const InternetConnection& connection,
                                                 const std::string& verb, const std::string& path,
                                                 const std::string& version, std::uint32_t flags);

    // The stop flag ends the transfer at once when set; the request then reads nothing.
    void SetStopFlag(const StopFlag* stop) { m_stop = stop; }

    // Sends the request with the header text (lines joined by CR LF) and the body (a null body
    // sends none) and receives the whole answer. True when an answer came.
    bool Send(const std::string& headers, const Bytes* body);
    // Hands over the body, whole and without a copy; empty when nothing came and after the
    // first call.
    Bytes TakeBody() { return std::exchange(m_body, Bytes()); }
    // The status line and header lines of the final response, CR LF after each and an empty
    // line at the end, whole whatever their size; nullopt when no answer came.
    std::optional<std::string> RawHeaders() const;
    const RequestOutcome& Outcome() const { return m_outcome; }

    explicit InternetRequest(const InternetConnection& connection)
        : m_connection(connection) {} // use Open

private:
    const InternetConnection& m_connection;
    std::string m_verb;
    std::string m_path;
    bool m_http10 = false;
    std::uint32_t m_flags = 0;
    const StopFlag* m_stop = nullptr;
    Bytes m_body;
    std::string m_rawHeaders;
    RequestOutcome m_outcome;
};

} // namespace chenglan
