// What goes on the wire is what the URL parts name, for each of the three ways a request is
// made: HttpRequest (host, port and path by the URL-part rules), the WinHttp object and the
// runtime's read (the URL taken apart by SplitRequestUrl).
#include "platform/inet/http_get_bytes.h"
#include "platform/inet/request_url.h"
#include "tests/web/web_server_fixture.h"

#include <functional>

namespace chenglan {
namespace {

using UrlHandOverTest = WebServerTest;

// A label, which SCOPED_TRACE puts on each failure, paired with a call that sends one request for
// the URL and fills outcome. Every test loops over all three, so each expectation must hold for
// each way of sending.
struct Sender
{
    const char* name;
    std::function<Bytes(const GbkText& url, RequestOutcome& outcome)> send;
};

// Each sender is given just the URL and the outcome. HttpRequestViaWinHttp takes params of its own
// type, and HttpGetBytes gets nullptr as its second argument.
const Sender kSenders[] = {
    {"HttpRequest",
     [](const GbkText& url, RequestOutcome& outcome) {
         HttpRequestParams params;
         params.Url = url;
         params.Outcome = &outcome;
         return HttpRequest(params);
     }},
    {"HttpRequestViaWinHttp",
     [](const GbkText& url, RequestOutcome& outcome) {
         WinHttpRequestParams params;
         params.Url = url;
         params.Outcome = &outcome;
         return HttpRequestViaWinHttp(params);
     }},
    {"HttpGetBytes", [](const GbkText& url,
                        RequestOutcome& outcome) { return HttpGetBytes(url, nullptr, &outcome); }},
};

// Copies the answer's bytes into a string so that they compare against text literals.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The text between the first and second space of a raw request, which is the request line's
// target. "GET /p?x=1 HTTP/1.1" gives "/p?x=1". With no space at all, npos + 1 wraps to 0 and the
// whole text comes back.
std::string RequestTarget(const std::string& request)
{
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

// The whole Host line, name included. Starting two bytes into the match drops the leading CRLF,
// and the line ends at the next CRLF, so expectations compare against "Host: ...".
std::string HostLine(const std::string& request)
{
    const std::size_t start = request.find("\r\nHost: ") + 2;
    return request.substr(start, request.find("\r\n", start) - start);
}

TEST_F(UrlHandOverTest, TheRequestLineCarriesTheCallersTarget)
{
    struct Row
    {
        const char* name;
        GbkText url;
        std::string target; // as received
    };
    // Bytes that a request line may carry go out unchanged: escapes with their case, dot segments,
    // a double slash, a fragment, plus and equals. Space, tab, control bytes and the GBK bytes are
    // percent-escaped with capital hex. A URL that ends at the host asks for "/".
    const Row cases[] = {
        {"raw_bar_of_the_sync_key",
         "https://wx.test/cgi-bin/mmwebwx-bin/synccheck?r=1&synckey=1_690000001|2_690000123&_=2",
         "/cgi-bin/mmwebwx-bin/synccheck?r=1&synckey=1_690000001|2_690000123&_=2"},
        {"escapes_keep_their_capitals", "https://wx.test/p%7E?pass_ticket=ab%2Fcd%2B%3d",
         "/p%7E?pass_ticket=ab%2Fcd%2B%3d"},
        {"dot_segments_kept", "https://wx.test/a/../b/./c", "/a/../b/./c"},
        {"double_slash_kept", "https://wx.test//x", "//x"},
        {"fragment_kept", "https://wx.test/p?a=1#x", "/p?a=1#x"},
        {"plus_and_equals_kept", "https://wx.test/p?a=b+c&d==", "/p?a=b+c&d=="},
        {"space_and_tab_escaped", "https://wx.test/a b?q=c d\te", "/a%20b?q=c%20d%09e"},
        {"control_bytes_escaped", "https://wx.test/p?q=a\x01\x7F", "/p?q=a%01%7F"},
        {"gbk_bytes_escaped", "https://wx.test/\xD6\xD0?n=\xCE\xC4", "/%D6%D0?n=%CE%C4"},
        {"nothing_after_the_host", "https://wx.test", "/"},
    };
    for (const Sender& sender : kSenders) {
        for (const Row& row : cases) {
            SCOPED_TRACE(std::string(sender.name) + " " + row.name);
            // Counting before and after proves that the row made exactly one request, so a repeat
            // or a redirect shows as a failure.
            const std::size_t before = Received().size();
            RequestOutcome outcome;
            sender.send(row.url, outcome);
            const std::vector<std::string> received = Received();
            ASSERT_EQ(received.size(), before + 1);
            EXPECT_EQ(RequestTarget(received.back()), row.target);
            EXPECT_EQ(HostLine(received.back()), "Host: wx.test");
            // None of these targets matches a special path of the fixture, so the HTTPS server
            // answers each with 200 "hello".
            EXPECT_TRUE(outcome.Answered());
        }
    }
}

TEST_F(UrlHandOverTest, ThePortNamedGoesIntoTheHostLineOnly)
{
    const std::string port = std::to_string(m_plain->Port());
    for (const Sender& sender : kSenders) {
        SCOPED_TRACE(sender.name);
        RequestOutcome outcome;
        sender.send("http://127.0.0.1:" + port + "/p?x=1", outcome);
        // m_plain keeps every request of the test across the senders, so only the latest one is
        // checked.
        const std::vector<std::string> received = m_plain->Requests();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(RequestTarget(received.back()), "/p?x=1");
        EXPECT_EQ(HostLine(received.back()), "Host: 127.0.0.1:" + port);
    }
}

// A query or fragment right after the host (and port) asks for the path "/", as browsers read
// such a URL: the host is whole and the query goes out.
TEST_F(UrlHandOverTest, AQueryOrFragmentRightAfterTheHostAsksForTheRoot)
{
    const std::string port = std::to_string(m_plain->Port());
    UseLocalServers(m_network, m_certificates.CaFile.string(),
                    {ConnectToLocal("wx.test", 443, m_https->Port()),
                     ConnectToLocal("plain.test", 80, m_plain->Port()),
                     ConnectToLocal("127.0.0.1", 80, m_plain->Port())});
    struct Row
    {
        const char* name;
        GbkText url;
        std::string target; // as received
        std::string host;   // the Host line's value
    };
    // The default port is left out of Host while a named other port stays in, as
    // query_after_default_port and query_after_port show.
    const Row cases[] = {
        {"query_after_port", "http://127.0.0.1:" + port + "?x=1", "/?x=1", "127.0.0.1:" + port},
        {"query_after_address", "http://127.0.0.1?x=1", "/?x=1", "127.0.0.1"},
        {"query_after_name", "https://wx.test?x=1", "/?x=1", "wx.test"},
        {"query_after_default_port", "https://wx.test:443?x=1", "/?x=1", "wx.test"},
        {"slash_inside_query", "http://plain.test?x=1/y", "/?x=1/y", "plain.test"},
        {"empty_query", "https://wx.test?", "/?", "wx.test"},
        {"fragment_after_host", "https://wx.test#x", "/#x", "wx.test"},
        {"query_and_fragment_after_port", "http://127.0.0.1:" + port + "?x=1#y", "/?x=1#y",
         "127.0.0.1:" + port},
    };
    for (const Sender& sender : kSenders) {
        for (const Row& row : cases) {
            SCOPED_TRACE(std::string(sender.name) + " " + row.name);
            // Both servers are counted because rows go to either. Exactly one new request across
            // the two is required, so a row that reached both or neither is reported and skipped.
            const std::size_t secureBefore = Received().size();
            const std::size_t plainBefore = m_plain->Requests().size();
            RequestOutcome outcome;
            sender.send(row.url, outcome);
            EXPECT_TRUE(outcome.Answered());
            const std::vector<std::string> secure = Received();
            const std::vector<std::string> plain = m_plain->Requests();
            if (secure.size() + plain.size() != secureBefore + plainBefore + 1) {
                ADD_FAILURE() << "no one request received";
                continue;
            }
            // Exactly one of the two grew, and the one that grew holds the request to check.
            const std::string& request =
                secure.size() > secureBefore ? secure.back() : plain.back();
            EXPECT_EQ(RequestTarget(request), row.target);
            EXPECT_EQ(HostLine(request), "Host: " + row.host);
        }
    }
}

// A relative redirect is resolved against the path alone: the fragment that the request line
// carries is no directory of it.
TEST_F(UrlHandOverTest, ARelativeRedirectAfterAFragmentLeadsFromThePath)
{
    for (const Sender& sender : kSenders) {
        SCOPED_TRACE(sender.name);
        RequestOutcome outcome;
        // The fixture answers "/#lead/y" with a 302 to the relative "plain". Resolved against the
        // path "/", it gives "/plain", which answers "hello". Read as a directory, the fragment
        // would give "/#lead/plain", which the fixture answers with another 302.
        EXPECT_EQ(Text(sender.send("https://wx.test#lead/y", outcome)), "hello");
        EXPECT_EQ(outcome.HttpStatus, 200);
        EXPECT_EQ(RequestTarget(Received().back()), "/plain");
    }
}

// Such a host is a connection that fails: nothing reaches any server, and libcurl never takes
// credentials (or a port, or a path) out of it.
TEST_F(UrlHandOverTest, AHostThatNoHostNameCanBeReachesNoServer)
{
    // Even where the environment leads such a host to a server, nothing goes there.
    std::vector<std::string> connectTo = {ConnectToLocal("wx.test", 443, m_https->Port()),
                                          ConnectToLocal("plain.test", 80, m_plain->Port())};
    // Each odd host is led to a live server as well, so any request that did go out would be seen
    // there instead of failing to resolve.
    for (const char* host : {"u@wx.test", "w x.test", "wx.test\\x", "wx.test\x01"}) {
        connectTo.push_back(ConnectToLocal(host, 443, m_https->Port()));
    }
    for (const char* host : {"u@plain.test", "plain.test\x01"}) {
        connectTo.push_back(ConnectToLocal(host, 80, m_plain->Port()));
    }
    UseLocalServers(m_network, m_certificates.CaFile.string(), connectTo);

    // Hosts with credentials, a backslash, a space, a tab or a control byte, and an empty host.
    // The last row shows that a query right after such a host does not make it usable.
    const GbkText cases[] = {
        "http://u@plain.test/p",       "https://u@wx.test/plain",
        "https://wx.test\\x/plain",    "https://w x.test/plain",
        "https://wx.test\x01/plain",   "https://wx.test\t/plain",
        "http://plain.test\x01/plain", "http:///plain",
        "https://u@wx.test?x=1",
    };
    for (const Sender& sender : kSenders) {
        for (const GbkText& url : cases) {
            SCOPED_TRACE(std::string(sender.name) + " " + url);
            RequestOutcome outcome;
            // An empty answer, Answered false and a nonzero TransportCode together mark a failure
            // of transport, not of HTTP status.
            EXPECT_TRUE(sender.send(url, outcome).empty());
            EXPECT_FALSE(outcome.Answered());
            EXPECT_NE(outcome.TransportCode, 0);
        }
    }
    // Checked once, after every sender and row: neither server may have received anything.
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(m_plain->Requests().empty());
}

TEST(SplitRequestUrl, Table)
{
    struct Row
    {
        const char* name;
        const char* url;
        std::optional<RequestUrl> parts;
    };
    // Port 0 in a result means the URL named none, as with an empty port. The scheme is lowered
    // while the host keeps its case. A missing scheme reads as http, and credentials stay in the
    // host. A port with letters, 0 or above 65535 gives no result, and so does u:p@h, whose text
    // after the colon has letters.
    const Row cases[] = {
        {"https", "https://wx.test/a?b=1", RequestUrl{"https", "wx.test", 0, "/a?b=1"}},
        {"capitals_in_scheme", "HTTP://Wx.Test:8080", RequestUrl{"http", "Wx.Test", 8080, "/"}},
        {"no_scheme", "wx.test/x", RequestUrl{"http", "wx.test", 0, "/x"}},
        {"empty_port", "http://h:/x", RequestUrl{"http", "h", 0, "/x"}},
        {"query_after_host", "http://h?x=1", RequestUrl{"http", "h", 0, "/?x=1"}},
        {"query_after_port", "http://h:8080?x=1", RequestUrl{"http", "h", 8080, "/?x=1"}},
        {"fragment_after_host", "https://h#x", RequestUrl{"https", "h", 0, "/#x"}},
        {"slash_inside_query_after_host", "h?x=1/y", RequestUrl{"http", "h", 0, "/?x=1/y"}},
        {"letters_in_port_before_query", "http://h:8o?x=1", std::nullopt},
        {"credentials_stay_in_host", "http://u@h/x", RequestUrl{"http", "u@h", 0, "/x"}},
        {"scheme_in_query_is_no_scheme", "h/x?u=ftp://y",
         RequestUrl{"http", "h", 0, "/x?u=ftp://y"}},
        {"other_scheme", "ftp://h/x", std::nullopt},
        {"port_with_letters", "http://u:p@h/x", std::nullopt},
        {"port_zero", "http://h:0/x", std::nullopt},
        {"port_too_large", "http://h:65536/x", std::nullopt},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<RequestUrl> parts = SplitRequestUrl(row.url);
        // Presence must match before fields are compared, so a row that expects nullopt never
        // reads through row.parts.
        ASSERT_EQ(parts.has_value(), row.parts.has_value());
        if (parts) {
            EXPECT_EQ(parts->Scheme, row.parts->Scheme);
            EXPECT_EQ(parts->Host, row.parts->Host);
            EXPECT_EQ(parts->Port, row.parts->Port);
            EXPECT_EQ(parts->Target, row.parts->Target);
        }
    }
}

} // namespace
} // namespace chenglan
