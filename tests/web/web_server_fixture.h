#pragma once

#include "platform/inet/request_outcome.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_network_settings.h"
#include "tests/support/temp_directory.h"
#include "web/http_request.h"
#include "web/winhttp_request.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace chenglan {

struct NoAnswerCase;

// A port on 127.0.0.1 where nothing listens for as long as the object lives: its socket stays
// bound without listening, so no other server can take the port meanwhile.
class ClosedPort
{
public:
    int Port() const { return m_socket.Port(); }

private:
    LoopbackSocket m_socket;
};

// The caller's variables that a request writes back, wired into its parameters. Each starts
// with a value that the request must replace or keep, as the test asks.
struct CallerVariables
{
    GbkText Jar = "b=1;a=2";
    GbkText ReturnedCookies = "stale";
    GbkText ReturnedHeaders = "stale";
    GbkText Headers;
    RequestOutcome Outcome;
    int Status = -1;

    void WireInto(HttpRequestParams& params);
    void WireInto(WinHttpRequestParams& params);
};

// A raw HTTPS server for https://wx.test and https://sub.wx.test and a raw plain server for
// http://plain.test, both on 127.0.0.1, with the network settings pointing the names at them and
// short time-outs. One path per behaviour, see Respond().
class WebServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Whether the HTTPS server lets a client resume a TLS session instead of checking the
    // certificate again.
    virtual RawHttpServer::Resumption HttpsResumption() const
    {
        return RawHttpServer::Resumption::Allowed;
    }

    // The requests the HTTPS server received.
    std::vector<std::string> Received() const { return m_https->Requests(); }
    // One answered request, so that the process has read its trust store (seconds in a
    // sanitizer build) before a test times a request of its own.
    void ReadTrustStoreBeforeTiming();
    std::string LastHead() const;
    std::string LastBody() const;

    // A thread that sets stop once the HTTPS server has received a request after this call, or
    // after ten seconds as a failure of the test; join it.
    std::thread StopOnNextRequest(StopFlag& stop) const;
    // Runs request(stop) with a receive time-out too long to end it, while another thread sets
    // stop once the HTTPS server has the request; gives what request gave.
    template <class Request> auto StoppedOnceReceived(Request request)
    {
        m_network.Set("CHENGLAN_RECEIVE_TIMEOUT_MS", "600000");
        StopFlag stop{false};
        std::thread stopper = StopOnNextRequest(stop);
        auto result = request(stop);
        stopper.join();
        return result;
    }
    // Runs send(stop) after the row's arrangement; stop is null unless the row stops.
    template <class Send> auto SendArranged(const NoAnswerCase& row, Send send);
    // wx.test then leads to a port where nothing listens.
    void RefuseConnections();
    // Only an authority that signed none of the servers' certificates is trusted then.
    void TrustOnlyAStranger();

    // Paths: /302/<location> (also /301/, /303/, /307/, /308/) answers that status with the
    // rest of the path, up to its query, as the location, a "%20" in it as a space;
    // /count/<n> leads on n times before it answers; /#lead/... (a fragment right after the
    // host) leads to the relative "plain";
    // /never holds the request unanswered; /partial-stall, /partial-reset and
    // /partial-close send the status line, Set-Cookie: p=1 and 4 of 100 body bytes ("part"),
    // then stall, reset the connection, or close it; /partial-false-length declares a body of
    // 1 TiB, sends the same and closes.
    static RawHttpServer::Reply Respond(const std::string& request);
    static std::string Response(const std::string& statusLine, const std::string& headerLines,
                                const std::string& body, bool headRequest = false);

    TempDirectory m_directory;
    TestCertificateFiles m_certificates;
    ScopedEnvironment m_environment; // the proxy variables, which libcurl reads itself
    ScopedNetworkSettings m_network;
    std::unique_ptr<RawHttpServer> m_https;
    std::unique_ptr<RawHttpServer> m_plain;
    std::optional<TempDirectory> m_strangerDirectory;
    std::optional<ClosedPort> m_closedPort;
};

// A request that gets no whole answer, and how it comes to that.
struct NoAnswerCase
{
    enum class Arrange
    {
        Nothing,
        RefuseConnections,
        TrustOnlyAStranger,
        StopOnceReceived,
    };
    const char* name;
    Arrange arrange;
    const char* path; // on https://wx.test
    bool reachesServer;
    bool neverSent = false; // refused by the layer before it went out
};

// Rows show by their names in test output.
inline void PrintTo(const NoAnswerCase& row, std::ostream* out)
{
    *out << row.name;
}

// No answer at all: nothing of the response arrives.
inline const NoAnswerCase kNoResponseCases[] = {
    {"unreachable_port", NoAnswerCase::Arrange::RefuseConnections, "/plain", false},
    {"untrusted_certificate", NoAnswerCase::Arrange::TrustOnlyAStranger, "/cookies", false},
    {"never_answered", NoAnswerCase::Arrange::Nothing, "/never", true},
    {"stopped_unanswered", NoAnswerCase::Arrange::StopOnceReceived, "/never", true},
    {"host_that_no_host_name_can_be", NoAnswerCase::Arrange::Nothing, "@x/plain", false, true},
};

// The status line, a Set-Cookie and part of the body arrive, then the transfer fails.
inline const NoAnswerCase kBrokenResponseCases[] = {
    {"time_out", NoAnswerCase::Arrange::Nothing, "/partial-stall", true},
    {"reset", NoAnswerCase::Arrange::Nothing, "/partial-reset", true},
    {"closed_early", NoAnswerCase::Arrange::Nothing, "/partial-close", true},
    {"closed_early_after_a_false_length", NoAnswerCase::Arrange::Nothing, "/partial-false-length",
     true},
    {"stopped_midway", NoAnswerCase::Arrange::StopOnceReceived, "/partial-stall", true},
};

// One fresh fixture per row of such cases.
class NoAnswerTest : public WebServerTest, public ::testing::WithParamInterface<NoAnswerCase>
{
public:
    static std::string Name(const ::testing::TestParamInfo<NoAnswerCase>& info)
    {
        return info.param.name;
    }

protected:
    // The row's request made by operation (HttpRequest or HttpRequestViaWinHttp), with the
    // caller's variables wired into params; gives what the operation gave.
    template <class Params, class Operation>
    Bytes SendRow(CallerVariables& caller, Params& params, Operation operation)
    {
        params.Url = std::string("https://wx.test") + GetParam().path;
        caller.WireInto(params);
        return SendArranged(GetParam(), [&params, &operation](const StopFlag* stop) {
            params.Stop = stop;
            return operation(params);
        });
    }
};

template <class Send> auto WebServerTest::SendArranged(const NoAnswerCase& row, Send send)
{
    switch (row.arrange) {
    case NoAnswerCase::Arrange::RefuseConnections:
        RefuseConnections();
        break;
    case NoAnswerCase::Arrange::TrustOnlyAStranger:
        TrustOnlyAStranger();
        break;
    case NoAnswerCase::Arrange::StopOnceReceived:
        return StoppedOnceReceived([&send](StopFlag& stop) { return send(&stop); });
    case NoAnswerCase::Arrange::Nothing:
        break;
    }
    return send(nullptr);
}

} // namespace chenglan
