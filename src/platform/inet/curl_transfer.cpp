#include "platform/inet/curl_transfer.h"

#include "platform/inet/curl_share.h"
#include "platform/inet/network_settings.h"
#include "platform/inet/transfer_handles.h"

#include <curl/curl.h>
#include <memory>

namespace chenglan {
namespace {

struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using ListHolder = std::unique_ptr<curl_slist, ListDeleter>;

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

// Where the system keeps its authorities besides the bundle; used when an extra CA file is trusted.
constexpr const char* kSystemCertificateDirectory = "/etc/ssl/certs";
// How long one wait for network activity lasts before the stop flag is looked at again.
constexpr int kStopCheckIntervalMs = 50;

bool Append(ListHolder& list, const std::string& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) {
        return false;
    }
    list.release();
    list.reset(grown);
    return true;
}

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* target)
{
    Bytes& body = *static_cast<Bytes*>(target);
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

} // namespace

TransferResponse PerformTransfer(const TransferRequest& request)
{
    TransferResponse response;
    RequestOutcome& outcome = response.Outcome;
    CurlShare& share = CurlShare::System();
    const NetworkSettings settings = ReadNetworkSettings();

    if (request.Stop && request.Stop->load()) {
        outcome.TransportCode = CURLE_ABORTED_BY_CALLBACK;
        outcome.TransportMessage = curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK);
        outcome.Stopped = true;
        return response;
    }

    // The lists outlive the lease, which clears the handle's pointers to them.
    ListHolder headers;
    ListHolder connectTo;
    TransferHandles::Lease lease = TransferHandles::ForThisThread(request.UseCookieStore);
    if (!lease) {
        outcome.TransportCode = CURLE_OUT_OF_MEMORY;
        outcome.TransportMessage = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return response;
    }
    CURL* handle = lease.Easy();
    CURLM* multi = lease.Multi();

    curl_easy_setopt(handle, CURLOPT_SHARE, share.Handle());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // As the platform does by default: a secure request is never redirected to plain HTTP.
    const bool secure = request.Url.size() >= 6 && curl_strnequal(request.Url.c_str(), "https:", 6);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.FollowRedirects ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION,
                     request.Http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);

    // Certificates are always checked, peer and host name.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.CaFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, settings.CaFile.c_str());
        curl_easy_setopt(handle, CURLOPT_CAPATH, kSystemCertificateDirectory);
    }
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
    if (!request.ServerUser.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, request.ServerUser.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, request.ServerPassword.c_str());
    }

    // The cookie engine reads and feeds the shared store only when switched on here.
    if (request.UseCookieStore) {
        curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    }

    // An agent text never carries a line break onto the wire.
    const std::string agent = request.UserAgent.substr(0, request.UserAgent.find_first_of("\r\n"));
    if (!agent.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
    }
    for (const std::string& line : request.HeaderLines) {
        Append(headers, line);
    }
    // Empty values keep libcurl from adding lines of its own that the caller did not ask for.
    Append(headers, "Accept:");
    Append(headers, "Content-Type:");
    Append(headers, "Expect:");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    // libcurl's HEAD carries no body: an answer to HEAD has none to wait for.
    if (request.Verb == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (request.Body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.Body->size()));
        curl_easy_setopt(
            handle, CURLOPT_POSTFIELDS,
            request.Body->empty() ? "" : reinterpret_cast<const char*>(request.Body->data()));
    }
    if (request.Verb != "GET" && request.Verb != "POST") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.Verb.c_str());
    } else if (request.Verb == "GET" && request.Body) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
    }

    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.Body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response.RawHeaders);

    CURLcode result = CURLE_OK;
    {
        MultiMembership membership(multi, handle);
        if (!membership.Added()) {
            result = CURLE_FAILED_INIT;
        }
        int running = membership.Added() ? 1 : 0;
        while (running > 0) {
            if (request.Stop && request.Stop->load()) {
                outcome.Stopped = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running > 0) {
                curl_multi_poll(multi, nullptr, 0, kStopCheckIntervalMs, nullptr);
            }
        }
        if (!outcome.Stopped && running == 0) {
            int remaining = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &remaining)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
                    result = message->data.result;
                }
            }
        }
    }

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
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
