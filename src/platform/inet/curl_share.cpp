#include "platform/inet/curl_share.h"

#include <stdexcept>

namespace chenglan {

CurlShare& CurlShare::System()
{
    static CurlShare share;
    return share;
}

CurlShare::CurlShare()
{
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        throw std::runtime_error("libcurl cannot be set up");
    }
    m_share = curl_share_init();
    if (!m_share) {
        curl_global_cleanup();
        throw std::runtime_error("libcurl share cannot be made");
    }
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CurlShare::Lock);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
}

CurlShare::~CurlShare()
{
    curl_share_cleanup(m_share);
    curl_global_cleanup();
}

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
{
    static_cast<CurlShare*>(self)->m_locks.at(static_cast<std::size_t>(data)).lock();
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* self)
{
    static_cast<CurlShare*>(self)->m_locks.at(static_cast<std::size_t>(data)).unlock();
}

} // namespace chenglan
