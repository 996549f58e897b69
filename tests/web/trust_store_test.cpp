#include "platform/inet/curl_share.h"
#include "platform/inet/trust_store.h"
#include "tests/support/file_read_watch.h"
#include "tests/web/web_server_fixture.h"
#include "web/http_request.h"

#include <algorithm>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace chenglan {
namespace {

// These tests judge what a connection trusts and what it reads, not how fast it is: the short
// limits of the other web tests meet many first TLS handshakes at once in a sanitizer build.
// Every connection checks the server's certificate: none resumes an earlier TLS session.
class TrustStoreTest : public WebServerTest
{
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        m_network.Set(
            {{"CHENGLAN_CONNECT_TIMEOUT_MS", "60000"}, {"CHENGLAN_RECEIVE_TIMEOUT_MS", "60000"}});
    }
    RawHttpServer::Resumption HttpsResumption() const override
    {
        return RawHttpServer::Resumption::Refused;
    }
};

// A GET of /close, whose answer ends the connection: each makes a new one. Gives "" when the
// answer came, else how the request ended, with libcurl's code and words, so that a time-out
// never reads as a refused certificate.
std::string FailureOnNewConnection(const std::string& host = "wx.test")
{
    RequestOutcome outcome;
    HttpRequestParams params;
    params.Url = "https://" + host + "/close";
    params.Outcome = &outcome;
    const std::string body = TextFromBytes(HttpRequest(params));
    if (outcome.Answered() && body == "closed") {
        return "";
    }
    if (outcome.TransportCode != 0) {
        return "transport code " + std::to_string(outcome.TransportCode) + ": " +
               outcome.TransportMessage;
    }
    return "status " + std::to_string(outcome.HttpStatus) + ", body \"" + body + "\"";
}

// Runs FailureOnNewConnection connectionsEach times on each of threadCount threads, all started
// at once; gives each thread's failures.
std::vector<std::vector<std::string>> NewConnectionsAtOnce(int threadCount, int connectionsEach)
{
    std::latch start(threadCount);
    std::vector<std::vector<std::string>> failures(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&failures, &start, connectionsEach, t] {
            start.arrive_and_wait();
            for (int i = 0; i < connectionsEach; ++i) {
                std::string failure =
                    FailureOnNewConnection(i % 2 == 0 ? "wx.test" : "sub.wx.test");
                if (!failure.empty()) {
                    failures[t].push_back("connection " + std::to_string(i) + ": " + failure);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return failures;
}

void ExpectNoFailure(const std::vector<std::vector<std::string>>& failures)
{
    for (std::size_t t = 0; t < failures.size(); ++t) {
        for (const std::string& failure : failures[t]) {
            ADD_FAILURE() << "thread " << t << ", " << failure;
        }
    }
}

// The bundle and the folder that libcurl reads at every new connection unless it is told not to.
struct LibcurlDefaultAuthorities
{
    std::vector<std::filesystem::path> Files;
    std::vector<std::filesystem::path> Folders;
};

LibcurlDefaultAuthorities AuthoritiesLibcurlWouldRead()
{
    LibcurlDefaultAuthorities authorities;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    char* bundle = nullptr;
    char* folder = nullptr;
    if (easy) {
        curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &bundle);
        curl_easy_getinfo(easy.get(), CURLINFO_CAPATH, &folder);
    }
    if (bundle && std::filesystem::is_regular_file(bundle)) {
        authorities.Files.emplace_back(bundle);
    }
    if (folder && std::filesystem::is_directory(folder)) {
        authorities.Folders.emplace_back(folder);
    }
    return authorities;
}

// Counted at the files, so that a read by libcurl or OpenSSL is seen as well as one of ours.
TEST_F(TrustStoreTest, TheCertificateFilesAreReadOnceForEveryConnectionOfEveryThread)
{
    constexpr int kThreads = 6;
    constexpr int kConnectionsPerThread = 8;
    ASSERT_EQ(FailureOnNewConnection(), "");
    const int readsAfterTheFirst = TrustStoreFileReads();
    EXPECT_GE(readsAfterTheFirst, 1);

    LibcurlDefaultAuthorities watched = AuthoritiesLibcurlWouldRead();
    ASSERT_FALSE(watched.Files.empty() && watched.Folders.empty())
        << "libcurl names no CA bundle or folder of its own";
    watched.Files.push_back(m_certificates.CaFile);
    FileReadWatch watch(watched.Files, watched.Folders);
    ExpectNoFailure(NewConnectionsAtOnce(kThreads, kConnectionsPerThread));
    const std::vector<std::string> reads = watch.Stop();

    EXPECT_EQ(m_https->ConnectionCount(), 1 + kThreads * kConnectionsPerThread);
    EXPECT_EQ(reads.size(), 0u) << "read again, first of all: " << reads.front();
    EXPECT_EQ(TrustStoreFileReads(), readsAfterTheFirst);
}

// Connections made at once, each among the first to use a store just read, all verify: the first
// uses of a shared store and of its certificates are where OpenSSL does its once-only work.
// Each round reads the authority afresh from a file of another name.
TEST_F(TrustStoreTest, ConnectionsMadeAtOnceVerifyAgainstAStoreNoneHasUsedYet)
{
    constexpr int kRounds = 10;
    constexpr int kAtOnce = 8;
    TempDirectory copies;
    for (int round = 0; round < kRounds; ++round) {
        const std::filesystem::path caFile =
            copies.Path() / ("ca-" + std::to_string(round) + ".pem");
        std::filesystem::copy_file(m_certificates.CaFile, caFile);
        m_network.Set("CHENGLAN_CA_FILE", caFile.string());
        std::latch start(kAtOnce);
        std::vector<std::thread> threads;
        std::vector<std::string> failures(kAtOnce);
        for (int t = 0; t < kAtOnce; ++t) {
            threads.emplace_back([&failures, &start, t] {
                start.arrive_and_wait();
                failures[t] = FailureOnNewConnection();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (int t = 0; t < kAtOnce; ++t) {
            EXPECT_EQ(failures[t], "") << "round " << round << ", thread " << t;
        }
    }
}

struct ContextFree
{
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

struct StoreFree
{
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};

struct CertificatesFree
{
    void operator()(STACK_OF(X509) * certificates) const
    {
        sk_X509_pop_free(certificates, X509_free);
    }
};

// The certificate objects a store holds, in the order of their addresses.
std::vector<const X509*> CertificatesIn(X509_STORE* store)
{
    std::unique_ptr<STACK_OF(X509), CertificatesFree> all(X509_STORE_get1_all_certs(store));
    std::vector<const X509*> certificates;
    for (int i = 0; all && i < sk_X509_num(all.get()); ++i) {
        certificates.push_back(sk_X509_value(all.get(), i));
    }
    std::sort(certificates.begin(), certificates.end());
    return certificates;
}

// What the certificates of a store are: their SHA-256 fingerprints.
std::set<std::string> FingerprintsIn(X509_STORE* store)
{
    std::set<std::string> fingerprints;
    for (const X509* certificate : CertificatesIn(store)) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (X509_digest(certificate, EVP_sha256(), digest, &length) == 1) {
            fingerprints.emplace(reinterpret_cast<const char*>(digest), length);
        }
    }
    return fingerprints;
}

std::set<std::string> FingerprintsInFiles(const std::vector<std::filesystem::path>& files)
{
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    for (const std::filesystem::path& file : files) {
        EXPECT_EQ(X509_STORE_load_file(store.get(), file.c_str()), 1) << file;
    }
    return FingerprintsIn(store.get());
}

// libcurl writes to the store of each new connection, so no two connections share one; the
// certificates in them are the system's and the CA file's as parsed once, shared, not parsed or
// copied again.
TEST_F(TrustStoreTest, EachConnectionGetsAStoreOfItsOwnHoldingTheCertificatesParsedOnce)
{
    const std::shared_ptr<const TrustStore> trust =
        CurlShare::System().TrustStoreFor(m_certificates.CaFile.string());
    std::unique_ptr<SSL_CTX, ContextFree> first(SSL_CTX_new(TLS_client_method()));
    std::unique_ptr<SSL_CTX, ContextFree> second(SSL_CTX_new(TLS_client_method()));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(trust->InstallOn(first.get()));
    ASSERT_TRUE(trust->InstallOn(second.get()));

    X509_STORE* firstStore = SSL_CTX_get_cert_store(first.get());
    X509_STORE* secondStore = SSL_CTX_get_cert_store(second.get());
    EXPECT_NE(firstStore, secondStore);
    EXPECT_TRUE(CertificatesIn(firstStore) == CertificatesIn(secondStore))
        << "the stores hold other certificate objects than the ones parsed once";
    std::vector<std::filesystem::path> files = AuthoritiesLibcurlWouldRead().Files;
    files.push_back(m_certificates.CaFile);
    const std::set<std::string> expected = FingerprintsInFiles(files);
    EXPECT_GE(expected.size(), 1u);
    EXPECT_TRUE(FingerprintsIn(firstStore) == expected)
        << FingerprintsIn(firstStore).size() << " certificates, not the " << expected.size()
        << " of the system's bundle and the CA file";
}

// What a connection to the test server comes to with each CA file: the file's authority is
// trusted, another is not, and a file that gives no certificate fails the connection as libcurl
// fails one for a CA file it cannot read.
struct CaFileCase
{
    enum class File
    {
        TheServersAuthority,
        AStranger,
        NoCertificate,
        Missing,
    };
    const char* name;
    File file;
    const char* failure; // how the failure begins; "" for an answer
};

void PrintTo(const CaFileCase& row, std::ostream* out)
{
    *out << row.name;
}

class TrustStoreCaFileTest : public TrustStoreTest, public ::testing::WithParamInterface<CaFileCase>
{
};

TEST_P(TrustStoreCaFileTest, DecidesWhatANewConnectionTrusts)
{
    const CaFileCase& row = GetParam();
    std::filesystem::path caFile = m_directory.Path() / "chosen-ca.pem";
    switch (row.file) {
    case CaFileCase::File::TheServersAuthority:
        caFile = m_certificates.CaFile;
        break;
    case CaFileCase::File::AStranger:
        caFile = MakeTestCertificates(m_directory.Path() / "stranger", {"wx.test"}).CaFile;
        break;
    case CaFileCase::File::NoCertificate:
        std::ofstream(caFile) << "no certificate here\n";
        break;
    case CaFileCase::File::Missing:
        break;
    }
    m_network.Set("CHENGLAN_CA_FILE", caFile.string());

    const std::string failure = FailureOnNewConnection();
    if (std::string(row.failure).empty()) {
        EXPECT_EQ(failure, "");
    } else {
        EXPECT_TRUE(failure.starts_with(row.failure)) << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CaFiles, TrustStoreCaFileTest,
    ::testing::Values(
        CaFileCase{"the_servers_authority", CaFileCase::File::TheServersAuthority, ""},
        CaFileCase{"a_stranger", CaFileCase::File::AStranger, "transport code 60:"},
        CaFileCase{"no_certificate_in_it", CaFileCase::File::NoCertificate, "transport code 77:"},
        CaFileCase{"missing", CaFileCase::File::Missing, "transport code 77:"}),
    [](const ::testing::TestParamInfo<CaFileCase>& info) { return std::string(info.param.name); });

TEST_F(TrustStoreTest, ANewConnectionTrustsWhatTheCaFileHeldWhenItWasRead)
{
    ASSERT_EQ(FailureOnNewConnection(), "");
    // The file now names another authority; a connection that read it again would fail.
    TempDirectory other;
    TestCertificateFiles stranger = MakeTestCertificates(other.Path(), {"wx.test"});
    std::filesystem::copy_file(stranger.CaFile, m_certificates.CaFile,
                               std::filesystem::copy_options::overwrite_existing);
    // Another thread and another host: no TLS session or cache of the first connection helps.
    std::string failure = "not run";
    std::thread([&failure] { failure = FailureOnNewConnection("sub.wx.test"); }).join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(m_https->ConnectionCount(), 2);
}

TEST_F(TrustStoreTest, RequestsGoByTheSettingsTheProcessReadNotByTheEnvironmentOfTheMoment)
{
    ASSERT_EQ(FailureOnNewConnection(), "");
    // The environment written afterwards changes nothing for the requests.
    ClosedPort closed;
    m_environment.Set("CHENGLAN_CONNECT_TO", ConnectToLocal("wx.test", 443, closed.Port()));
    m_environment.Set("CHENGLAN_CA_FILE", "/nonexistent/ca.pem");
    EXPECT_EQ(FailureOnNewConnection(), "");
}

} // namespace
} // namespace chenglan
