#include "platform/inet/curl_transfer.h"

#include "platform/inet/curl_handles.h"
#include "platform/inet/curl_share.h"
#include "platform/inet/curl_url.h"
#include "platform/inet/network_settings.h"
#include "platform/inet/redirect_hop.h"
#include "platform/inet/transfer_handles.h"
#include "platform/inet/trust_store.h"

#include <algorithm>
#include <cstdlib>
#include <curl/curl.h>
#include <memory>

namespace chenglan {
namespace {

// Keeps the easy handle in the multi handle for one transfer.
class MultiMembership
{
public:
    MultiMembership(CURLM* multi, CURL* easy) : m_multi(multi), m_easy(easy)
    {
        m_added = curl_multi_add_handle(multi, easy) == CURLM_OK;
    }
    ~MultiMembership()
    {
        if (m_added) {
            curl_multi_remove_handle(m_multi, m_easy);
        }
    }
    MultiMembership(const MultiMembership&) = delete;
    MultiMembership& operator=(const MultiMembership&) = delete;
    bool Added() const { return m_added; }

private:
    CURLM* m_multi;
    CURL* m_easy;
    bool m_added = false;
};

// How long one wait for network activity lasts before the stop flag is looked at again.
constexpr int kStopCheckIntervalMs = 50;

bool Append(CurlList& list, const std::string& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) {
        return false;
    }
    list.release();
    list.reset(grown);
    return true;
}

// The body and the handle that fills it.
struct BodySink
{
    Bytes* body;
    CURL* handle;
};

// A declared length is room made at once, up to a bound that a false header cannot push far.
constexpr curl_off_t kMaxBodyReserve = curl_off_t{64} << 20;

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* target)
{
    const BodySink& sink = *static_cast<const BodySink*>(target);
    Bytes& body = *sink.body;
    if (body.empty()) {
        // Growing a multi-megabyte answer piece by piece copies it many times over.
        curl_off_t length = -1;
        if (curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                CURLE_OK &&
            length > 0) {
            body.reserve(static_cast<std::size_t>(std::min(length, kMaxBodyReserve)));
        }
    }
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* target)
{
    std::string& block = *static_cast<std::string*>(target);
    std::string_view line(data, size * count);
    // Every response (redirects, 100 Continue, a proxy's CONNECT answer) starts a new block;
    // the caller sees the final one, as the platform reports it.
    if (line.rfind("HTTP/", 0) == 0) {
        block.clear();
    }
    block.append(line);
    return size * count;
}

long Seconds(long milliseconds)
{
    return milliseconds <= 0 ? 1 : (milliseconds + 999) / 1000;
}

constexpr long kMaxRedirects = 20;

// Whether a plain HTTP request goes through a proxy that reads the whole URL from the request
// line (libcurl tunnels only HTTPS). From the environment libcurl reads http_proxy, then
// all_proxy; should no_proxy send the request direct after all, a server takes the whole URL
// in the request line as well.
bool ThroughPlainProxy(const TransferRequest& request)
{
    switch (request.Proxy) {
    case TransferRequest::ProxyMode::Direct:
        return false;
    case TransferRequest::ProxyMode::Named:
        return !request.ProxyAddress.empty();
    case TransferRequest::ProxyMode::FromEnvironment:
        for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
            const char* value = std::getenv(name);
            if (value && *value) {
                return true;
            }
        }
        return false;
    }
    return false;
}

// The target of the request line: the caller's bytes, as the URL parts name them.
std::string RequestLineTarget(const TransferRequest& request, const RequestUrl& url)
{
    std::string target = WireTarget(url.Target);
    if (url.Scheme != "http" || !ThroughPlainProxy(request)) {
        return target;
    }
    return "http://" + HostWithPort(url.Scheme, url.Host, url.Port) + target;
}

// The verb and body options; a GET with a body is sent as a custom GET.
void SetVerbAndBody(CURL* handle, const std::string& verb, const std::optional<Bytes>& body)
{
    // libcurl's HEAD carries no body: an answer to HEAD has none to wait for.
    if (verb == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS,
                         body->empty() ? "" : reinterpret_cast<const char*>(body->data()));
    }
    if (verb != "GET" && verb != "POST") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, verb.c_str());
    } else if (verb == "GET" && body) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
    }
}

// As libcurl follows a redirect: 301 and 302 turn a POST into a GET, 303 every verb but HEAD.
bool RedirectTurnsIntoGet(long status, const std::string& verb)
{
    return ((status == 301 || status == 302) && verb == "POST") ||
           (status == 303 && verb != "HEAD" && verb != "GET");
}

// The header list for libcurl: the caller's lines, then empty values that keep libcurl from
// adding lines of its own that the caller did not ask for.
CurlList HeaderList(const std::vector<std::string>& lines)
{
    CurlList list;
    for (const std::string& line : lines) {
        Append(list, line);
    }
    Append(list, "Accept:");
    Append(list, "Content-Type:");
    Append(list, "Expect:");
    return list;
}

// The caller's lines for the original's origin, and what a hop to another origin carries of
// them, made for each such hop.
class HeaderLists
{
public:
    explicit HeaderLists(const std::vector<std::string>& lines)
        : m_lines(lines), m_sameOrigin(HeaderList(lines))
    {
    }
    curl_slist* SameOrigin() const { return m_sameOrigin.get(); }
    // The list for the hop; one for another origin replaces the previous hop's, which the
    // handle no longer reads once it is given this one.
    curl_slist* For(const RedirectHop& hop)
    {
        if (hop.SameOrigin) {
            return m_sameOrigin.get();
        }
        m_anotherOrigin = HeaderList(HeaderLinesForAnotherOrigin(m_lines, hop.HostLine));
        return m_anotherOrigin.get();
    }

private:
    const std::vector<std::string>& m_lines;
    CurlList m_sameOrigin;
    CurlList m_anotherOrigin;
};

void SetServerCredentials(CURL* handle, const TransferRequest& request, bool send)
{
    const bool given = send && !request.ServerUser.empty();
    curl_easy_setopt(handle, CURLOPT_USERNAME, given ? request.ServerUser.c_str() : nullptr);
    curl_easy_setopt(handle, CURLOPT_PASSWORD, given ? request.ServerPassword.c_str() : nullptr);
}

// Runs the handle's transfer to its end or until the stop flag is set.
CURLcode RunTransfer(CURLM* multi, CURL* handle, const StopFlag* stop, bool& stopped)
{
    MultiMembership membership(multi, handle);
    if (!membership.Added()) {
        return CURLE_FAILED_INIT;
    }
    int running = 1;
    while (running > 0) {
        if (stop && stop->load()) {
            stopped = true;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
        if (running > 0) {
            curl_multi_poll(multi, nullptr, 0, kStopCheckIntervalMs, nullptr);
        }
    }
    CURLcode result = CURLE_OK;
    int remaining = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &remaining)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
            result = message->data.result;
        }
    }
    return result;
}

// Redirects are followed here, each hop a transfer of its own, since libcurl would send the
// first request's target along to every hop. libcurl's rules for following come with the job,
// all in the hop that NextHop and HeaderLists prepare: a hop to another scheme, host or port
// than the original URL's carries none of the caller's Cookie, Authorization or Host lines and
// no credentials of any source (the server credentials, nor user-info in the Location), and its
// Referer is cut to the Referer's origin, as browsers send it across origins; a hop to the
// original's origin carries them all (libcurl compares every hop with the original). The cookie
// store sends each hop what it holds for that hop's host and files what it sets there. A
// Location is read as libcurl reads it when it follows (a space goes out as %20). At most
// kMaxRedirects hops; as the platform does by default, none to plain HTTP once a request of the
// chain has gone over https; the verb of each hop as RedirectTurnsIntoGet says.
// Gives the transfer's end; status becomes the last answer's.
CURLcode FollowRedirects(CURLM* multi, CURL* handle, const TransferRequest& request,
                         HeaderLists& headers, CURLcode result, long& status,
                         TransferResponse& response)
{
    std::optional<UrlOrigin> origin;
    const char* protocols = request.Url->Scheme == "https" ? "https" : "http,https";
    std::string verb = request.Verb;
    for (int hops = 0; result == CURLE_OK && request.FollowRedirects; ++hops) {
        char* location = nullptr;
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
        if (!location || status < 300 || status >= 400) {
            break;
        }
        response.Body.clear();
        if (hops == kMaxRedirects) {
            return CURLE_TOO_MANY_REDIRECTS;
        }
        if (hops == 0) {
            origin = OriginOf(*request.Url);
        }
        // Once a request of the chain has gone over https, the hops that follow stay on it.
        char* scheme = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme &&
            curl_strequal(scheme, "https")) {
            protocols = "https";
        }
        const RedirectHop hop = NextHop(location, origin);
        curl_easy_setopt(handle, CURLOPT_CURLU, nullptr);
        curl_easy_setopt(handle, CURLOPT_REQUEST_TARGET, nullptr);
        curl_easy_setopt(handle, CURLOPT_URL, hop.Url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.For(hop));
        SetServerCredentials(handle, request, hop.SameOrigin);
        if (RedirectTurnsIntoGet(status, verb)) {
            verb = "GET";
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, nullptr);
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        }
        result = RunTransfer(multi, handle, request.Stop, response.Outcome.Stopped);
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    }
    return result;
}

static_assert(RequestOutcome::kUrlRefused == CURLE_URL_MALFORMAT);

// A transfer that ends before anything went out; the code tells why, as libcurl would.
TransferResponse NotSent(CURLcode code)
{
    TransferResponse response;
    response.Outcome = RequestOutcome::Refused(curl_easy_strerror(code), static_cast<int>(code));
    return response;
}

} // namespace

TransferResponse PerformTransfer(const TransferRequest& request)
{
    if (request.Stop && request.Stop->load()) {
        TransferResponse stopped = NotSent(CURLE_ABORTED_BY_CALLBACK);
        stopped.Outcome.Stopped = true;
        return stopped;
    }
    if (!request.Url) {
        return NotSent(CURLE_URL_MALFORMAT);
    }
    const RequestUrl& url = *request.Url;
    // A host that no host name can be never reaches the network: a connection that fails.
    CurlUrl curlUrl = IsHostName(url.Host) ? MakeCurlUrl(url) : nullptr;
    if (!curlUrl) {
        return NotSent(CURLE_COULDNT_RESOLVE_HOST);
    }
    const std::string target = RequestLineTarget(request, url);

    TransferResponse response;
    RequestOutcome& outcome = response.Outcome;
    CurlShare& share = CurlShare::System();
    const std::shared_ptr<const NetworkSettings> settingsHeld = share.Settings();
    const NetworkSettings& settings = *settingsHeld;

    // The lists outlive the lease, which clears the handle's pointers to them.
    HeaderLists headers(request.HeaderLines);
    CurlList connectTo;
    TransferHandles::Lease lease = TransferHandles::ForThisThread(request.UseCookieStore);
    if (!lease) {
        return NotSent(CURLE_OUT_OF_MEMORY);
    }
    if (std::any_of(request.HeaderLines.begin(), request.HeaderLines.end(),
                    [](const std::string& line) { return HeaderLineName(line) == "host"; })) {
        lease.CloseAfterUse();
    }
    CURL* handle = lease.Easy();
    CURLM* multi = lease.Multi();

    curl_easy_setopt(handle, CURLOPT_SHARE, share.Handle());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Scheme, host, port, path and query each handed over on its own; the request line carries
    // the caller's bytes.
    curl_easy_setopt(handle, CURLOPT_CURLU, curlUrl.get());
    curl_easy_setopt(handle, CURLOPT_REQUEST_TARGET, target.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed below, hop by hop.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION,
                     request.Http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);

    // Certificates are always checked, peer and host name, against the process's one store.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Also for plain requests: a redirect may lead to HTTPS.
    const std::shared_ptr<const TrustStore> trust = share.TrustStoreFor(settings.CaFile);
    trust->ApplyTo(handle);
    for (const std::string& entry : settings.ConnectTo) {
        Append(connectTo, entry);
    }
    if (connectTo) {
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo.get());
    }

    // A request never hangs for ever: a bounded connect, and an end when nothing moves.
    long connectMs = request.ConnectTimeoutMs > 0    ? request.ConnectTimeoutMs
                     : settings.ConnectTimeoutMs > 0 ? settings.ConnectTimeoutMs
                                                     : request.ConnectDefaultMs;
    long receiveMs = request.ReceiveTimeoutMs > 0    ? request.ReceiveTimeoutMs
                     : settings.ReceiveTimeoutMs > 0 ? settings.ReceiveTimeoutMs
                                                     : request.ReceiveDefaultMs;
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, Seconds(receiveMs));

    switch (request.Proxy) {
    case TransferRequest::ProxyMode::FromEnvironment:
        break;
    case TransferRequest::ProxyMode::Direct:
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        break;
    case TransferRequest::ProxyMode::Named:
        curl_easy_setopt(handle, CURLOPT_PROXY, request.ProxyAddress.c_str());
        if (!request.ProxyUser.empty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, request.ProxyUser.c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, request.ProxyPassword.c_str());
        }
        break;
    }
    SetServerCredentials(handle, request, true);

    // The cookie engine reads and feeds the shared store only when switched on here.
    if (request.UseCookieStore) {
        curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    }

    // An agent text never carries a line break onto the wire.
    const std::string agent = request.UserAgent.substr(0, request.UserAgent.find_first_of("\r\n"));
    if (!agent.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.SameOrigin());

    SetVerbAndBody(handle, request.Verb, request.Body);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectBody);
    BodySink bodySink{&response.Body, handle};
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &bodySink);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response.RawHeaders);

    CURLcode result = RunTransfer(multi, handle, request.Stop, outcome.Stopped);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);

    result = FollowRedirects(multi, handle, request, headers, result, status, response);

    outcome.HttpStatus = static_cast<int>(status);
    outcome.TransportCode = static_cast<int>(result);
    if (result != CURLE_OK) {
        outcome.TransportMessage = curl_easy_strerror(result);
    }
    if (outcome.Stopped) {
        response.Body.clear();
    }
    return response;
}

} // namespace chenglan
