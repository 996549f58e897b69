#pragma once

#include <array>
#include <curl/curl.h>
#include <mutex>

namespace chenglan {

// The process-wide part of our web access, as the platform keeps it: the system cookie store
// and the caches of connections, TLS sessions and host names, shared by every request of every
// thread. Built on first use; libcurl is set up with it.
class CurlShare
{
public:
    static CurlShare& System();

    CURLSH* Handle() const { return m_share; }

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
};

} // namespace chenglan
