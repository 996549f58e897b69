/*
 * Turns a session, connection and request chain into one libcurl transfer. Session, connection and
 * request each check their own arguments when made and return null on bad input. Send gathers the
 * agent, proxy, host, port, path, verb, flags, header text and body into a TransferRequest and
 * hands it to PerformTransfer. The body, raw headers and outcome stay on the request for TakeBody,
 * RawHeaders and Outcome. A connection holds a reference to its session and a request to its
 * connection, so each parent must outlive what was made from it.
 */
#include "platform/inet/wininet.h"

#include "platform/inet/curl_transfer.h"
#include "text/text_helpers.h"

namespace chenglan {
namespace {

// The secure flag alone picks the scheme, and the scheme then picks both the default port and the
// proxy entry.
std::string SchemeOf(std::uint32_t flags)
{
    return (flags & INTERNET_FLAG_SECURE) ? "https" : "http";
}

// Splits at CR LF and drops empty lines and lines holding a lone CR or LF; text after the last CR
// LF still counts as a line, so "A: 1\r\n\r\nB: 2" gives "A: 1" and "B: 2".
std::vector<std::string> HeaderLinesOf(const std::string& headers)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find("\r\n", start);
        std::string line =
            headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A line break inside a line would start a header the caller did not write.
        if (!line.empty() && line.find_first_of("\r\n") == std::string::npos) {
            lines.push_back(line);
        }
        if (end == std::string::npos) {
            break;
        }
        // Steps past the two bytes of the CR LF just found.
        start = end + 2;
    }
    return lines;
}

} // namespace

std::unique_ptr<InternetSession> InternetSession::Open(const std::string& agent,
                                                       std::uint32_t accessType,
                                                       const std::string& proxy, const std::string&)
{
    // The proxy bypass argument is accepted and never read.
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
        accessType != INTERNET_OPEN_TYPE_PROXY) {
        return nullptr;
    }
    if (accessType == INTERNET_OPEN_TYPE_PROXY && proxy.empty()) {
        return nullptr;
    }
    auto session = std::make_unique<InternetSession>();
    session->m_agent = agent;
    session->m_accessType = accessType;
    session->m_proxy = proxy;
    return session;
}

// Three results: nullopt for the system's settings, an empty string for direct, otherwise the
// parsed entry. With "http=p:80;q:8080", "http" gives "p:80" and "https" gives "q:8080". The first
// entry without a scheme wins; when nothing matches and no such entry exists the result is empty,
// which Send treats as direct.
std::optional<std::string> InternetSession::ProxyFor(const std::string& scheme) const
{
    if (m_accessType == INTERNET_OPEN_TYPE_PRECONFIG) {
        return std::nullopt;
    }
    if (m_accessType == INTERNET_OPEN_TYPE_DIRECT) {
        return std::string();
    }
    std::string forEveryScheme;
    std::size_t start = 0;
    while (start < m_proxy.size()) {
        std::size_t end = m_proxy.find_first_of(" ;", start);
        std::string entry =
            m_proxy.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A final entry with no separator after it ends the loop here.
        start = end == std::string::npos ? m_proxy.size() : end + 1;
        if (entry.empty()) {
            continue;
        }
        std::size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            if (forEveryScheme.empty()) {
                forEveryScheme = entry;
            }
            continue;
        }
        // Only the entry's scheme is lowercased, so the caller passes a lowercase scheme, as
        // SchemeOf does.
        if (ToLowerCase(std::string_view(entry).substr(0, equals)) == scheme) {
            return entry.substr(equals + 1);
        }
    }
    return forEveryScheme;
}

std::unique_ptr<InternetConnection> InternetConnection::Connect(const InternetSession& session,
                                                                const std::string& host, int port,
                                                                std::uint32_t service)
{
    // Port 0 passes here and becomes the scheme's default in Send.
    if (host.empty() || port < 0 || port > 65535 || service != INTERNET_SERVICE_HTTP) {
        return nullptr;
    }
    auto connection = std::make_unique<InternetConnection>(session);
    connection->m_host = host;
    connection->m_port = port;
    return connection;
}

std::unique_ptr<InternetRequest>
InternetRequest::Open(const InternetConnection& connection, const std::string& verb,
                      const std::string& path, const std::string& version, std::uint32_t flags)
{
    if (verb.empty() || !path.starts_with("/")) {
        return nullptr;
    }
    auto request = std::make_unique<InternetRequest>(connection);
    request->m_verb = verb;
    request->m_path = path;
    // Any other version text, empty included, sends HTTP/1.1.
    request->m_http10 = version == "HTTP/1.0";
    request->m_flags = flags;
    return request;
}

bool InternetRequest::Send(const std::string& headers, const Bytes* body)
{
    const InternetSession& session = m_connection.Session();
    const std::string scheme = SchemeOf(m_flags);
    int port = m_connection.Port() != 0 ? m_connection.Port() : DefaultPort(scheme);

    TransferRequest transfer;
    transfer.Url = RequestUrl{scheme, m_connection.Host(), port, m_path};
    transfer.Verb = m_verb;
    transfer.HeaderLines = HeaderLinesOf(headers);
    transfer.UserAgent = session.Agent();
    if (body) {
        transfer.Body = *body;
    }
    transfer.Http10 = m_http10;
    transfer.FollowRedirects = !(m_flags & INTERNET_FLAG_NO_AUTO_REDIRECT);
    transfer.UseCookieStore = !(m_flags & INTERNET_FLAG_NO_COOKIES);
    // The three proxy results map onto the environment's proxy, a direct connection and a named
    // proxy.
    std::optional<std::string> proxy = session.ProxyFor(scheme);
    if (!proxy) {
        transfer.Proxy = TransferRequest::ProxyMode::FromEnvironment;
    } else if (proxy->empty()) {
        transfer.Proxy = TransferRequest::ProxyMode::Direct;
    } else {
        transfer.Proxy = TransferRequest::ProxyMode::Named;
        transfer.ProxyAddress = *proxy;
    }
    transfer.Stop = m_stop;

    TransferResponse response = PerformTransfer(transfer);
    // Each Send overwrites the previous answer, even when this one failed.
    m_body = std::move(response.Body);
    m_rawHeaders = std::move(response.RawHeaders);
    m_outcome = std::move(response.Outcome);
    return m_outcome.Answered();
}

std::optional<std::string> InternetRequest::RawHeaders() const
{
    if (!m_outcome.Answered() || m_rawHeaders.empty()) {
        return std::nullopt;
    }
    return m_rawHeaders;
}

} // namespace chenglan
