#pragma once

#include <curl/curl.h>
#include <memory>
#include <openssl/types.h>
#include <string>
#include <vector>

namespace chenglan {

// The authorities that TLS connections trust: the system's (libcurl's default bundle and folder)
// and an extra CA file when one is set. Parsing the bundle (some 140 certificates) costs more
// than a handshake, so the process reads it once and keeps the parsed certificates; every new
// connection of every thread gets, through libcurl's SSL context callback, an OpenSSL store of its
// own that holds them by reference, since libcurl writes to the store of each new connection.
// Verification itself is libcurl's.
class TrustStore
{
public:
    // The system's authorities alone; reads the bundle.
    static std::shared_ptr<const TrustStore> ReadSystem();
    // These authorities and the extra file's; reads that file only.
    std::shared_ptr<const TrustStore> WithCaFile(const std::string& caFile) const;

    const std::string& CaFile() const { return m_caFile; }
    // False when the extra file gave no certificate: connections then fail as libcurl fails
    // them for a CA file it cannot read.
    bool Complete() const { return m_complete; }

    // Set on a libcurl handle: its TLS connections go by these authorities and read no CA file.
    void ApplyTo(CURL* handle) const;
    // Gives a TLS context a new store of its own with these authorities, as libcurl would build
    // it; false when it cannot be made.
    bool InstallOn(SSL_CTX* context) const;

    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;
    ~TrustStore();

private:
    struct CertificateFree
    {
        void operator()(X509* certificate) const;
    };
    struct RevocationListFree
    {
        void operator()(X509_CRL* list) const;
    };
    using Certificate = std::unique_ptr<X509, CertificateFree>;
    using RevocationList = std::unique_ptr<X509_CRL, RevocationListFree>;

    TrustStore() = default;
    // Another owner of an object that stays shared: a reference, not a copy.
    static Certificate Share(X509* certificate);
    static RevocationList Share(X509_CRL* list);
    // Adds the certificates and revocation lists of a PEM file; false when it gave none.
    bool ReadFile(const std::string& path);
    static CURLcode InstallOnContext(CURL* handle, void* sslContext, void* self);

    // Parsed once; never changed afterwards, so connections on any thread may share them.
    std::vector<Certificate> m_certificates;
    std::vector<RevocationList> m_revocationLists;
    std::string m_caFile;
    std::string m_systemFolder;
    bool m_complete = true;
};

// How many certificate files this process has parsed for its trust stores: the system bundle
// once, and each extra CA file that the settings named.
int TrustStoreFileReads();

} // namespace chenglan
