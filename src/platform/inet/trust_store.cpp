#include "platform/inet/trust_store.h"

#include "platform/inet/curl_handles.h"
#include "platform/inet/curl_share.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace chenglan {
namespace {

struct StoreDeleter
{
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using Store = std::unique_ptr<X509_STORE, StoreDeleter>;

// libcurl's built-in bundle and folder: the ones it would read on every connection itself.
std::pair<std::string, std::string> LibcurlDefaultAuthorities()
{
    CurlEasy easy(curl_easy_init());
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

// The folder is looked up by hashed name only for an issuer the parsed certificates lack.
void AddFolder(X509_STORE* store, const std::string& folder)
{
    if (!folder.empty()) {
        X509_STORE_load_path(store, folder.c_str());
    }
}

} // namespace

void TrustStore::CertificateFree::operator()(X509* certificate) const
{
    X509_free(certificate);
}

void TrustStore::RevocationListFree::operator()(X509_CRL* list) const
{
    X509_CRL_free(list);
}

TrustStore::~TrustStore() = default;

TrustStore::Certificate TrustStore::Share(X509* certificate)
{
    X509_up_ref(certificate);
    return Certificate(certificate);
}

TrustStore::RevocationList TrustStore::Share(X509_CRL* list)
{
    X509_CRL_up_ref(list);
    return RevocationList(list);
}

std::shared_ptr<const TrustStore> TrustStore::ReadSystem()
{
    std::shared_ptr<TrustStore> trust(new TrustStore());
    auto [bundle, folder] = LibcurlDefaultAuthorities();
    if (!bundle.empty()) {
        trust->m_complete = trust->ReadFile(bundle);
    }
    trust->m_systemFolder = folder;
    return trust;
}

std::shared_ptr<const TrustStore> TrustStore::WithCaFile(const std::string& caFile) const
{
    std::shared_ptr<TrustStore> trust(new TrustStore());
    trust->m_caFile = caFile;
    trust->m_systemFolder = m_systemFolder;
    // The system's certificates as already parsed; only the extra file is read.
    for (const Certificate& certificate : m_certificates) {
        trust->m_certificates.push_back(Share(certificate.get()));
    }
    for (const RevocationList& list : m_revocationLists) {
        trust->m_revocationLists.push_back(Share(list.get()));
    }
    trust->m_complete = trust->ReadFile(caFile);
    return trust;
}

bool TrustStore::ReadFile(const std::string& path)
{
    // OpenSSL's own loader, the one libcurl reads a CA file with, into a store of our own.
    Store parsed(X509_STORE_new());
    if (!parsed || X509_STORE_load_file(parsed.get(), path.c_str()) != 1) {
        return false;
    }
    const STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(parsed.get());
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        X509_OBJECT* object = sk_X509_OBJECT_value(objects, i);
        if (X509* certificate = X509_OBJECT_get0_X509(object)) {
            // OpenSSL works a certificate's extensions out at its first use and keeps them in
            // it: done here, before any connection shares it, no connection writes to it.
            X509_check_purpose(certificate, -1, 0);
            m_certificates.push_back(Share(certificate));
        } else if (X509_CRL* list = X509_OBJECT_get0_X509_CRL(object)) {
            m_revocationLists.push_back(Share(list));
        }
    }
    return true;
}

void TrustStore::ApplyTo(CURL* handle) const
{
    // No file for libcurl to read at each new connection: the callback fills its store.
    curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    // libcurl would keep the first store it saw per multi handle and hand it to later
    // connections in place of ours.
    curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &TrustStore::InstallOnContext);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, const_cast<TrustStore*>(this));
}

bool TrustStore::InstallOn(SSL_CTX* context) const
{
    // A store per connection, as libcurl builds one: it sets the flags of the store it verifies
    // with at each new connection, and a store shared by all would be written while others read.
    // Adding takes a reference, so no certificate is copied or parsed again.
    Store store(X509_STORE_new());
    if (!store) {
        return false;
    }
    for (const Certificate& certificate : m_certificates) {
        if (X509_STORE_add_cert(store.get(), certificate.get()) != 1) {
            return false;
        }
    }
    for (const RevocationList& list : m_revocationLists) {
        if (X509_STORE_add_crl(store.get(), list.get()) != 1) {
            return false;
        }
    }
    AddFolder(store.get(), m_systemFolder);
    SetLibcurlVerifyFlags(store.get());
    // The context owns the store from here on, and with it the references that keep the
    // certificates alive while its connection stays in the cache.
    SSL_CTX_set_cert_store(context, store.release());
    return true;
}

CURLcode TrustStore::InstallOnContext(CURL*, void* sslContext, void* self)
{
    const TrustStore& trust = *static_cast<const TrustStore*>(self);
    if (!trust.m_complete) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    return trust.InstallOn(static_cast<SSL_CTX*>(sslContext)) ? CURLE_OK : CURLE_OUT_OF_MEMORY;
}

int TrustStoreFileReads()
{
    return CurlShare::System().TrustStoreFileReads();
}

} // namespace chenglan
