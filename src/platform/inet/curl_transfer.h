#pragma once

#include "platform/inet/request_outcome.h"
#include "platform/inet/request_url.h"
#include "text/gbk_text.h"

#include <optional>
#include <string>
#include <vector>

namespace chenglan {

// One HTTP exchange as our WinINet and WinHttp layers make it, over libcurl with the process-wide
// share (connections and TLS sessions are reused between calls). TLS certificates are always
// verified, against the system's authorities and CHENGLAN_CA_FILE; CHENGLAN_CONNECT_TO applies.
struct TransferRequest
{
    enum class ProxyMode
    {
        FromEnvironment, // the system's settings (http_proxy, https_proxy, no_proxy)
        Direct,          // no proxy, whatever the environment says
        Named,           // Proxy below
    };

    // The URL parts, each handed to libcurl on its own; nullopt (a URL that names no request)
    // and a host that no host name can be send nothing and end as a failed connection.
    std::optional<RequestUrl> Url;
    std::string Verb = "GET"; // GET, POST, HEAD or any other token
    // Request header lines, sent in this order after Host and User-Agent. Only these go out:
    // libcurl adds no Accept, Content-Type or Expect line of its own.
    std::vector<std::string> HeaderLines;
    std::string UserAgent; // empty: no User-Agent unless a header line gives one
    std::optional<Bytes>
        Body; // given: sent with its Content-Length, also when empty; never with HEAD
    bool Http10 = false;
    bool FollowRedirects = true; // to http and https only
    bool UseCookieStore = false; // read and feed the system cookie store
    ProxyMode Proxy = ProxyMode::FromEnvironment;
    std::string ProxyAddress; // for ProxyMode::Named: host:port
    std::string ProxyUser;    // credentials for the proxy, when not empty
    std::string ProxyPassword;
    std::string ServerUser; // credentials for the server, when not empty
    std::string ServerPassword;
    long ConnectTimeoutMs = 0;     // 0: the caller's layer default, see ConnectDefaultMs
    long ReceiveTimeoutMs = 0;     // longest time without progress; 0: see ReceiveDefaultMs
    long ConnectDefaultMs = 60000; // used when ConnectTimeoutMs is 0 and the environment sets none
    long ReceiveDefaultMs = 60000;
    const StopFlag* Stop = nullptr;
};

struct TransferResponse
{
    Bytes Body;             // the final response's body (bytes read before a failure included)
    std::string RawHeaders; // the final response's status line and header lines, CR LF each, with
                            // the empty line
    RequestOutcome Outcome;
};

TransferResponse PerformTransfer(const TransferRequest& request);

} // namespace chenglan
