/*
 * Holds the process's single libcurl share and the state that every transfer reads through it.
 * System builds it at the first call as a function-local static, which also runs curl_global_init;
 * the destructor undoes both. libcurl calls Lock and Unlock with this object as user data, taking
 * one mutex for each kind of shared data. Settings and trust stores are built lazily under their
 * own mutexes and handed out as shared pointers to const, so replacing one leaves any holder of
 * the old one untouched.
 */
#include "platform/inet/curl_share.h"

#include "platform/inet/trust_store.h"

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
    // The share stays at one address as a static, so this pointer stays valid.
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

std::shared_ptr<const NetworkSettings> CurlShare::Settings()
{
    std::lock_guard lock(m_settingsMutex);
    if (!m_settings) {
        m_settings = std::make_shared<const NetworkSettings>(ReadNetworkSettings());
    }
    return m_settings;
}

void CurlShare::UseSettings(NetworkSettings settings)
{
    // The replacement is built before the lock is taken, so the mutex covers only the swap.
    auto replacement = std::make_shared<const NetworkSettings>(std::move(settings));
    std::lock_guard lock(m_settingsMutex);
    m_settings = std::move(replacement);
}

std::shared_ptr<const TrustStore> CurlShare::TrustStoreFor(const std::string& caFile)
{
    std::lock_guard lock(m_trustMutex);
    if (!m_systemTrust) {
        m_systemTrust = TrustStore::ReadSystem();
        ++m_trustStoreFileReads;
    }
    if (caFile.empty()) {
        return m_systemTrust;
    }
    // Only the last extra CA file is cached. Asking for two files in turn reads each again every
    // time, and each read counts in m_trustStoreFileReads.
    if (!m_trust || m_trust->CaFile() != caFile) {
        m_trust = m_systemTrust->WithCaFile(caFile);
        ++m_trustStoreFileReads;
    }
    return m_trust;
}

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
{
    // data picks the mutex. The access kind is ignored, so every lock is exclusive.
    static_cast<CurlShare*>(self)->m_locks.at(static_cast<std::size_t>(data)).lock();
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* self)
{
    static_cast<CurlShare*>(self)->m_locks.at(static_cast<std::size_t>(data)).unlock();
}

} // namespace chenglan
