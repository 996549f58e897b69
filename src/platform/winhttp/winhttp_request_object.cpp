/*
 * Collects a request's settings between Open and Send and runs it as one libcurl transfer.
 * Timeouts, proxy, credentials and options outlive Open, while header lines and the previous
 * answer are cleared by it. Send first, and SetRequestHeader always, fail unless Open got a verb
 * and a URL. A transfer that does not arrive whole leaves no body, headers or status behind.
 */
#include "platform/winhttp/winhttp_request_object.h"

#include "platform/inet/curl_transfer.h"
#include "platform/inet/wininet.h"
#include "text/encoding.h"

#include <algorithm>

namespace chenglan {
namespace {

// Handed to every transfer as its default connect and receive limits.
constexpr long kDefaultConnectMs = 60000;
constexpr long kDefaultReceiveMs = 30000;

bool HoldsLineBreak(const GbkText& text)
{
    return text.find_first_of("\r\n") != GbkText::npos;
}

} // namespace

void WinHttpRequestObject::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs)
{
    m_timeouts = Timeouts{resolveMs, connectMs, sendMs, receiveMs};
}

void WinHttpRequestObject::SetProxy(int setting, const GbkText& server)
{
    m_proxySetting = setting;
    m_proxy = server;
}

void WinHttpRequestObject::SetProxyCredentials(const GbkText& user, const GbkText& password,
                                               int flags)
{
    // Any flags value other than CredentialsForProxy sets the server's credentials.
    if (flags == CredentialsForProxy) {
        m_proxyUser = user;
        m_proxyPassword = password;
    } else {
        m_serverUser = user;
        m_serverPassword = password;
    }
}

// The third argument is ignored; a failed Open still stores the verb and URL but leaves the object
// unopened.
bool WinHttpRequestObject::Open(const GbkText& verb, const GbkText& url, bool)
{
    m_opened = !verb.empty() && !url.empty();
    m_verb = verb;
    m_url = url;
    m_headerLines.clear();
    m_responseBody.clear();
    m_rawHeaders.clear();
    m_outcome = RequestOutcome();
    return m_opened;
}

void WinHttpRequestObject::SetOption(int index, int value)
{
    m_options[index] = value;
}

int WinHttpRequestObject::Option(int index) const
{
    auto found = m_options.find(index);
    if (found != m_options.end()) {
        return found->second;
    }
    // Options never set read 0, except redirects, which are on by default.
    return index == OptionEnableRedirects ? 1 : 0;
}

bool WinHttpRequestObject::SetRequestHeader(const GbkText& name, const GbkText& value)
{
    // The name may hold no colon, blank or line break and the value no line break, so no header
    // can start a new line; an empty value gives "Name: ".
    if (!m_opened || name.empty() || name.find_first_of(": \t\r\n") != GbkText::npos ||
        HoldsLineBreak(value)) {
        return false;
    }
    m_headerLines.push_back(name + ": " + value);
    return true;
}

bool WinHttpRequestObject::Send(const GbkText& body)
{
    // Whether a body was given is judged on the GBK text, before its conversion to UTF-8.
    std::string utf8 = GbkToUtf8(body);
    return SendBody(Bytes(utf8.begin(), utf8.end()), !body.empty());
}

bool WinHttpRequestObject::Send(const Bytes& body)
{
    return SendBody(body, !body.empty());
}

bool WinHttpRequestObject::SendBody(const Bytes& body, bool bodyGiven)
{
    if (!m_opened) {
        m_outcome = RequestOutcome::Refused("the request was not opened with a verb and a URL");
        return false;
    }
    TransferRequest transfer;
    transfer.Url = SplitRequestUrl(m_url);
    transfer.Verb = m_verb;
    transfer.HeaderLines = m_headerLines;
    // A GET or HEAD with an empty body sends none; any other verb always carries one, even empty.
    if (bodyGiven || (m_verb != "GET" && m_verb != "HEAD")) {
        transfer.Body = body;
    }
    transfer.FollowRedirects = Option(OptionEnableRedirects) != 0;
    transfer.UseCookieStore = false;
    if (m_proxySetting == ProxySettingProxy && !m_proxy.empty()) {
        // Reuses the session's proxy parsing; a URL that did not split is treated as "http". With
        // "https=p:443" and an http URL nothing matches, so the request goes direct.
        auto session = InternetSession::Open("", INTERNET_OPEN_TYPE_PROXY, m_proxy, "");
        const std::string scheme = transfer.Url ? transfer.Url->Scheme : "http";
        std::string proxy = session ? session->ProxyFor(scheme).value_or("") : std::string();
        transfer.Proxy =
            proxy.empty() ? TransferRequest::ProxyMode::Direct : TransferRequest::ProxyMode::Named;
        transfer.ProxyAddress = proxy;
        transfer.ProxyUser = m_proxyUser;
        transfer.ProxyPassword = m_proxyPassword;
    } else {
        transfer.Proxy = TransferRequest::ProxyMode::Direct;
    }
    transfer.ServerUser = m_serverUser;
    transfer.ServerPassword = m_serverPassword;
    if (m_timeouts.ConnectMs > 0) {
        // Summed as long: two time-outs near the int limit must not overflow.
        transfer.ConnectTimeoutMs = static_cast<long>(m_timeouts.ConnectMs) +
                                    (m_timeouts.ResolveMs > 0 ? m_timeouts.ResolveMs : 0);
    }
    // Send and receive limits merge into one no-progress limit, the larger: 10000 and 30000 give
    // 30000. Neither above zero leaves it unset.
    const int progressMs = std::max(m_timeouts.SendMs, m_timeouts.ReceiveMs);
    if (progressMs > 0) {
        transfer.ReceiveTimeoutMs = progressMs;
    }
    transfer.ConnectDefaultMs = kDefaultConnectMs;
    transfer.ReceiveDefaultMs = kDefaultReceiveMs;
    transfer.Stop = m_stop;

    TransferResponse response = PerformTransfer(transfer);
    m_responseBody = std::move(response.Body);
    m_rawHeaders = std::move(response.RawHeaders);
    m_outcome = std::move(response.Outcome);
    // A transfer that fails, even after the status line, leaves no answer: nothing of what
    // arrived before the failure (status, cookies, part of a body) counts.
    if (!m_outcome.WholeAnswerCame()) {
        m_responseBody.clear();
        m_rawHeaders.clear();
        m_outcome.HttpStatus = 0;
    }
    // True when an answer came; after the clearing above that answer is whole.
    return m_outcome.Answered();
}

GbkText WinHttpRequestObject::GetAllResponseHeaders() const
{
    // Drops the status line and keeps the header lines with their CR LF; with nothing stored, or
    // no CR LF, the result is empty.
    std::size_t statusEnd = m_rawHeaders.find("\r\n");
    return statusEnd == std::string::npos ? GbkText() : m_rawHeaders.substr(statusEnd + 2);
}

} // namespace chenglan
