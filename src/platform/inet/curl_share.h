#pragma once

#include "platform/inet/network_settings.h"

#include <array>
#include <atomic>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string>

namespace chenglan {

class TrustStore;

// The process-wide part of our web access, as the platform keeps it: the system cookie store
// and the caches of connections, TLS sessions and host names, shared by every request of every
// thread; the network settings; and the trust store, parsed once, whose certificates every TLS
// connection verifies with.
// Built on first use; libcurl is set up with it.
class CurlShare
{
public:
    static CurlShare& System();

    CURLSH* Handle() const { return m_share; }

    // See CurrentNetworkSettings and UseNetworkSettings.
    std::shared_ptr<const NetworkSettings> Settings();
    void UseSettings(NetworkSettings settings);

    // The store for the system's authorities and the extra CA file ("" for none). The system's
    // are read at the first call, an extra file at the first call that names it.
    std::shared_ptr<const TrustStore> TrustStoreFor(const std::string& caFile);
    int TrustStoreFileReads() const { return m_trustStoreFileReads.load(); }

    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;

private:
    CurlShare();
    ~CurlShare();

    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
    static void Unlock(CURL* handle, curl_lock_data data, void* self);

    // libcurl asks for one lock per kind of shared data.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
    CURLSH* m_share = nullptr;

    std::mutex m_settingsMutex;
    std::shared_ptr<const NetworkSettings> m_settings;

    std::mutex m_trustMutex;
    std::shared_ptr<const TrustStore> m_systemTrust;
    std::shared_ptr<const TrustStore> m_trust; // for the last extra CA file asked for
    std::atomic<int> m_trustStoreFileReads{0};
};

} // namespace chenglan
