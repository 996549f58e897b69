#pragma once

#include <curl/curl.h>
#include <memory>
#include <openssl/types.h>
#include <string>

namespace chenglan {

// The authorities that TLS connections trust, parsed into one OpenSSL store that every
// connection of every thread shares: the system's (libcurl's default bundle and folder) and an
// extra CA file when one is set. Parsing the bundle (some 140 certificates) costs more than a
// handshake, so the process reads it once; connections get the store through libcurl's
// SSL context callback instead of reading the files again. Verification itself is libcurl's.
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

    // Set on a libcurl handle: its TLS connections go by this store and read no CA file.
    void ApplyTo(CURL* handle) const;

    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;
    ~TrustStore();

private:
    TrustStore();
    static CURLcode InstallOnContext(CURL* handle, void* sslContext, void* self);

    X509_STORE* m_store = nullptr;
    std::string m_caFile;
    std::string m_systemFolder;
    bool m_complete = true;
};

// How many certificate files this process has parsed for its trust stores: the system bundle
// once, and each extra CA file that the settings named.
int TrustStoreFileReads();

} // namespace chenglan
