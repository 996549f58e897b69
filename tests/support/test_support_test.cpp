// The local servers and throwaway certificates that the network tests stand on.
#include "tests/support/file_read_watch.h"
#include "tests/support/local_http_server.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_network_settings.h"
#include "tests/support/temp_directory.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace chenglan {
namespace {

// Makes an authority and a server certificate for two names, and serves one route over TLS with
// them. A client that trusts only the generated CaFile and verifies the server fetches it, so a
// successful GET shows that the certificate loads and verifies against that authority.
TEST(TestCertificates, ServerCertificateVerifiesAgainstTheThrowawayAuthorityForItsNames)
{
    TempDirectory directory;
    TestCertificateFiles files =
        MakeTestCertificates(directory.Path(), {"wx.test", "login.wx.test"});
    // The three files are checked before the server loads them, so a failure here points at their
    // generation rather than at the server.
    ASSERT_TRUE(std::filesystem::exists(files.CaFile));
    ASSERT_TRUE(std::filesystem::exists(files.CertFile));
    ASSERT_TRUE(std::filesystem::exists(files.KeyFile));

    LocalHttpServer server(files);
    server.Routes().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hi", "text/plain");
    });
    server.Start();

    httplib::SSLClient client("127.0.0.1", server.Port());
    client.set_ca_cert_path(files.CaFile.c_str());
    client.enable_server_certificate_verification(true);
    auto result = client.Get("/hello");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->body, "hi");
}

TEST(TestCertificates, AnotherAuthorityIsNotTrusted)
{
    TempDirectory directory;
    // Each call gets its own subdirectory, so the two sets of files, made for the same name, exist
    // side by side.
    TestCertificateFiles files = MakeTestCertificates(directory.Path() / "one", {"wx.test"});
    TestCertificateFiles other = MakeTestCertificates(directory.Path() / "two", {"wx.test"});

    LocalHttpServer server(files);
    server.Routes().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("x", "text/plain");
    });
    server.Start();

    httplib::SSLClient client("127.0.0.1", server.Port());
    client.set_ca_cert_path(other.CaFile.c_str());
    client.enable_server_certificate_verification(true);
    // The client trusts only the second authority, which did not make the server's certificate, so
    // verification fails and the GET gives no result.
    EXPECT_FALSE(client.Get("/"));
}

TEST(RawHttpServer, RecordsRequestsAndCountsConnections)
{
    TempDirectory directory;
    TestCertificateFiles files = MakeTestCertificates(directory.Path(), {"wx.test"});
    // The lambda returns a std::string, which becomes a Reply through its non-explicit constructor
    // with Then::Continue. The answer carries no Connection: close, so the connection stays open.
    RawHttpServer server(
        [](const std::string&) {
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        },
        files);

    httplib::SSLClient client("127.0.0.1", server.Port());
    client.set_ca_cert_path(files.CaFile.c_str());
    client.enable_server_certificate_verification(true);
    // Keep-alive makes the three posts share one connection, which the ConnectionCount of 1 below
    // checks.
    client.set_keep_alive(true);
    for (int i = 0; i < 3; ++i) {
        auto result = client.Post("/p", "a=1", "text/plain");
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->body, "ok");
    }
    // Each request is recorded before its answer is written, so all three are there once the
    // client has its third answer.
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(RawHttpServer::BodyOf(requests[0]), "a=1");
    // rfind from position 0 can match only at the start, so a result of 0 means the request begins
    // with that request line.
    EXPECT_EQ(requests[0].rfind("POST /p HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(RawHttpServer, StopsWhileATlsClientKeepsItsConnectionOpen)
{
    TempDirectory directory;
    TestCertificateFiles files = MakeTestCertificates(directory.Path(), {"wx.test"});
    RawHttpServer server(
        [](const std::string&) {
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        },
        files);
    httplib::SSLClient client("127.0.0.1", server.Port());
    client.set_ca_cert_path(files.CaFile.c_str());
    client.enable_server_certificate_verification(true);
    client.set_keep_alive(true);
    // One request leaves the TLS connection open and idle, with its worker waiting in SSL_read.
    auto result = client.Get("/");
    ASSERT_TRUE(result) << httplib::to_string(result.error());

    // The stop ends the TLS session on a socket already shut down: the process lives on.
    server.Stop();
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(RawHttpServer, StopsWhileHoldingAnUnansweredRequest)
{
    // An empty response means never answer, so the worker goes back to reading on the open
    // connection.
    RawHttpServer server([](const std::string&) { return std::string(); });
    httplib::Client client("127.0.0.1", server.Port());
    // A one-second read time-out makes the client give up and the GET fail while the server still
    // holds the connection.
    client.set_read_timeout(1, 0);
    EXPECT_FALSE(client.Get("/never"));
    // Stop shuts the held socket down, which ends the worker's blocked read so the worker can be
    // joined.
    server.Stop();
    // The request counts even though it was never answered, because it is recorded on arrival.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(ScopedEnvironment, PutsPreviousValuesBack)
{
    ::setenv("CHENGLAN_TEST_SUPPORT_VALUE", "before", 1);
    ::unsetenv("CHENGLAN_TEST_SUPPORT_MISSING");
    {
        ScopedEnvironment environment;
        environment.Set("CHENGLAN_TEST_SUPPORT_VALUE", "during");
        environment.Set("CHENGLAN_TEST_SUPPORT_MISSING", "x");
        EXPECT_STREQ(std::getenv("CHENGLAN_TEST_SUPPORT_VALUE"), "during");
    }
    EXPECT_STREQ(std::getenv("CHENGLAN_TEST_SUPPORT_VALUE"), "before");
    // The variable that was absent before is unset again, not left set to the value given in the
    // scope.
    EXPECT_EQ(std::getenv("CHENGLAN_TEST_SUPPORT_MISSING"), nullptr);
}

TEST(ScopedNetworkSettings, GivesTheLayersItsVariablesAndPutsTheirSettingsBack)
{
    const std::shared_ptr<const NetworkSettings> before = CurrentNetworkSettings();
    const char* environmentConnectTo = std::getenv("CHENGLAN_CONNECT_TO");
    {
        ScopedNetworkSettings settings;
        UseLocalServers(settings, "/tmp/ca.pem",
                        {ConnectToLocal("wx.test", 443, 1234), ConnectToLocal("a", 80, 5)});
        // A later Set adds to the variables already given, so the two from UseLocalServers stay in
        // force.
        settings.Set("CHENGLAN_RECEIVE_TIMEOUT_MS", "1000");
        std::shared_ptr<const NetworkSettings> during = CurrentNetworkSettings();
        EXPECT_EQ(during->CaFile, "/tmp/ca.pem");
        ASSERT_EQ(during->ConnectTo.size(), 2u);
        EXPECT_EQ(during->ConnectTo[0], "wx.test:443:127.0.0.1:1234");
        EXPECT_EQ(during->ConnectTo[1], "a:80:127.0.0.1:5");
        EXPECT_EQ(during->ReceiveTimeoutMs, 1000);
        EXPECT_STREQ(settings.Lookup("CHENGLAN_CA_FILE"), "/tmp/ca.pem");
        // The process's environment is left alone.
        EXPECT_EQ(std::getenv("CHENGLAN_CONNECT_TO"), environmentConnectTo);
    }
    std::shared_ptr<const NetworkSettings> after = CurrentNetworkSettings();
    // Once the settings object is gone, every field checked matches the settings from before it.
    EXPECT_EQ(after->CaFile, before->CaFile);
    EXPECT_EQ(after->ConnectTo, before->ConnectTo);
    EXPECT_EQ(after->ReceiveTimeoutMs, before->ReceiveTimeoutMs);
}

// What the trust store's read-once test stands on: a read by this process is seen, whether of a
// watched file or of a folder's entry that leads elsewhere, and a read by another program is not.
TEST(FileReadWatch, SeesThisProcessReadAWatchedFileAndNotAnotherProgram)
{
    TempDirectory directory;
    const std::filesystem::path bundle = directory.Path() / "bundle.pem";
    const std::filesystem::path elsewhere = directory.Path() / "elsewhere";
    const std::filesystem::path folder = directory.Path() / "folder";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(folder);
    std::ofstream(bundle) << std::string(100000, 'b');
    std::ofstream(elsewhere / "authority.pem") << std::string(1000, 'a');
    // The folder's entry is a symbolic link to a file outside the folder, so reading the entry
    // opens elsewhere/authority.pem.
    std::filesystem::create_symlink(elsewhere / "authority.pem", folder / "1a2b3c4d.0");

    struct Row
    {
        const char* name;
        std::filesystem::path read; // as the reader names it
        bool byThisProcess;
    };
    const Row rows[] = {
        {"file_read_here", bundle, true},
        {"folder_entry_read_here", folder / "1a2b3c4d.0", true},
        {"file_read_by_another_program", bundle, false},
        {"folder_entry_read_by_another_program", folder / "1a2b3c4d.0", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh watch, so it sees only its own read.
        FileReadWatch watch({bundle}, {folder});
        // Read here, the file is held open until the watch has stopped, so that it is seen
        // whenever the watch looks.
        std::ifstream heldOpen;
        if (row.byThisProcess) {
            heldOpen.open(row.read);
            const std::string bytes{std::istreambuf_iterator<char>(heldOpen), {}};
            ASSERT_FALSE(bytes.empty());
        } else {
            // std::system runs the shell and cat as other processes, so this read comes from
            // another program.
            const std::string command = "cat '" + row.read.string() + "' > /dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        const std::vector<std::string> seen = watch.Stop();
        if (row.byThisProcess) {
            ASSERT_FALSE(seen.empty());
            // canonical resolves the link, so for the folder entry the watch must report the
            // target file's path, not the link's.
            EXPECT_EQ(seen.front(), std::filesystem::canonical(row.read).string());
        } else {
            EXPECT_EQ(seen.size(), 0u);
        }
    }
}

} // namespace
} // namespace chenglan
