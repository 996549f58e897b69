#include "platform/inet/trust_store.h"
#include "tests/web/web_server_fixture.h"
#include "web/http_request.h"

#include <filesystem>
#include <latch>
#include <thread>
#include <vector>

namespace chenglan {
namespace {

using TrustStoreTest = WebServerTest;

constexpr int kThreads = 4;
constexpr int kConnectionsPerThread = 5;

// A GET of /close, whose answer ends the connection: each makes a new one.
bool GetOnNewConnection(const std::string& host = "wx.test")
{
    RequestOutcome outcome;
    HttpRequestParams params;
    params.Url = "https://" + host + "/close";
    params.Outcome = &outcome;
    return TextFromBytes(HttpRequest(params)) == "closed" && outcome.Answered();
}

TEST_F(TrustStoreTest, TheCertificateFilesAreReadOnceForEveryConnectionOfEveryThread)
{
    ASSERT_TRUE(GetOnNewConnection());
    const int readsAfterTheFirst = TrustStoreFileReads();
    EXPECT_GE(readsAfterTheFirst, 1);

    std::vector<std::thread> threads;
    std::vector<int> answered(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&answered, t] {
            for (int i = 0; i < kConnectionsPerThread; ++i) {
                answered[t] += GetOnNewConnection() ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(answered[t], kConnectionsPerThread) << "thread " << t;
    }
    EXPECT_EQ(m_https->ConnectionCount(), 1 + kThreads * kConnectionsPerThread);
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
        std::vector<int> answered(kAtOnce, 0);
        for (int t = 0; t < kAtOnce; ++t) {
            threads.emplace_back([&answered, &start, t] {
                start.arrive_and_wait();
                answered[t] = GetOnNewConnection() ? 1 : 0;
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (int t = 0; t < kAtOnce; ++t) {
            EXPECT_EQ(answered[t], 1) << "round " << round << ", thread " << t;
        }
    }
}

TEST_F(TrustStoreTest, ANewConnectionTrustsWhatTheCaFileHeldWhenItWasRead)
{
    ASSERT_TRUE(GetOnNewConnection());
    // The file now names another authority; a connection that read it again would fail.
    TempDirectory other;
    TestCertificateFiles stranger = MakeTestCertificates(other.Path(), {"wx.test"});
    std::filesystem::copy_file(stranger.CaFile, m_certificates.CaFile,
                               std::filesystem::copy_options::overwrite_existing);
    // Another thread and another host: no TLS session or cache of the first connection helps.
    bool answered = false;
    std::thread([&answered] { answered = GetOnNewConnection("sub.wx.test"); }).join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(m_https->ConnectionCount(), 2);
}

TEST_F(TrustStoreTest, RequestsGoByTheSettingsTheProcessReadNotByTheEnvironmentOfTheMoment)
{
    ASSERT_TRUE(GetOnNewConnection());
    // The environment written afterwards changes nothing for the requests.
    ClosedPort closed;
    m_environment.Set("CHENGLAN_CONNECT_TO", ConnectToLocal("wx.test", 443, closed.Port()));
    m_environment.Set("CHENGLAN_CA_FILE", "/nonexistent/ca.pem");
    EXPECT_TRUE(GetOnNewConnection());
}

} // namespace
} // namespace chenglan
