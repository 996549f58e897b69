/*
 * Tests HttpRequestViaWinHttp against in-process servers: each test fills a WinHttpRequestParams,
 * sends it, then reads what the fixture's server received (LastHead, LastBody, Received) and what
 * the call wrote back through the params' pointers. Tables of rows drive most cases, with
 * SCOPED_TRACE naming the failing row. The cases cover default and caller header lines, cookie-jar
 * merging, bodies and methods, redirects, timeouts, failed transfers, connection reuse and
 * proxies. Several rows pin down behaviour that looks surprising, so a change that alters them
 * must be deliberate.
 */
#include "platform/inet/http_get_bytes.h"
#include "tests/web/web_server_fixture.h"
#include "web/cookie_jar.h"
#include "web/winhttp_request.h"

#include <chrono>
#include <climits>
#include <thread>

namespace chenglan {
namespace {

using WinHttpTest = WebServerTest;

// The exact agent line the request adds by default; expectations splice it into the wire heads.
const std::string kAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Lets byte bodies be compared with string literals in EXPECT_EQ.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// HeaderName trims spaces and the padding bytes around a name, stops at the first colon, and
// yields empty for a line with no colon or nothing before it.
TEST(HeaderName, Table)
{
    EXPECT_EQ(HeaderName("Accept: */*"), "Accept");
    EXPECT_EQ(HeaderName("  X-A :b:c"), "X-A");
    EXPECT_EQ(HeaderName("\xA1\xA1Name\xA1\xA1: v"), "Name");
    EXPECT_EQ(HeaderName("abc"), "");
    EXPECT_EQ(HeaderName(":v"), "");
}

// Maps TimeoutSeconds to the four timeouts read back from a caller-given object: -1 leaves
// SetTimeouts uncalled, other values below 1 fall back to 15000 ms, and positive seconds become
// milliseconds, e.g. 30 gives 30000, while INT_MAX stays INT_MAX instead of overflowing.
TEST(WinHttpTimeouts, Table)
{
    struct Row
    {
        const char* name;
        int seconds;
        int milliseconds; // 0: SetTimeouts not called
    };
    const Row cases[] = {
        {"object_own", -1, 0}, {"zero", 0, 15000},    {"negative", -5, 15000},
        {"one", 1, 1000},      {"thirty", 30, 30000}, {"bounded", INT_MAX, INT_MAX},
    };
    // A closed port makes the request fail fast, yet the timeouts are still recorded on the
    // object.
    const ClosedPort closed;
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        WinHttpRequestObject object;
        WinHttpRequestParams params;
        params.Url = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/";
        params.TimeoutSeconds = row.seconds;
        params.RequestObject = &object;
        HttpRequestViaWinHttp(params);
        const WinHttpRequestObject::Timeouts& t = object.GetTimeouts();
        EXPECT_EQ(t.ResolveMs, row.milliseconds);
        EXPECT_EQ(t.ConnectMs, row.milliseconds);
        EXPECT_EQ(t.SendMs, row.milliseconds);
        EXPECT_EQ(t.ReceiveMs, row.milliseconds);
    }
}

// With empty caller headers, the five default lines are written back into Headers, and the jar
// goes out as a Cookie line placed just after Host and before them.
TEST_F(WinHttpTest, DefaultsSendCookieThenTheFiveLines)
{
    GbkText headers;
    GbkText jar = "a=1; b=2";
    int status = -1;
    WinHttpRequestParams params;
    params.Url = "https://wx.test/plain";
    params.Headers = &headers;
    params.Cookies = &jar;
    params.HttpStatus = &status;
    EXPECT_EQ(Text(HttpRequestViaWinHttp(params)), "hello");
    const std::string five =
        "Accept: */*\r\nReferer: https://wx.test/plain\r\nAccept-Language: zh-cn\r\n" + kAgentLine +
        "\r\nContent-Type: application/x-www-form-urlencoded";
    EXPECT_EQ(headers, five);
    EXPECT_EQ(LastHead(),
              "GET /plain HTTP/1.1\r\nHost: wx.test\r\nCookie: a=1; b=2\r\n" + five + "\r\n\r\n");
    EXPECT_EQ(status, 200);
    // No Set-Cookie came back and the jar was already in normal form, so it is unchanged.
    EXPECT_EQ(jar, "a=1; b=2");
}

// Default lines are added after the caller's lines, and the check for whether one is already
// present is not an exact name match.
TEST_F(WinHttpTest, CallerLinesAndTheSurprisingCases)
{
    struct Row
    {
        const char* name;
        GbkText headers;
        std::string wireLines; // after Host
    };
    const std::string tail = "Referer: https://wx.test/plain\r\nAccept-Language: zh-cn\r\n";
    const std::string type = "Content-Type: application/x-www-form-urlencoded";
    const Row cases[] = {
        {"small_letter_agent_both_sent", "user-agent: X",
         "user-agent: X\r\nAccept: */*\r\n" + tail + kAgentLine + "\r\n" + type},
        {"accept_inside_other_name", "X-Accept: 1",
         "X-Accept: 1\r\n" + tail + kAgentLine + "\r\n" + type},
        {"line_without_colon_skipped", "abc",
         "Accept: */*\r\n" + tail + kAgentLine + "\r\n" + type},
        {"value_trimmed", "X-A:   v  ",
         "X-A: v\r\nAccept: */*\r\n" + tail + kAgentLine + "\r\n" + type},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        GbkText headers = row.headers;
        GbkText emptyJar;
        WinHttpRequestParams params;
        params.Url = "https://wx.test/plain";
        params.Headers = &headers;
        params.Cookies = &emptyJar;
        EXPECT_EQ(Text(HttpRequestViaWinHttp(params)), "hello");
        EXPECT_EQ(LastHead(),
                  "GET /plain HTTP/1.1\r\nHost: wx.test\r\n" + row.wireLines + "\r\n\r\n");
    }
}

// Returned cookies are reported without spaces, while the jar is rewritten in the "; " form;
// returned names replace the jar's entries of that name and come first, e.g. "a=9; z=1" plus
// "a=1;a=2" gives "a=1; a=2; z=1".
TEST_F(WinHttpTest, CookieMerge)
{
    struct Row
    {
        const char* name;
        const char* path;
        bool giveJar;
        GbkText jar;
        GbkText returned;
        GbkText jarAfter;
    };
    const Row cases[] = {
        {"no_set_cookie_normalises_jar", "/plain", true, "b=1;a=2", "", "b=1; a=2"},
        {"returned_without_spaces", "/cookies", true, "", "a=1;b=2", "a=1; b=2"},
        {"two_values_of_one_name", "/two-a", true, "a=9; z=1", "a=1;a=2", "a=1; a=2; z=1"},
        {"omitted_jar_still_merged", "/cookies", false, "", "a=1;b=2", ""},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        CallerVariables caller;
        caller.Jar = row.jar;
        WinHttpRequestParams params;
        params.Url = std::string("https://wx.test") + row.path;
        caller.WireInto(params);
        // With no jar pointer, the returned cookies are still reported while the jar variable is
        // left empty.
        if (!row.giveJar) {
            params.Cookies = nullptr;
        }
        HttpRequestViaWinHttp(params);
        EXPECT_EQ(caller.ReturnedCookies, row.returned);
        EXPECT_EQ(caller.Jar, row.jarAfter);
        // Returned headers start after the status line but keep ordinary fields such as
        // Content-Length.
        EXPECT_EQ(caller.ReturnedHeaders.rfind("HTTP/", 0), std::string::npos);
        EXPECT_NE(caller.ReturnedHeaders.find("Content-Length: "), std::string::npos);
    }
}

// Cookies set on an HttpGetBytes response do not reach a later WinHttp request, and the browser
// cookie query comes back empty.
TEST_F(WinHttpTest, TheSystemCookieStoreTakesNoPart)
{
    HttpGetBytes("https://wx.test/cookies");
    WinHttpRequestParams params;
    params.Url = "https://wx.test/http-only";
    HttpRequestViaWinHttp(params);
    EXPECT_EQ(LastHead().find("Cookie:"), std::string::npos);
    EXPECT_EQ(GetBrowserCookies("wx.test", "h"), "");
}

TEST_F(WinHttpTest, BodiesAndMethods)
{
    struct Row
    {
        const char* name;
        int method;
        GbkText body;
        Bytes bodyBytes;
        std::string requestLine;
        std::string wireBody;
    };
    // Non-empty BodyBytes win over Body, text bodies reach the wire re-encoded, and a method
    // outside the known values falls back to GET.
    const Row cases[] = {
        {"text_body_as_utf8",
         HttpMethodPost,
         "a=\xD6\xD0",
         {},
         "POST /echo HTTP/1.1",
         "a=\xE4\xB8\xAD"},
        {"bytes_win", HttpMethodPost, "a=1", ToBytes("zz\x01"), "POST /echo HTTP/1.1", "zz\x01"},
        {"post_empty", HttpMethodPost, "", {}, "POST /echo HTTP/1.1", ""},
        {"unknown_method_get", 3, "", {}, "GET /echo HTTP/1.1", ""},
        {"negative_method_get", -1, "", {}, "GET /echo HTTP/1.1", ""},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        Bytes bodyBytes = row.bodyBytes;
        WinHttpRequestParams params;
        params.Url = "https://wx.test/echo";
        params.Method = row.method;
        params.Body = row.body;
        params.BodyBytes = &bodyBytes;
        Bytes answer = HttpRequestViaWinHttp(params);
        std::string head = LastHead();
        EXPECT_EQ(head.substr(0, head.find("\r\n")), row.requestLine);
        EXPECT_EQ(LastBody(), row.wireBody);
        EXPECT_EQ(Text(answer), row.wireBody);
        // The caller's byte buffer must not be modified by the send.
        EXPECT_EQ(bodyBytes, row.bodyBytes);
    }
}

// The same params are reused: with NoRedirect the 302 body and status come back, and without it
// the redirect is followed to the 200 page.
TEST_F(WinHttpTest, NoRedirect)
{
    int status = 0;
    WinHttpRequestParams params;
    params.Url = "https://wx.test/redirect";
    params.NoRedirect = true;
    params.HttpStatus = &status;
    EXPECT_EQ(Text(HttpRequestViaWinHttp(params)), "moved");
    EXPECT_EQ(status, 302);
    params.NoRedirect = false;
    EXPECT_EQ(Text(HttpRequestViaWinHttp(params)), "hello");
    EXPECT_EQ(status, 200);
}

using WinHttpNoAnswerTest = NoAnswerTest;

// Whatever arrived before the transfer failed (a status line, a cookie, part of the body), the
// object gives no answer: empty body and headers, status 0, and the jar only brought into its
// form.
TEST_P(WinHttpNoAnswerTest, GivesTheFailureOutcome)
{
    // Each case runs twice, once per instantiated table, and the Outcome fields tell a request
    // never sent apart from a stop after the server received it.
    CallerVariables caller;
    WinHttpRequestParams params;
    params.TimeoutSeconds = -1; // as the long poll asks
    const Bytes body = SendRow(caller, params, HttpRequestViaWinHttp);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(caller.ReturnedHeaders, "");
    EXPECT_EQ(caller.Status, 0);
    EXPECT_EQ(!Received().empty(), GetParam().reachesServer);
    EXPECT_EQ(caller.ReturnedCookies, "");
    EXPECT_EQ(caller.Jar, "b=1; a=2");
    EXPECT_FALSE(caller.Outcome.Answered());
    EXPECT_NE(caller.Outcome.TransportCode, 0);
    EXPECT_EQ(caller.Outcome.Stopped,
              GetParam().arrange == NoAnswerCase::Arrange::StopOnceReceived);
    EXPECT_EQ(caller.Outcome.NotSent, GetParam().neverSent);
}

INSTANTIATE_TEST_SUITE_P(NoResponse, WinHttpNoAnswerTest, ::testing::ValuesIn(kNoResponseCases),
                         NoAnswerTest::Name);
INSTANTIATE_TEST_SUITE_P(BrokenResponse, WinHttpNoAnswerTest,
                         ::testing::ValuesIn(kBrokenResponseCases), NoAnswerTest::Name);

TEST_F(WinHttpTest, ServerThatNeverAnswersEndsWithTheGivenTimeOut)
{
    // Reads the trust store first so that cost does not count against the one-second bound.
    ReadTrustStoreBeforeTiming();
    // An environment receive timeout of ten minutes must be overridden by the explicit
    // TimeoutSeconds.
    m_network.Set("CHENGLAN_RECEIVE_TIMEOUT_MS", "600000");
    RequestOutcome outcome;
    WinHttpRequestParams params;
    params.Url = "https://wx.test/never";
    params.TimeoutSeconds = 1;
    params.Outcome = &outcome;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(HttpRequestViaWinHttp(params).empty());
    // One second, not the environment's ten minutes; the bound leaves room for the sanitizers.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(outcome.Answered());
    EXPECT_NE(outcome.TransportCode, 0);
}

// Alternating a given object with none must not break keep-alive: twenty requests use at most
// three connections.
TEST_F(WinHttpTest, SequentialRequestsReuseTheirConnectionAndAGivenObject)
{
    WinHttpRequestObject object;
    for (int i = 0; i < 20; ++i) {
        WinHttpRequestParams params;
        params.Url = "https://wx.test/plain";
        params.RequestObject = i % 2 ? &object : nullptr;
        ASSERT_EQ(Text(HttpRequestViaWinHttp(params)), "hello");
    }
    EXPECT_EQ(Received().size(), 20u);
    EXPECT_LE(m_https->ConnectionCount(), 3);
    // The last iteration uses the object, so it holds that request's status.
    EXPECT_EQ(object.Status(), 200);
}

// Through a proxy the request line carries the absolute URL, and ProxyUser and ProxyPassword
// become a Basic Proxy-Authorization header.
TEST_F(WinHttpTest, ProxyWithCredentials)
{
    RawHttpServer proxy(&WebServerTest::Respond);
    WinHttpRequestParams params;
    params.Url = "http://elsewhere.test/plain";
    params.Proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    params.ProxyUser = "u";
    params.ProxyPassword = "p";
    EXPECT_EQ(Text(HttpRequestViaWinHttp(params)), "hello");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    std::string head = RawHttpServer::HeadOf(proxy.Requests()[0]);
    EXPECT_EQ(head.rfind("GET http://elsewhere.test/plain HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(head.find("\r\nProxy-Authorization: Basic dTpw\r\n"), std::string::npos);
}

} // namespace
} // namespace chenglan
