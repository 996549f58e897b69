#pragma once

#include "platform/inet/request_outcome.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_directory.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace chenglan {

// A raw HTTPS server for https://wx.test and https://sub.wx.test and a raw plain server for
// http://plain.test, both on 127.0.0.1, with the environment pointing the names at them and
// short time-outs. One path per behaviour, see Respond().
class WebServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The requests the HTTPS server received.
    std::vector<std::string> Received() const { return m_https->Requests(); }
    std::string LastHead() const;
    std::string LastBody() const;

    // A thread that sets stop once the HTTPS server has received a request, or after ten
    // seconds as a failure of the test; join it.
    std::thread StopOnFirstRequest(StopFlag& stop) const;

    static std::string Respond(const std::string& request);
    static std::string Response(const std::string& statusLine, const std::string& headerLines,
                                const std::string& body, bool headRequest = false);

    TempDirectory m_directory;
    TestCertificateFiles m_certificates;
    ScopedEnvironment m_environment;
    std::unique_ptr<RawHttpServer> m_https;
    std::unique_ptr<RawHttpServer> m_plain;
};

// A port on 127.0.0.1 where nothing listens for as long as the object lives: its socket stays
// bound without listening, so no other server can take the port meanwhile.
class ClosedPort
{
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace chenglan
