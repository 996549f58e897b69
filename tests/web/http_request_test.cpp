/*
 * Exercises HttpRequest against the fixture's servers and compares what they received (LastHead,
 * LastBody, Received) with what the parameters asked for. The checks cover the default header
 * lines and their write-back, where caller lines, the agent and jar cookies go on the wire, and
 * the body sent for each method. They also cover cookie harvest into a jar or the system store,
 * redirects and schemes, the outputs of failed or broken transfers, time-outs and stop flags,
 * connection reuse, threads sharing a jar, and the proxy forms. The parameterized suites share
 * NoAnswerTest's rows through SendRow and CallerVariables.
 */
#include "tests/web/web_server_fixture.h"
#include "text/text_helpers.h"
#include "web/cookie_jar.h"
#include "web/http_request.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace chenglan {
namespace {

using HttpRequestTest = WebServerTest;

// The lines HttpRequest adds after Host and User-Agent when the caller gives none, and writes back
// through params.Headers; the Referer is the request's own URL, here the /plain one every test
// below uses.
const std::string kDefaultLines =
    "Accept: */*\r\nReferer: https://wx.test/plain\r\nAccept-Language: zh-cn\r\n"
    "Content-Type: application/x-www-form-urlencoded";

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// HttpRequestAgent reads the agent from the header text: empty text gives the MSIE 9.0 default,
// and a leading "User-Agent: " line is cut at its line end. The other rows show that the value
// otherwise runs from the first ": " to the end, so "X-B: 1\r\nUser-Agent: A" gives
// "1\r\nUser-Agent: A".
TEST(HttpRequestAgent, Table)
{
    struct Row
    {
        const char* name;
        const char* headers;
        const char* agent;
    };
    const Row cases[] = {
        {"none", "", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
        {"alone", "User-Agent: A", "A"},
        {"first_line", "User-Agent: A\r\nX-B: 1", "A"},
        {"after_other_line", "X-B: 1\r\nUser-Agent: A", "1\r\nUser-Agent: A"},
        {"small_letters", "user-agent: A\r\nX-B: 1", "A\r\nX-B: 1"},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HttpRequestAgent(row.headers), row.agent);
    }
}

// The exact head shows that a GET with default parameters carries nothing beyond Host, User-Agent
// and the default lines: no Content-Length and no other line of the transfer library.
TEST_F(HttpRequestTest, GetWithDefaultsSendsExactlyTheCompletedHeaderText)
{
    GbkText headers;
    HttpRequestParams params;
    params.Url = "https://wx.test/plain";
    params.Headers = &headers;
    RequestOutcome outcome;
    params.Outcome = &outcome;
    Bytes body = HttpRequest(params);

    EXPECT_EQ(Text(body), "hello");
    // The completed header text comes back into the caller's variable without the User-Agent line,
    // which the wire head carries separately.
    EXPECT_EQ(headers, kDefaultLines);
    EXPECT_EQ(LastHead(), "GET /plain HTTP/1.1\r\nHost: wx.test\r\n"
                          "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n" +
                              kDefaultLines + "\r\n\r\n");
    EXPECT_TRUE(outcome.Answered());
    EXPECT_EQ(outcome.HttpStatus, 200);
    // A plain 200 answer leaves transport code 0, so a caller can tell a server status apart from
    // a transport failure.
    EXPECT_EQ(outcome.TransportCode, 0);
}

TEST_F(HttpRequestTest, CallerLinesGoFirstAndNoLineIsAddedByTheLibrary)
{
    struct Row
    {
        const char* name;
        GbkText headers;
        GbkText jar;
        std::string wireLines; // after Host (and the agent when the caller gives none)
    };
    const std::string rest = "Referer: https://wx.test/plain\r\nAccept-Language: zh-cn\r\n"
                             "Content-Type: application/x-www-form-urlencoded";
    // Traced rows: "X-Accept: 1" keeps the default Accept line out, while a small-letter "accept:"
    // does not. A caller Cookie line and the jar's Cookie line both go out, with the jar's last. A
    // caller line without a colon is not sent at all.
    const Row cases[] = {
        {"accept_inside_other_name", "X-Accept: 1", "", "X-Accept: 1\r\n" + rest},
        {"small_letter_accept", "accept: text/html", "",
         "accept: text/html\r\nAccept: */*\r\n" + rest},
        {"cookie_line_twice", "Cookie: q=1", "a=1",
         "Cookie: q=1\r\nAccept: */*\r\n" + rest + "\r\nCookie: a=1"},
        {"jar_line_last", "", "a=1; b=2", kDefaultLines + "\r\nCookie: a=1; b=2"},
        {"line_without_colon_not_sent", "abc", "", "Accept: */*\r\n" + rest},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        // Copies are needed because params holds non-const pointers and HttpRequest writes the
        // completed header text and the jar back through them.
        GbkText headers = row.headers;
        GbkText jar = row.jar;
        HttpRequestParams params;
        params.Url = "https://wx.test/plain";
        params.Headers = &headers;
        params.Cookies = &jar;
        EXPECT_EQ(Text(HttpRequest(params)), "hello");
        EXPECT_EQ(LastHead(), "GET /plain HTTP/1.1\r\nHost: wx.test\r\n"
                              "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n" +
                                  row.wireLines + "\r\n\r\n");
    }
}

// A caller's own User-Agent line replaces the default in the same place right after Host, is not
// repeated, and the default lines still follow it.
TEST_F(HttpRequestTest, CallerAgentLineIsTheOneSent)
{
    GbkText headers = "User-Agent: A";
    HttpRequestParams params;
    params.Url = "https://wx.test/plain";
    params.Headers = &headers;
    HttpRequest(params);
    EXPECT_EQ(LastHead(), "GET /plain HTTP/1.1\r\nHost: wx.test\r\nUser-Agent: A\r\nAccept: */*\r\n"
                          "Referer: https://wx.test/plain\r\nAccept-Language: zh-cn\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\n\r\n");
}

TEST_F(HttpRequestTest, BodiesByMethod)
{
    struct Row
    {
        const char* name;
        int method;
        GbkText body;
        Bytes bodyBytes;
        bool giveBodyBytes;
        std::string requestLine;
        std::string wireBody;
        bool contentLength;
        // giveBodyBytes chooses whether params.BodyBytes points at the row's buffer;
        // bodyBytesAfter is what that buffer must hold once the request returns.
        Bytes bodyBytesAfter;
    };
    // Traces: non-empty BodyBytes wins over Body for a POST, and an empty buffer is filled with
    // the text body. Without a buffer the Body text is still sent. An empty POST sends
    // "Content-Length: 0", and methods 5 and -1 go out as GET with no body and leave the buffer
    // empty.
    const Row cases[] = {
        {"post_body_text",
         HttpMethodPost,
         "a=1",
         {},
         true,
         "POST /echo HTTP/1.1",
         "a=1",
         true,
         ToBytes("a=1")},
        {"post_bytes_win", HttpMethodPost, "a=1", ToBytes("zz\x01"), true, "POST /echo HTTP/1.1",
         "zz\x01", true, ToBytes("zz\x01")},
        {"post_body_omitted_bytes",
         HttpMethodPost,
         "q",
         {},
         false,
         "POST /echo HTTP/1.1",
         "q",
         true,
         {}},
        {"post_empty", HttpMethodPost, "", {}, true, "POST /echo HTTP/1.1", "", true, {}},
        // libcurl sends no body with HEAD; BodyBytes still receives the text body.
        {"head_takes_body_text",
         HttpMethodHead,
         "h=1",
         {},
         true,
         "HEAD /echo HTTP/1.1",
         "",
         false,
         ToBytes("h=1")},
        {"unknown_method_is_get_without_body",
         5,
         "a=1",
         {},
         true,
         "GET /echo HTTP/1.1",
         "",
         false,
         {}},
        {"negative_method_is_get", -1, "a=1", {}, true, "GET /echo HTTP/1.1", "", false, {}},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        Bytes bodyBytes = row.bodyBytes;
        HttpRequestParams params;
        params.Url = "https://wx.test/echo";
        params.Method = row.method;
        params.Body = row.body;
        // A null BodyBytes leaves Body as the only source of the request body, as the
        // post_body_omitted_bytes row shows with "q".
        params.BodyBytes = row.giveBodyBytes ? &bodyBytes : nullptr;
        Bytes answer = HttpRequest(params);
        std::string head = LastHead();
        EXPECT_EQ(head.substr(0, head.find("\r\n")), row.requestLine);
        EXPECT_EQ(LastBody(), row.wireBody);
        // The Content-Length line must carry exactly the wire body's size, so the empty POST row
        // looks for "Content-Length: 0" and the GET and HEAD rows for its absence.
        EXPECT_EQ(head.find("Content-Length: " + std::to_string(row.wireBody.size()) + "\r\n") !=
                      std::string::npos,
                  row.contentLength);
        // No method may send an Expect line, whatever the body size.
        EXPECT_EQ(head.find("Expect:"), std::string::npos);
        EXPECT_EQ(bodyBytes, row.bodyBytesAfter);
        // /echo answers with the body it received, but a HEAD answer carries no body, so its
        // returned bytes are empty.
        if (row.method != HttpMethodHead) {
            EXPECT_EQ(Text(answer), row.wireBody);
        } else {
            EXPECT_TRUE(answer.empty());
        }
    }
}

TEST_F(HttpRequestTest, CookieHarvestWithAndWithoutAJar)
{
    struct Row
    {
        const char* name;
        bool giveJar;
        GbkText jar;
        GbkText returned;
        GbkText jarAfter;
        bool cookieLineSent;
    };
    // Traces: without a jar, ReturnedCookies reads "a=1; b=2" and no Cookie line goes out. A given
    // empty jar gets "a=1; b=2" while ReturnedCookies reads "a=1;b=2". For "b=0; x=1" the new
    // values come first, b is replaced, and x=1 is kept after them.
    const Row cases[] = {
        {"no_jar", false, "", "a=1; b=2", "", false},
        {"given_empty_jar", true, "", "a=1;b=2", "a=1; b=2", false},
        {"jar_with_old_values", true, "b=0; x=1", "a=1;b=2", "a=1; b=2; x=1", true},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        CallerVariables caller;
        caller.Jar = row.jar;
        HttpRequestParams params;
        params.Url = "https://wx.test/cookies";
        caller.WireInto(params);
        // Clearing Cookies after WireInto sends the no_jar row through the system cookie store
        // instead of a jar.
        if (!row.giveJar) {
            params.Cookies = nullptr;
        }
        EXPECT_EQ(Text(HttpRequest(params)), "cookies");
        EXPECT_EQ(caller.ReturnedCookies, row.returned);
        if (row.giveJar) {
            EXPECT_EQ(caller.Jar, row.jarAfter);
        }
        // ReturnedHeaders holds the raw response head from its status line on, with each
        // Set-Cookie line as the server sent it, whether or not a jar was given.
        EXPECT_NE(caller.ReturnedHeaders.find("\r\nSet-Cookie: a=1; path=/\r\n"),
                  std::string::npos);
        EXPECT_EQ(caller.ReturnedHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
        // A Cookie line goes out only when the jar holds something before the request.
        EXPECT_EQ(LastHead().find("Cookie:") != std::string::npos, row.cookieLineSent);
    }
}

TEST_F(HttpRequestTest, AJarKeepsTheSystemStoreOutBothWays)
{
    // Without a jar the store is fed ...
    HttpRequestParams feed;
    feed.Url = "https://wx.test/cookies";
    HttpRequest(feed);
    // A request without a jar must have left cookies in the system store for wx.test before the
    // next part can show them being read.
    ASSERT_FALSE(GetBrowserCookies("wx.test").empty());

    // ... and read by the next request without a jar.
    HttpRequestParams reader;
    reader.Url = "https://wx.test/plain";
    HttpRequest(reader);
    std::string head = LastHead();
    EXPECT_NE(head.find("\r\nCookie: "), std::string::npos);
    EXPECT_NE(head.find("a=1"), std::string::npos);

    // A request with a jar sends only the jar and feeds nothing.
    GbkText jar = "j=1";
    HttpRequestParams withJar;
    withJar.Url = "https://wx.test/http-only";
    withJar.Cookies = &jar;
    HttpRequest(withJar);
    head = LastHead();
    EXPECT_EQ(head.find("a=1"), std::string::npos);
    EXPECT_NE(head.find("\r\nCookie: j=1\r\n"), std::string::npos);
    // The cookies /http-only sets go into the jar ahead of its old "j=1", and none of them reach
    // the system store.
    EXPECT_EQ(jar, "h=3; p=4; j=1");
    GbkText stored = GetBrowserCookies("wx.test");
    EXPECT_EQ(stored.find("h=3"), std::string::npos);
    EXPECT_EQ(stored.find("p=4"), std::string::npos);
}

TEST_F(HttpRequestTest, HeaderBlockOverFiveThousandBytesKeepsItsCookies)
{
    GbkText jar = "old=1";
    GbkText returned;
    GbkText returnedHeaders;
    HttpRequestParams params;
    params.Url = "https://wx.test/big-headers";
    params.Cookies = &jar;
    params.ReturnedCookies = &returned;
    params.ReturnedHeaders = &returnedHeaders;
    EXPECT_EQ(Text(HttpRequest(params)), "big");
    // The response head runs past 5000 bytes, the size of the placeholder a failed send leaves in
    // ReturnedHeaders, and must still come back whole and have its Set-Cookie line harvested.
    EXPECT_GT(returnedHeaders.size(), 5000u);
    EXPECT_NE(returnedHeaders.find("\r\nSet-Cookie: big=1; path=/\r\n"), std::string::npos);
    EXPECT_EQ(returned, "big=1");
    // A harvested cookie goes ahead of the jar's existing ones: "old=1" becomes "big=1; old=1".
    EXPECT_EQ(jar, "big=1; old=1");
}

TEST_F(HttpRequestTest, NoRedirectReturnsTheRedirectItself)
{
    GbkText returnedHeaders;
    GbkText jar;
    HttpRequestParams params;
    params.Url = "https://wx.test/redirect";
    params.NoRedirect = true;
    params.ReturnedHeaders = &returnedHeaders;
    params.Cookies = &jar;
    EXPECT_EQ(Text(HttpRequest(params)), "moved");
    EXPECT_EQ(returnedHeaders.rfind("HTTP/1.1 302 Found\r\n", 0), 0u);
    // With NoRedirect the 302's own body and head come back, and its cookie still goes into the
    // jar.
    EXPECT_EQ(jar, "r=1");
    EXPECT_EQ(Received().size(), 1u);

    // The same params are reused, so the jar now holds r=1. Following the redirect adds two
    // requests, the 302 and its target, so the count goes from 1 to 3.
    params.NoRedirect = false;
    EXPECT_EQ(Text(HttpRequest(params)), "hello");
    EXPECT_EQ(returnedHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(Received().size(), 3u);
}

TEST_F(HttpRequestTest, RedirectsGoToHttpAndHttpsButNeverFromHttpsToHttp)
{
    HttpRequestParams upgrade;
    upgrade.Url = "http://plain.test/to-https";
    EXPECT_EQ(Text(HttpRequest(upgrade)), "hello");
    EXPECT_EQ(Received().size(), 1u);

    HttpRequestParams downgrade;
    downgrade.Url = "https://wx.test/to-http";
    // Redirecting from https to plain HTTP gives the empty result, and the plain server's count
    // stays at the one request from the upgrade above, so that hop is never sent.
    EXPECT_TRUE(HttpRequest(downgrade).empty());
    EXPECT_EQ(m_plain->Requests().size(), 1u); // only the first request's

    RequestOutcome outcome;
    HttpRequestParams other;
    other.Url = "https://wx.test/to-ftp";
    other.Outcome = &outcome;
    EXPECT_TRUE(HttpRequest(other).empty());
    // A redirect to ftp is not followed and ends with a nonzero transport code.
    EXPECT_NE(outcome.TransportCode, 0);
}

TEST_F(HttpRequestTest, SchemeInCapitalsIsHttpsAndNoSchemeIsPlainHttp)
{
    HttpRequestParams secure;
    secure.Url = "HTTPS://WX.TEST/plain";
    EXPECT_EQ(Text(HttpRequest(secure)), "hello");
    ASSERT_EQ(Received().size(), 1u);
    // A scheme in capitals is taken as https and the Host line is written in small letters, while
    // the Referer below keeps the URL as the caller wrote it.
    EXPECT_EQ(LastHead().rfind("GET /plain HTTP/1.1\r\nHost: wx.test\r\n", 0), 0u);
    EXPECT_NE(LastHead().find("\r\nReferer: HTTPS://WX.TEST/plain\r\n"), std::string::npos);

    HttpRequestParams bare;
    bare.Url = "plain.test/plain";
    EXPECT_EQ(Text(HttpRequest(bare)), "hello");
    ASSERT_EQ(m_plain->Requests().size(), 1u);
    // A URL without a scheme goes to the plain HTTP server.
    EXPECT_EQ(m_plain->Requests()[0].rfind("GET /plain HTTP/1.1\r\nHost: plain.test\r\n", 0), 0u);
}

TEST_F(HttpRequestTest, ErrorStatusBodyIsReturnedAsAnAnswer)
{
    RequestOutcome outcome;
    HttpRequestParams params;
    params.Url = "https://wx.test/error";
    params.Outcome = &outcome;
    // A 500 still counts as an answer, and its body is returned like any other.
    EXPECT_EQ(Text(HttpRequest(params)), "err");
    EXPECT_TRUE(outcome.Answered());
    EXPECT_EQ(outcome.HttpStatus, 500);
}

using HttpRequestNoAnswerTest = NoAnswerTest;

// What a failed send leaves: the completed header text written back, 5000 spaces for the
// raw headers, no cookies, and the jar only brought into its form.
TEST_P(HttpRequestNoAnswerTest, GivesTheOutputsOfAFailedSend)
{
    CallerVariables caller;
    HttpRequestParams params;
    const Bytes body = SendRow(caller, params, HttpRequest);
    EXPECT_TRUE(body.empty());
    EXPECT_FALSE(caller.Outcome.Answered());
    EXPECT_NE(caller.Outcome.TransportCode, 0);
    EXPECT_FALSE(caller.Outcome.TransportMessage.empty());
    // Each row states whether the request should fail before it is sent and whether it reaches a
    // server.
    EXPECT_EQ(caller.Outcome.NotSent, GetParam().neverSent);
    // A failed send leaves 5000 spaces, not empty text, in ReturnedHeaders.
    EXPECT_EQ(caller.ReturnedHeaders, GbkText(5000, ' '));
    EXPECT_EQ(!Received().empty(), GetParam().reachesServer);
    EXPECT_EQ(caller.ReturnedCookies, "");
    EXPECT_EQ(caller.Jar, "b=1; a=2");
    // The written-back header text ends with the Cookie line built from the jar, joined by ";"
    // without a space, while the jar itself reads "b=1; a=2".
    EXPECT_EQ(caller.Headers, "Accept: */*\r\nReferer: " + params.Url +
                                  "\r\nAccept-Language: zh-cn\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\n"
                                  "Cookie: b=1;a=2");
}

// The rows come from kNoResponseCases, and NoAnswerTest::Name names each instantiated test.
INSTANTIATE_TEST_SUITE_P(NoResponse, HttpRequestNoAnswerTest, ::testing::ValuesIn(kNoResponseCases),
                         NoAnswerTest::Name);

using HttpRequestBrokenAnswerTest = NoAnswerTest;

// A transfer that fails after the status line keeps what was read before it, as a read that
// fails does, with the headers and cookies that came; only a stop gives the empty result.
TEST_P(HttpRequestBrokenAnswerTest, KeepsWhatWasRead)
{
    const bool stopped = GetParam().arrange == NoAnswerCase::Arrange::StopOnceReceived;
    CallerVariables caller;
    HttpRequestParams params;
    const Bytes body = SendRow(caller, params, HttpRequest);
    EXPECT_NE(caller.Outcome.TransportCode, 0);
    EXPECT_EQ(caller.Outcome.Stopped, stopped);
    EXPECT_FALSE(caller.Outcome.NotSent);
    // A stop gives the empty result even after a status line has arrived, unlike every other
    // broken transfer.
    if (stopped) {
        EXPECT_TRUE(body.empty());
        return;
    }
    EXPECT_EQ(Text(body), "part");
    EXPECT_EQ(caller.Outcome.HttpStatus, 200);
    EXPECT_EQ(caller.ReturnedHeaders.rfind("HTTP/1.1 200 OK\r\nSet-Cookie: p=1; path=/\r\n", 0),
              0u);
    // The cookie set before the break is harvested ahead of the jar's old values.
    EXPECT_EQ(caller.Jar, "p=1; b=1; a=2");
}

INSTANTIATE_TEST_SUITE_P(BrokenResponse, HttpRequestBrokenAnswerTest,
                         ::testing::ValuesIn(kBrokenResponseCases), NoAnswerTest::Name);

TEST_F(HttpRequestTest, ServerThatNeverAnswersEndsWithinTheTimeOut)
{
    ReadTrustStoreBeforeTiming();
    RequestOutcome outcome;
    HttpRequestParams params;
    params.Url = "https://wx.test/never";
    params.Outcome = &outcome;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(HttpRequest(params).empty());
    // The time-out is one second; the bound leaves room for the sanitizer builds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(outcome.Answered());
    EXPECT_NE(outcome.TransportCode, 0);
}

TEST_F(HttpRequestTest, StopFlagEndsAHangingRequest)
{
    RequestOutcome outcome;
    HttpRequestParams params;
    params.Url = "https://wx.test/never";
    params.Outcome = &outcome;
    Bytes body = StoppedOnceReceived([&params](StopFlag& stop) {
        params.Stop = &stop;
        return HttpRequest(params);
    });
    EXPECT_TRUE(body.empty());
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_FALSE(outcome.Answered());

    // The thread's next request starts clean after the aborted one.
    RequestOutcome next;
    HttpRequestParams after;
    after.Url = "https://wx.test/plain";
    after.Outcome = &next;
    EXPECT_EQ(Text(HttpRequest(after)), "hello");
    EXPECT_TRUE(next.Answered());
    EXPECT_FALSE(next.Stopped);
}

TEST_F(HttpRequestTest, AStopFlagSetBeforehandSendsNothing)
{
    // A flag that is already set makes the request return empty without reaching the server.
    StopFlag stop{true};
    HttpRequestParams params;
    params.Url = "https://wx.test/plain";
    params.Stop = &stop;
    EXPECT_TRUE(HttpRequest(params).empty());
    EXPECT_TRUE(Received().empty());
}

TEST_F(HttpRequestTest, SequentialRequestsReuseTheirConnection)
{
    for (int i = 0; i < 20; ++i) {
        HttpRequestParams params;
        params.Url = "https://wx.test/plain";
        ASSERT_EQ(Text(HttpRequest(params)), "hello");
    }
    EXPECT_EQ(Received().size(), 20u);
    // Twenty sequential requests opening at most three connections means a connection is kept
    // between calls.
    EXPECT_LE(m_https->ConnectionCount(), 3);
}

TEST_F(HttpRequestTest, ThreadsSharingAJarAndTheStoreLoseNoCookie)
{
    GbkText jar;
    std::mutex jarLock;
    auto withJar = [&](std::string name) {
        for (int i = 0; i < 10; ++i) {
            HttpRequestParams params;
            params.Url = "https://wx.test/set-" + name;
            params.Cookies = &jar;
            // CookiesLock guards the one jar the two jar threads write to at the same time.
            params.CookiesLock = &jarLock;
            HttpRequest(params);
        }
    };
    auto withStore = [](std::string name) {
        for (int i = 0; i < 10; ++i) {
            HttpRequestParams params;
            params.Url = "https://wx.test/set-" + name;
            HttpRequest(params);
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(withJar, "x");
    threads.emplace_back(withJar, "y");
    threads.emplace_back(withStore, "s");
    threads.emplace_back(withStore, "t");
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Four threads each send ten requests, so 40 arrive.
    EXPECT_EQ(Received().size(), 40u);
    TextArray items = SplitText(jar, "; ");
    std::sort(items.begin(), items.end());
    // Each name appears once after ten requests, so a repeated cookie replaces its old value
    // instead of being appended, and none is lost to a concurrent writer.
    EXPECT_EQ(items, (TextArray{"x=1", "y=1"}));
    TextArray stored = SplitText(GetBrowserCookies("wx.test"), "; ");
    std::sort(stored.begin(), stored.end());
    // The store threads' cookies end up only in the system store, apart from the jar.
    EXPECT_EQ(stored, (TextArray{"s=1", "t=1"}));
}

TEST_F(HttpRequestTest, PlainHttpAndTheHttpProxyForm)
{
    HttpRequestParams direct;
    direct.Url = "http://plain.test/plain";
    EXPECT_EQ(Text(HttpRequest(direct)), "hello");
    ASSERT_EQ(m_plain->Requests().size(), 1u);
    EXPECT_EQ(m_plain->Requests()[0].rfind("GET /plain HTTP/1.1\r\nHost: plain.test\r\n", 0), 0u);

    // The proxy is used for plain HTTP ("http=" form): the proxy sees the absolute URL.
    RawHttpServer proxy(&WebServerTest::Respond);
    HttpRequestParams viaProxy;
    viaProxy.Url = "http://elsewhere.test/plain";
    // The proxy text is a bare "host:port" with no scheme.
    viaProxy.Proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    EXPECT_EQ(Text(HttpRequest(viaProxy)), "hello");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].rfind("GET http://elsewhere.test/plain HTTP/1.1\r\n", 0), 0u);

    // For HTTPS the proxy text serves every scheme: the proxy is asked for a tunnel.
    HttpRequestParams secure;
    secure.Url = "https://wx.test/plain";
    secure.Proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    HttpRequest(secure);
    ASSERT_EQ(proxy.Requests().size(), 2u);
    // For an https URL the proxy's second request is a CONNECT for a tunnel; the answer body is
    // not checked.
    EXPECT_EQ(proxy.Requests()[1].rfind("CONNECT ", 0), 0u);
}

} // namespace
} // namespace chenglan
