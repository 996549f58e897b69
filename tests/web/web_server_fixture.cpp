/*
 * Sets up and serves the web tests. SetUp makes test certificates, starts an HTTPS server and a
 * plain raw server that both answer through the static Respond, and points wx.test, sub.wx.test
 * and plain.test at them with short time-outs. Respond picks its answer by the request target
 * alone, one path per behaviour, and Response builds each reply with a matching Content-Length.
 * The other helpers read what the HTTPS server received, wire a caller's variables into request
 * parameters, or change settings mid-test to refuse connections or to trust an unrelated
 * authority.
 */
#include "tests/web/web_server_fixture.h"

#include "platform/inet/cookie_store.h"

#include <chrono>

namespace chenglan {

// Content-Length is always the body's size, even for HEAD, where the body is left out: a HEAD for
// "hello" says 5 and sends nothing. Each of headerLines must end in CRLF, since the length line
// follows straight after.
std::string WebServerTest::Response(const std::string& statusLine, const std::string& headerLines,
                                    const std::string& body, bool headRequest)
{
    return statusLine + "\r\n" + headerLines + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + (headRequest ? std::string() : body);
}

// Points the request's out-parameters at this object's members, so the object must outlive the
// request.
void CallerVariables::WireInto(HttpRequestParams& params)
{
    params.Cookies = &Jar;
    params.ReturnedCookies = &ReturnedCookies;
    params.ReturnedHeaders = &ReturnedHeaders;
    params.Headers = &Headers;
    params.Outcome = &Outcome;
}

// The cast shows that WinHttpRequestParams derives from HttpRequestParams, so the shared fields
// are wired once and only the status slot is added.
void CallerVariables::WireInto(WinHttpRequestParams& params)
{
    WireInto(static_cast<HttpRequestParams&>(params));
    params.HttpStatus = &Status;
}

RawHttpServer::Reply WebServerTest::Respond(const std::string& request)
{
    std::string line = request.substr(0, request.find("\r\n"));
    std::string target = line.substr(line.find(' ') + 1);
    target = target.substr(0, target.find(' '));
    if (target.starts_with("http://")) { // a proxy's view: the absolute form
        target = target.substr(target.find('/', 7));
    }
    const bool head = line.starts_with("HEAD ");
    // An empty reply text: nothing is sent, so the client waits until its time-out or its stop
    // ends the request.
    if (target == "/never") {
        return std::string();
    }
    // Every partial answer sends just the 4 bytes "part" against a declared 100, or 1099511627776
    // (1 TiB) for the false length. Only /partial-reset resets. The close and false-length paths
    // add Connection: close, and /partial-stall has neither.
    if (target.starts_with("/partial-")) {
        // A false length: far more than memory could hold.
        const bool falseLength = target == "/partial-false-length";
        const bool closes = target == "/partial-close" || falseLength;
        const std::string partial =
            "HTTP/1.1 200 OK\r\nSet-Cookie: p=1; path=/\r\nContent-Length: " +
            std::string(falseLength ? "1099511627776" : "100") + "\r\n" +
            std::string(closes ? "Connection: close\r\n" : "") + "\r\npart";
        return {partial, target == "/partial-reset" ? RawHttpServer::Reply::Then::Reset
                                                    : RawHttpServer::Reply::Then::Continue};
    }
    // One Set-Cookie name is in lower case, so a client must match header names regardless of case
    // to see both cookies.
    if (target == "/cookies") {
        return Response("HTTP/1.1 200 OK", "set-cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n",
                        "cookies", head);
    }
    // substr(5) drops "/set-", so /set-k sets k=1.
    if (target.starts_with("/set-")) {
        return Response("HTTP/1.1 200 OK", "Set-Cookie: " + target.substr(5) + "=1; path=/\r\n",
                        "set", head);
    }
    // The same name is set twice in one answer: a=1, then a=2 with a path.
    if (target == "/two-a") {
        return Response("HTTP/1.1 200 OK", "Set-Cookie: a=1\r\nSet-Cookie: a=2; path=/\r\n", "two",
                        head);
    }
    if (target == "/http-only") {
        return Response("HTTP/1.1 200 OK",
                        "Set-Cookie: h=3; path=/; HttpOnly\r\nSet-Cookie: p=4; path=/\r\n", "x",
                        head);
    }
    if (target == "/domain-cookie") {
        return Response("HTTP/1.1 200 OK",
                        "Set-Cookie: d=5; Domain=wx.test; path=/\r\nSet-Cookie: o=6; path=/\r\n",
                        "x", head);
    }
    // 40 cookies of 90 letters each, 3600 bytes of values, with the letters cycling through a to
    // z.
    if (target == "/many-cookies") {
        std::string lines;
        for (int i = 0; i < 40; ++i) {
            lines += "Set-Cookie: c" + std::to_string(i) + "=" +
                     std::string(90, static_cast<char>('a' + i % 26)) + "; path=/\r\n";
        }
        return Response("HTTP/1.1 200 OK", lines, "many", head);
    }
    // 60 filler lines of over 100 bytes each put the one cookie behind more than 6000 bytes of
    // headers.
    if (target == "/big-headers") {
        std::string lines;
        for (int i = 0; i < 60; ++i) {
            lines += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'f') + "\r\n";
        }
        lines += "Set-Cookie: big=1; path=/\r\n";
        return Response("HTTP/1.1 200 OK", lines, "big", head);
    }
    // /302/<location>?<query> answers 302 (or the status named) with the location, the query
    // left behind: /302/http://127.0.0.2:8080/302/http://127.0.0.1:8081/end is a chain of two.
    // A "%20" in the location goes out as a space, which no request line can carry.
    for (const char* status : {"301", "302", "303", "307", "308"}) {
        const std::string prefix = "/" + std::string(status) + "/";
        if (target.starts_with(prefix)) {
            std::string location = target.substr(prefix.size(), target.find('?') - prefix.size());
            // Searching again from at + 1 starts past the space just put in, so "%20%20" gives two
            // spaces.
            for (std::size_t at = location.find("%20"); at != std::string::npos;
                 at = location.find("%20", at + 1)) {
                location.replace(at, 3, " ");
            }
            return Response("HTTP/1.1 " + std::string(status) + " Moved",
                            "Location: " + location + "\r\n", "moved", head);
        }
    }
    // A fragment right after the host, which the request line carries, leads to "plain" there.
    if (target.starts_with("/#lead/")) {
        return Response("HTTP/1.1 302 Found", "Location: plain\r\n", "moved", head);
    }
    // /count/<n> leads to /count/<n - 1>, n redirects in all.
    if (target.starts_with("/count/")) {
        // /count/2 answers 302 to /count/1, that one to /count/0, and /count/0 answers 200
        // "counted".
        const int left = std::stoi(target.substr(7));
        if (left == 0) {
            return Response("HTTP/1.1 200 OK", "", "counted", head);
        }
        return Response("HTTP/1.1 302 Found",
                        "Location: /count/" + std::to_string(left - 1) + "\r\n", "moved", head);
    }
    // The 302 itself sets r=1, so a cookie arrives on the redirect step.
    if (target == "/redirect") {
        return Response("HTTP/1.1 302 Found", "Location: /plain\r\nSet-Cookie: r=1\r\n", "moved",
                        head);
    }
    // Absolute redirects lead from one scheme to another: to plain http, to https, or to ftp.
    if (target == "/to-http") {
        return Response("HTTP/1.1 302 Found", "Location: http://plain.test/plain\r\n", "moved",
                        head);
    }
    if (target == "/to-https") {
        return Response("HTTP/1.1 302 Found", "Location: https://wx.test/plain\r\n", "moved", head);
    }
    if (target == "/to-ftp") {
        return Response("HTTP/1.1 302 Found", "Location: ftp://wx.test/plain\r\n", "moved", head);
    }
    // Answers with the body of the request itself.
    if (target == "/echo") {
        return Response("HTTP/1.1 200 OK", "", RawHttpServer::BodyOf(request), head);
    }
    if (target == "/close") { // the next request needs a new connection
        return Response("HTTP/1.1 200 OK", "Connection: close\r\n", "closed", head);
    }
    if (target == "/error") {
        return Response("HTTP/1.1 500 Internal Server Error", "", "err", head);
    }
    // Any other target, /plain included, answers 200 "hello" as text/plain.
    return Response("HTTP/1.1 200 OK", "Content-Type: text/plain\r\n", "hello", head);
}

void WebServerTest::SetUp()
{
    m_certificates = MakeTestCertificates(m_directory.Path(), {"wx.test", "sub.wx.test"});
    // HttpsResumption is virtual, so a derived fixture can turn TLS session resumption off before
    // the server starts.
    m_https =
        std::make_unique<RawHttpServer>(&WebServerTest::Respond, m_certificates, HttpsResumption());
    m_plain = std::make_unique<RawHttpServer>(&WebServerTest::Respond);
    UseLocalServers(m_network, m_certificates.CaFile.string(),
                    {ConnectToLocal("wx.test", 443, m_https->Port()),
                     ConnectToLocal("sub.wx.test", 443, m_https->Port()),
                     ConnectToLocal("plain.test", 80, m_plain->Port())});
    // Receiving gets 1 s, so /never and /partial-stall end quickly. StoppedOnceReceived raises it
    // to 600000 when a stop must end the request instead.
    m_network.Set("CHENGLAN_CONNECT_TIMEOUT_MS", "5000");
    m_network.Set("CHENGLAN_RECEIVE_TIMEOUT_MS", "1000");
    // The proxy variables are cleared so that requests go straight to the local servers.
    m_environment.Unset("http_proxy");
    m_environment.Unset("https_proxy");
    m_environment.Unset("HTTPS_PROXY");
    m_environment.Unset("ALL_PROXY");
    m_environment.Unset("all_proxy");
    // The store is process-wide: every test starts with an empty one.
    ForgetAllCookies();
}

// Stops both servers at the end of each test, before the fixture itself is destroyed.
void WebServerTest::TearDown()
{
    m_https.reset();
    m_plain.reset();
}

// ASSERT_EQ returns only from this helper, so a caller goes on unless it checks for a fatal
// failure.
void WebServerTest::ReadTrustStoreBeforeTiming()
{
    HttpRequestParams params;
    params.Url = "https://wx.test/plain";
    const Bytes answer = HttpRequest(params);
    ASSERT_EQ(std::string(answer.begin(), answer.end()), "hello");
}

// Empty when the HTTPS server has received nothing, otherwise the head of its latest request.
// LastBody does the same for the body.
std::string WebServerTest::LastHead() const
{
    std::vector<std::string> requests = Received();
    return requests.empty() ? std::string() : RawHttpServer::HeadOf(requests.back());
}

std::string WebServerTest::LastBody() const
{
    std::vector<std::string> requests = Received();
    return requests.empty() ? std::string() : RawHttpServer::BodyOf(requests.back());
}

// before is read now, on the calling thread, so only a request that arrives after this call
// counts. The thread polls every 10 ms and sets stop after 10 s even without a request, failing
// the test. It holds this and stop by reference, so both must outlive it until the caller joins.
std::thread WebServerTest::StopOnNextRequest(StopFlag& stop) const
{
    const std::size_t before = Received().size();
    return std::thread([this, &stop, before] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Received().size() <= before) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the server received no request";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stop = true;
    });
}

// The ClosedPort stays in the fixture, so its port remains bound and not listening until the test
// ends.
void WebServerTest::RefuseConnections()
{
    m_closedPort.emplace();
    m_network.Set("CHENGLAN_CONNECT_TO", ConnectToLocal("wx.test", 443, m_closedPort->Port()));
}

// Certificates for wx.test are made under a new authority in a directory of their own, and only
// that authority's CA file is named, so the servers' certificates no longer verify.
void WebServerTest::TrustOnlyAStranger()
{
    m_strangerDirectory.emplace();
    TestCertificateFiles stranger = MakeTestCertificates(m_strangerDirectory->Path(), {"wx.test"});
    m_network.Set("CHENGLAN_CA_FILE", stranger.CaFile.string());
}

} // namespace chenglan
