#pragma once

#include "platform/inet/request_outcome.h"
#include "text/gbk_text.h"

#include <map>
#include <string>
#include <vector>

namespace chenglan {

// Our stand-in for the WinHttp request object: Open a verb and URL, set headers, Send, then
// read ResponseBody, GetAllResponseHeaders and Status. Owned by whoever made it; one thread at
// a time. It never uses the system cookie store, but shares the process-wide connection cache.
//
// Time-outs: the object's own are a connect time-out of 60 s and 30 s without progress while
// sending or receiving (long enough for the service's long polls); CHENGLAN_CONNECT_TIMEOUT_MS
// and CHENGLAN_RECEIVE_TIMEOUT_MS replace these defaults (not values given to SetTimeouts).
// TLS certificates are always verified.
class WinHttpRequestObject
{
public:
    struct Timeouts
    {
        int ResolveMs = 0; // 0: the object's own
        int ConnectMs = 0;
        int SendMs = 0;
        int ReceiveMs = 0;
    };

    // The index of the EnableRedirects option.
    static constexpr int OptionEnableRedirects = 6;
    // SetProxy settings and SetProxyCredentials flags.
    static constexpr int ProxySettingDefault = 0;
    static constexpr int ProxySettingDirect = 1;
    static constexpr int ProxySettingProxy = 2;
    static constexpr int CredentialsForServer = 0;
    static constexpr int CredentialsForProxy = 1;

    // Values of 0 or less keep the object's own for that time-out. Resolving counts into the
    // connect time-out; sending and receiving share the time allowed without progress.
    void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
    const Timeouts& GetTimeouts() const { return m_timeouts; }
    // setting 2 with "host:port" (every scheme) or "http=host:port ..." lists; 1 direct; 0 default
    // (direct).
    void SetProxy(int setting, const GbkText& server = GbkText());
    void SetProxyCredentials(const GbkText& user, const GbkText& password, int flags);
    // Starts a new request; headers and the previous answer are dropped. Only synchronous
    // requests are made: async is ignored. False for an empty verb or URL. The URL is taken
    // apart as SplitRequestUrl does; another scheme, a bad port or a host that no host name
    // can be make Send fail without reaching the network.
    bool Open(const GbkText& verb, const GbkText& url, bool async = false);
    void SetOption(int index, int value);
    int Option(int index) const;
    // False (and nothing set) for a name that is empty or holds ":", a space or a line break,
    // or a value with a line break, or before Open.
    bool SetRequestHeader(const GbkText& name, const GbkText& value);
    // Sends the request with a text body (sent as UTF-8, as the object sends text) or a byte
    // body; an empty body is sent only with POST and other verbs that expect one. False when
    // no whole answer came (see Outcome()): a transfer that fails after the status line (a
    // time-out, a reset, a stop) leaves an empty body, no headers and the status 0.
    bool Send(const GbkText& body = GbkText());
    bool Send(const Bytes& body);
    void SetStopFlag(const StopFlag* stop) { m_stop = stop; }

    const Bytes& ResponseBody() const { return m_responseBody; }
    // The answer's header lines without the status line, CR LF after each, then an empty line;
    // empty when no answer came.
    GbkText GetAllResponseHeaders() const;
    int Status() const { return m_outcome.HttpStatus; }
    const RequestOutcome& Outcome() const { return m_outcome; }

private:
    bool SendBody(const Bytes& body, bool bodyGiven);

    Timeouts m_timeouts;
    int m_proxySetting = ProxySettingDefault;
    GbkText m_proxy;
    GbkText m_proxyUser;
    GbkText m_proxyPassword;
    GbkText m_serverUser;
    GbkText m_serverPassword;
    std::map<int, int> m_options;
    bool m_opened = false;
    GbkText m_verb;
    GbkText m_url;
    std::vector<std::string> m_headerLines;
    const StopFlag* m_stop = nullptr;
    Bytes m_responseBody;
    std::string m_rawHeaders;
    RequestOutcome m_outcome;
};

} // namespace chenglan
