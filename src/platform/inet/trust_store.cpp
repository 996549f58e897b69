#include "platform/inet/trust_store.h"

#include "platform/inet/curl_share.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace chenglan {
namespace {

struct EasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

struct CertificateStackDeleter
{
    void operator()(STACK_OF(X509) * certificates) const
    {
        sk_X509_pop_free(certificates, X509_free);
    }
};

// libcurl's built-in bundle and folder: the ones it would read on every connection itself.
std::pair<std::string, std::string> LibcurlDefaultAuthorities()
{
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    char* bundle = nullptr;
    char* folder = nullptr;
    if (easy) {
        curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &bundle);
        curl_easy_getinfo(easy.get(), CURLINFO_CAPATH, &folder);
    }
    return {bundle ? bundle : "", folder ? folder : ""};
}

// The flags libcurl gives the stores it builds itself, so that verification stays the same.
void SetLibcurlVerifyFlags(X509_STORE* store)
{
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
}

// The folder is looked up by hashed name only for an issuer the loaded certificates lack.
void AddFolder(X509_STORE* store, const std::string& folder)
{
    if (!folder.empty()) {
        X509_STORE_load_path(store, folder.c_str());
    }
}

} // namespace

TrustStore::TrustStore() : m_store(X509_STORE_new()) {}

TrustStore::~TrustStore()
{
    X509_STORE_free(m_store);
}

std::shared_ptr<const TrustStore> TrustStore::ReadSystem()
{
    std::shared_ptr<TrustStore> trust(new TrustStore());
    if (!trust->m_store) {
        trust->m_complete = false;
        return trust;
    }
    auto [bundle, folder] = LibcurlDefaultAuthorities();
    if (!bundle.empty()) {
        trust->m_complete = X509_STORE_load_file(trust->m_store, bundle.c_str()) == 1;
    }
    trust->m_systemFolder = folder;
    AddFolder(trust->m_store, folder);
    SetLibcurlVerifyFlags(trust->m_store);
    return trust;
}

std::shared_ptr<const TrustStore> TrustStore::WithCaFile(const std::string& caFile) const
{
    std::shared_ptr<TrustStore> trust(new TrustStore());
    trust->m_caFile = caFile;
    trust->m_systemFolder = m_systemFolder;
    if (!trust->m_store) {
        trust->m_complete = false;
        return trust;
    }
    // The system's certificates as already parsed; only the extra file is read.
    std::unique_ptr<STACK_OF(X509), CertificateStackDeleter> system(
        X509_STORE_get1_all_certs(m_store));
    for (int i = 0; system && i < sk_X509_num(system.get()); ++i) {
        X509_STORE_add_cert(trust->m_store, sk_X509_value(system.get(), i));
    }
    AddFolder(trust->m_store, m_systemFolder);
    trust->m_complete = X509_STORE_load_file(trust->m_store, caFile.c_str()) == 1;
    SetLibcurlVerifyFlags(trust->m_store);
    return trust;
}

void TrustStore::ApplyTo(CURL* handle) const
{
    // No file for libcurl to read at each new connection: the callback hands it the store.
    curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    // libcurl would keep the first store it saw per multi handle and hand it to later
    // connections in place of ours.
    curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &TrustStore::InstallOnContext);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, const_cast<TrustStore*>(this));
}

CURLcode TrustStore::InstallOnContext(CURL*, void* sslContext, void* self)
{
    const TrustStore& trust = *static_cast<const TrustStore*>(self);
    if (!trust.m_complete) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    // The context takes a reference of its own, so the store outlives a request whose
    // connection stays in the cache.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), trust.m_store);
    return CURLE_OK;
}

int TrustStoreFileReads()
{
    return CurlShare::System().TrustStoreFileReads();
}

} // namespace chenglan
