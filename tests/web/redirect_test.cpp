// What a redirect carries to where it leads. To the original URL's scheme, host and port every
// line the caller gave; to another scheme, host or port none of the caller's Cookie,
// Authorization or Host lines, no credentials (a Location's user-info included) and only the
// origin of the Referer, on every hop, the first one included.
#include "platform/inet/cookie_store.h"
#include "platform/inet/http_get_bytes.h"
#include "platform/inet/redirect_hop.h"
#include "tests/web/web_server_fixture.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <functional>
#include <map>

namespace chenglan {
namespace {

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of the head's line of that name (any letter case), or nullopt.
std::optional<std::string> LineValue(const std::string& head, const std::string& name)
{
    const std::string lowered = Lowered(head);
    const std::size_t at = lowered.find("\r\n" + Lowered(name) + ":");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t start = head.find_first_not_of(' ', at + 3 + name.size());
    return head.substr(start, head.find("\r\n", start) - start);
}

// Where a hop of a chain goes: each place is an origin of its own.
enum class Place
{
    First,      // http://127.0.0.1:<port>
    SecondHost, // http://127.0.0.2:<port>
    OtherPort,  // http://127.0.0.1:<another port>
    Wx,         // https://wx.test
    SubWx,      // https://sub.wx.test
};

// A request to the start, which its servers lead through the hops, each by a 302, to the last
// one, which answers "hello".
struct RedirectChain
{
    const char* name;
    Place start;
    std::vector<Place> hops;
    const char* userInfo = nullptr; // in every hop's location: http://<userInfo>@host/
    bool hostLine = false;          // the caller gives a Host line, naming the start's host
};

void PrintTo(const RedirectChain& chain, std::ostream* out)
{
    *out << chain.name;
}

const RedirectChain kChains[] = {
    {"another_host", Place::First, {Place::SecondHost}},
    {"another_port", Place::First, {Place::OtherPort}},
    {"same_origin", Place::First, {Place::First}},
    {"same_origin_then_another_host", Place::First, {Place::First, Place::SecondHost}},
    {"another_host_then_back", Place::First, {Place::SecondHost, Place::First}},
    {"another_port_then_another_host", Place::First, {Place::OtherPort, Place::SecondHost}},
    {"https_another_host", Place::Wx, {Place::SubWx}},
    {"https_same_origin_then_another_host", Place::Wx, {Place::Wx, Place::SubWx}},
    {"another_host_with_user_info", Place::First, {Place::SecondHost}, "u:pw"},
    {"another_port_with_user_info", Place::First, {Place::OtherPort}, "u:pw"},
    {"https_another_host_with_user_info", Place::Wx, {Place::SubWx}, "u:pw"},
    {"another_host_with_a_host_line", Place::First, {Place::SecondHost}, nullptr, true},
    {"another_host_and_back_with_a_host_line",
     Place::First,
     {Place::SecondHost, Place::First},
     nullptr,
     true},
    {"https_another_host_with_a_host_line", Place::Wx, {Place::SubWx}, nullptr, true},
};

// The caller's secrets: every one holds "secret", which no request to another origin may carry.
const GbkText kJar = "wxsid=secret-sid; webwx_data_ticket=secret-ticket";
const GbkText kAuthorization = "Authorization: Bearer secret-token";
const std::string kQuery = "?sid=secret-q-sid&skey=secret-q-skey&pass_ticket=secret-q-ticket";

// The caller's header lines: the Authorization line, when given, then the further lines.
GbkText CallerLines(const GbkText& authorization, const GbkText& further)
{
    if (authorization.empty() || further.empty()) {
        return authorization + further;
    }
    return authorization + "\r\n" + further;
}

// One way the web layer sends a request with a jar and an Authorization line, and the caller's
// further header lines.
struct Sender
{
    const char* name;
    std::function<Bytes(const GbkText& url, const GbkText& lines, RequestOutcome& outcome)> send;
    std::string authorizationValue; // as the server receives it
};

const Sender kSenders[] = {
    {"HttpRequest_with_a_jar",
     [](const GbkText& url, const GbkText& lines, RequestOutcome& outcome) {
         GbkText jar = kJar;
         GbkText headers = CallerLines(kAuthorization, lines);
         HttpRequestParams params;
         params.Url = url;
         params.Cookies = &jar;
         params.Headers = &headers;
         params.Outcome = &outcome;
         return HttpRequest(params);
     },
     "Bearer secret-token"},
    {"HttpRequestViaWinHttp_with_a_jar",
     [](const GbkText& url, const GbkText& lines, RequestOutcome& outcome) {
         GbkText jar = kJar;
         GbkText headers = CallerLines(kAuthorization, lines);
         WinHttpRequestParams params;
         params.Url = url;
         params.Cookies = &jar;
         params.Headers = &headers;
         params.Outcome = &outcome;
         return HttpRequestViaWinHttp(params);
     },
     "Bearer secret-token"},
    {"HttpRequestViaWinHttp_with_a_jar_and_server_credentials",
     [](const GbkText& url, const GbkText& lines, RequestOutcome& outcome) {
         GbkText jar = kJar;
         GbkText headers = lines;
         WinHttpRequestObject object;
         object.SetProxyCredentials("user", "secret", WinHttpRequestObject::CredentialsForServer);
         WinHttpRequestParams params;
         params.Url = url;
         params.Cookies = &jar;
         params.Headers = &headers;
         params.RequestObject = &object;
         params.Outcome = &outcome;
         return HttpRequestViaWinHttp(params);
     },
     "Basic dXNlcjpzZWNyZXQ="},
};

class RedirectTest : public WebServerTest
{
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        m_secondHost = std::make_unique<RawHttpServer>(&WebServerTest::Respond, "127.0.0.2");
        m_otherPort = std::make_unique<RawHttpServer>(&WebServerTest::Respond);
    }
    void TearDown() override
    {
        m_secondHost.reset();
        m_otherPort.reset();
        WebServerTest::TearDown();
    }

    std::string OriginText(Place place) const
    {
        switch (place) {
        case Place::First:
            return "http://127.0.0.1:" + std::to_string(m_plain->Port());
        case Place::SecondHost:
            return "http://127.0.0.2:" + std::to_string(m_secondHost->Port());
        case Place::OtherPort:
            return "http://127.0.0.1:" + std::to_string(m_otherPort->Port());
        case Place::Wx:
            return "https://wx.test";
        case Place::SubWx:
            return "https://sub.wx.test";
        }
        return {};
    }
    // The place's host as a Host line names it: host, and port when it is not the default.
    std::string HostText(Place place) const
    {
        const std::string origin = OriginText(place);
        return origin.substr(origin.find("//") + 2);
    }
    RawHttpServer& ServerOf(Place place) const
    {
        switch (place) {
        case Place::First:
            return *m_plain;
        case Place::SecondHost:
            return *m_secondHost;
        case Place::OtherPort:
            return *m_otherPort;
        case Place::Wx:
        case Place::SubWx:
            break;
        }
        return *m_https;
    }
    // The start's URL with the query: each server answers with the next place as the location,
    // by a 302 or the status given for that hop; the last place is asked for end.
    std::string ChainUrl(const RedirectChain& chain, const std::vector<std::string>& statuses = {},
                         const std::string& end = "/end") const
    {
        std::string url = OriginText(chain.start);
        for (std::size_t i = 0; i < chain.hops.size(); ++i) {
            std::string location = OriginText(chain.hops[i]);
            if (chain.userInfo) {
                location.insert(location.find("//") + 2, std::string(chain.userInfo) + "@");
            }
            url += "/" + (i < statuses.size() ? statuses[i] : "302") + "/" + location;
        }
        return url + end + kQuery;
    }
    // The requests of the chain as the servers received them, from the start on, each counted
    // from the servers' counts in before.
    std::vector<std::string> ChainRequests(const RedirectChain& chain,
                                           std::map<const RawHttpServer*, std::size_t> before)
    {
        std::vector<std::string> requests;
        std::vector<Place> places = {chain.start};
        places.insert(places.end(), chain.hops.begin(), chain.hops.end());
        for (Place place : places) {
            const RawHttpServer& server = ServerOf(place);
            const std::vector<std::string> received = server.Requests();
            std::size_t& next = before[&server];
            requests.push_back(next < received.size() ? received[next] : std::string());
            ++next;
        }
        return requests;
    }
    std::map<const RawHttpServer*, std::size_t> RequestCounts() const
    {
        std::map<const RawHttpServer*, std::size_t> counts;
        for (const RawHttpServer* server :
             {m_plain.get(), m_https.get(), m_secondHost.get(), m_otherPort.get()}) {
            counts[server] = server->Requests().size();
        }
        return counts;
    }
    std::size_t TotalRequests() const
    {
        std::size_t total = 0;
        for (const auto& [server, count] : RequestCounts()) {
            total += count;
        }
        return total;
    }

    std::unique_ptr<RawHttpServer> m_secondHost;
    std::unique_ptr<RawHttpServer> m_otherPort;
};

class RedirectChainTest : public RedirectTest, public ::testing::WithParamInterface<RedirectChain>
{
};

TEST_P(RedirectChainTest, AnotherOriginGetsNoneOfTheCallersSecrets)
{
    const RedirectChain& chain = GetParam();
    const std::string url = ChainUrl(chain);
    const std::string origin = OriginText(chain.start);
    // Such a line names the start's host as libcurl would: each request's own host is expected.
    const GbkText lines = chain.hostLine ? "Host: " + HostText(chain.start) : "";
    for (const Sender& sender : kSenders) {
        SCOPED_TRACE(sender.name);
        const std::map<const RawHttpServer*, std::size_t> before = RequestCounts();
        const std::size_t total = TotalRequests();
        RequestOutcome outcome;
        EXPECT_EQ(Text(sender.send(url, lines, outcome)), "hello");
        EXPECT_EQ(TotalRequests(), total + 1 + chain.hops.size());
        const std::vector<std::string> requests = ChainRequests(chain, before);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const Place place = i == 0 ? chain.start : chain.hops[i - 1];
            SCOPED_TRACE("request " + std::to_string(i) + " to " + OriginText(place));
            const std::string head = RawHttpServer::HeadOf(requests[i]);
            ASSERT_EQ(LineValue(head, "Host"), HostText(place));
            if (place == chain.start) {
                EXPECT_EQ(LineValue(head, "Cookie"), kJar);
                EXPECT_EQ(LineValue(head, "Authorization"), sender.authorizationValue);
                EXPECT_EQ(LineValue(head, "Referer"), url);
            } else {
                EXPECT_EQ(LineValue(head, "Cookie"), std::nullopt);
                EXPECT_EQ(LineValue(head, "Authorization"), std::nullopt);
                EXPECT_EQ(LineValue(head, "Referer"), origin + "/");
                EXPECT_EQ(requests[i].find("secret"), std::string::npos) << requests[i];
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, RedirectChainTest, ::testing::ValuesIn(kChains),
                         [](const ::testing::TestParamInfo<RedirectChain>& info) {
                             return std::string(info.param.name);
                         });

// The system cookie store is no caller's line: it sends each hop what it holds for that hop's
// host, while the caller's Authorization line stays with the original.
TEST_F(RedirectTest, TheCookieStoreSendsEachHopWhatItHoldsForItsHost)
{
    ASSERT_TRUE(InternetSetCookie("http://127.0.0.1/", "home", "1; path=/"));
    ASSERT_TRUE(InternetSetCookie("http://127.0.0.2/", "away", "2; path=/"));
    const RedirectChain chain{"", Place::First, {Place::SecondHost, Place::First}};
    const std::string url = ChainUrl(chain);
    const std::function<Bytes()> senders[] = {
        [&url] {
            GbkText headers = kAuthorization;
            HttpRequestParams params;
            params.Url = url;
            params.Headers = &headers;
            return HttpRequest(params);
        },
        [&url] { return HttpGetBytes(url, nullptr, nullptr); },
    };
    for (const auto& send : senders) {
        const std::map<const RawHttpServer*, std::size_t> before = RequestCounts();
        EXPECT_EQ(Text(send()), "hello");
        const std::vector<std::string> requests = ChainRequests(chain, before);
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(LineValue(RawHttpServer::HeadOf(requests[0]), "Cookie"), "home=1");
        EXPECT_EQ(LineValue(RawHttpServer::HeadOf(requests[1]), "Cookie"), "away=2");
        EXPECT_EQ(LineValue(RawHttpServer::HeadOf(requests[2]), "Cookie"), "home=1");
        EXPECT_EQ(requests[1].find("secret"), std::string::npos) << requests[1];
    }
}

// A caller's Host line stays with the original's origin, and so does libcurl's reading of it
// for the cookie store: the other host is sent what the store holds for it, and what it sets is
// filed under it.
TEST_F(RedirectTest, ACallersHostLineLeavesTheCookieStoreToEachHopsHost)
{
    ASSERT_TRUE(InternetSetCookie("http://127.0.0.1/", "home", "1; path=/"));
    ASSERT_TRUE(InternetSetCookie("http://127.0.0.2/", "away", "2; path=/"));
    const RedirectChain chain{"", Place::First, {Place::SecondHost}};
    GbkText headers = "Host: " + HostText(Place::First);
    HttpRequestParams params;
    params.Url = ChainUrl(chain, {}, "/set-came");
    params.Headers = &headers;
    EXPECT_EQ(Text(HttpRequest(params)), "set");
    const std::vector<std::string> requests = ChainRequests(chain, {});
    ASSERT_EQ(requests.size(), 2u);
    const std::string head = RawHttpServer::HeadOf(requests[1]);
    EXPECT_EQ(LineValue(head, "Host"), HostText(Place::SecondHost));
    EXPECT_EQ(LineValue(head, "Cookie"), "away=2");
    EXPECT_EQ(InternetGetCookie("http://127.0.0.1/", true), "home=1");
    const std::string away = InternetGetCookie("http://127.0.0.2/", true).value_or("");
    EXPECT_NE(away.find("came=1"), std::string::npos) << away;
}

// Once a hop is https no later hop goes to plain HTTP, however the chain began; such a hop ends
// the request as one from an https original URL to plain HTTP does, without sending it.
TEST_F(RedirectTest, NoHopAfterAnHttpsOneGoesToPlainHttp)
{
    struct Row
    {
        RedirectChain chain;
        bool refused; // the last hop
    };
    const Row cases[] = {
        {{"https_then_http", Place::Wx, {Place::First}}, true},
        {{"http_then_https_then_http", Place::First, {Place::Wx, Place::SecondHost}}, true},
        {{"http_then_https_twice_then_http", Place::First, {Place::Wx, Place::SubWx, Place::First}},
         true},
        {{"http_then_https_twice", Place::First, {Place::Wx, Place::SubWx}}, false},
        {{"http_twice_then_https", Place::First, {Place::SecondHost, Place::Wx}}, false},
    };
    for (const Sender& sender : kSenders) {
        for (const Row& row : cases) {
            SCOPED_TRACE(std::string(sender.name) + " " + row.chain.name);
            const std::size_t total = TotalRequests();
            RequestOutcome outcome;
            const Bytes body = sender.send(ChainUrl(row.chain), "", outcome);
            const std::size_t sent = row.chain.hops.size() + (row.refused ? 0 : 1);
            EXPECT_EQ(TotalRequests(), total + sent);
            if (row.refused) {
                EXPECT_TRUE(body.empty());
                EXPECT_EQ(outcome.TransportCode, CURLE_UNSUPPORTED_PROTOCOL);
                EXPECT_EQ(outcome.HttpStatus, 0);
            } else {
                EXPECT_EQ(Text(body), "hello");
                EXPECT_EQ(outcome.TransportCode, CURLE_OK);
                EXPECT_EQ(outcome.HttpStatus, 200);
            }
        }
    }
}

// A Location is read as libcurl reads it when it follows: a space in it goes out as %20.
TEST_F(RedirectTest, ALocationIsReadAsLibcurlReadsItWhenItFollows)
{
    struct Row
    {
        const char* name;
        std::string url;
        const RawHttpServer* server; // where the hop arrives
    };
    const Row cases[] = {
        {"absolute_to_another_host",
         OriginText(Place::First) + "/302/" + OriginText(Place::SecondHost) + "/a%20b",
         m_secondHost.get()},
        {"absolute_to_the_same_origin", "https://wx.test/302/https://wx.test/a%20b", m_https.get()},
        {"absolute_over_https_to_another_host", "https://wx.test/302/https://sub.wx.test/a%20b",
         m_https.get()},
        {"relative", OriginText(Place::First) + "/302//a%20b", m_plain.get()},
    };
    for (const Sender& sender : kSenders) {
        for (const Row& row : cases) {
            SCOPED_TRACE(std::string(sender.name) + " " + row.name);
            RequestOutcome outcome;
            EXPECT_EQ(Text(sender.send(row.url, "", outcome)), "hello");
            EXPECT_EQ(outcome.TransportCode, CURLE_OK);
            EXPECT_EQ(outcome.HttpStatus, 200);
            const std::vector<std::string> received = row.server->Requests();
            const std::string last = received.empty() ? std::string() : received.back();
            EXPECT_EQ(last.rfind("GET /a%20b HTTP/1.1\r\n", 0), 0u) << last;
        }
    }
}

// Each hop's verb and body as libcurl gives them when it follows: 301, 302 and 303 turn a POST
// into a GET without a body, 307 and 308 keep both; HEAD stays HEAD.
TEST_F(RedirectTest, EveryHopKeepsTheVerbRules)
{
    struct Row
    {
        const char* name;
        int method;
        std::vector<std::string> statuses; // of the hops, in order
        Place hops;                        // where each hop goes
        std::vector<std::string> received; // verb and body of each request
    };
    const Row cases[] = {
        {"post_302", HttpMethodPost, {"302"}, Place::First, {"POST a=1", "GET "}},
        {"post_301", HttpMethodPost, {"301"}, Place::First, {"POST a=1", "GET "}},
        {"post_303", HttpMethodPost, {"303"}, Place::First, {"POST a=1", "GET "}},
        {"post_307_307",
         HttpMethodPost,
         {"307", "307"},
         Place::First,
         {"POST a=1", "POST a=1", "POST a=1"}},
        {"post_307_302",
         HttpMethodPost,
         {"307", "302"},
         Place::First,
         {"POST a=1", "POST a=1", "GET "}},
        {"post_308_to_another_host",
         HttpMethodPost,
         {"308"},
         Place::SecondHost,
         {"POST a=1", "POST a=1"}},
        {"head_303_302", HttpMethodHead, {"303", "302"}, Place::First, {"HEAD ", "HEAD ", "HEAD "}},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        const RedirectChain chain{row.name, Place::First,
                                  std::vector<Place>(row.statuses.size(), row.hops)};
        const std::map<const RawHttpServer*, std::size_t> before = RequestCounts();
        HttpRequestParams params;
        params.Url = ChainUrl(chain, row.statuses);
        params.Method = row.method;
        params.Body = "a=1";
        HttpRequest(params);
        std::vector<std::string> received;
        for (const std::string& request : ChainRequests(chain, before)) {
            received.push_back(request.substr(0, request.find(' ')) + " " +
                               RawHttpServer::BodyOf(request));
        }
        EXPECT_EQ(received, row.received);
    }
}

// Twenty redirects are followed; the twenty-first is not, and the request ends without a body.
TEST_F(RedirectTest, TwentyRedirectsAreFollowedAndNoMore)
{
    RequestOutcome outcome;
    HttpRequestParams params;
    params.Url = "https://wx.test/count/20";
    params.Outcome = &outcome;
    EXPECT_EQ(Text(HttpRequest(params)), "counted");
    EXPECT_EQ(outcome.TransportCode, CURLE_OK);
    EXPECT_EQ(Received().size(), 21u);

    params.Url = "https://wx.test/count/21";
    EXPECT_TRUE(HttpRequest(params).empty());
    EXPECT_EQ(outcome.TransportCode, CURLE_TOO_MANY_REDIRECTS);
    EXPECT_EQ(outcome.HttpStatus, 302);
    EXPECT_EQ(Received().size(), 42u);
}

TEST(UrlOrigin, Table)
{
    struct Row
    {
        const char* name;
        const char* a;
        const char* b;
        bool same;
    };
    const Row cases[] = {
        {"same", "https://wx.test/a?x=1", "https://wx.test/b", true},
        {"host_in_capitals", "https://WX.test/a", "https://wx.test/b", true},
        {"default_port_written", "https://wx.test:443/a", "https://wx.test/b", true},
        {"another_host", "https://wx.test/a", "https://sub.wx.test/a", false},
        {"another_port", "http://127.0.0.1:8080/", "http://127.0.0.1:8081/", false},
        {"another_scheme_same_port", "http://wx.test:8443/", "https://wx.test:8443/", false},
        {"another_scheme_default_ports", "http://wx.test/", "https://wx.test/", false},
        {"another_address", "http://127.0.0.1:8080/", "http://127.0.0.2:8080/", false},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<UrlOrigin> a = OriginOf(std::string(row.a));
        const std::optional<UrlOrigin> b = OriginOf(std::string(row.b));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a == *b, row.same);
    }
    EXPECT_EQ(OriginOf(RequestUrl{"https", "WX.test", 0, "/x"}),
              OriginOf(std::string("https://wx.test")));
    EXPECT_EQ(OriginOf(RequestUrl{"http", "wx.test", 80, "/x"}),
              OriginOf(std::string("http://wx.test/y")));
    EXPECT_NE(OriginOf(RequestUrl{"http", "wx.test", 8080, "/"}),
              OriginOf(std::string("http://wx.test/")));
}

TEST(NextHop, Table)
{
    struct Row
    {
        const char* name;
        std::string redirectUrl;
        const char* original;
        RedirectHop hop;
    };
    const Row cases[] = {
        {"space_in_the_path",
         "http://h.test/a b",
         "http://h.test/",
         {"http://h.test/a%20b", true, "Host: h.test"}},
        {"space_in_the_query",
         "http://h.test/a?q=c d",
         "http://h.test/",
         {"http://h.test/a?q=c+d", true, "Host: h.test"}},
        {"user_info_to_another_origin_left_out",
         "http://u:p@other.test:8080/x",
         "http://h.test/",
         {"http://other.test:8080/x", false, "Host: other.test:8080"}},
        {"user_info_to_the_same_origin_kept",
         "https://u:p@h.test/x",
         "https://h.test/",
         {"https://u:p@h.test/x", true, "Host: h.test"}},
        {"default_port_written_left_out_of_the_host_line",
         "https://H.test:443/x",
         "http://h.test/",
         {"https://H.test:443/x", false, "Host: H.test"}},
        {"unreadable_left_as_it_is",
         "http://u:p@h.test/\x01",
         "http://h.test/",
         {"http://u:p@h.test/\x01", false, ""}},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        const RedirectHop hop = NextHop(row.redirectUrl, OriginOf(std::string(row.original)));
        EXPECT_EQ(hop.Url, row.hop.Url);
        EXPECT_EQ(hop.SameOrigin, row.hop.SameOrigin);
        EXPECT_EQ(hop.HostLine, row.hop.HostLine);
    }
}

TEST(HeaderLinesForAnotherOrigin, Table)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> carried;
    };
    const Row cases[] = {
        {"secrets_left_out",
         {"Accept: */*", "Cookie: a=1", "Authorization: Basic x", "X-A: 1"},
         {"Accept: */*", "X-A: 1"}},
        {"any_letter_case_and_spaces",
         {"cookie: a=1", "AUTHORIZATION: x", "Cookie : a=1", "authorization\t: x"},
         {}},
        {"names_that_only_start_alike",
         {"Cookie2: a=1", "X-Authorization: x", "Set-Cookie: a=1"},
         {"Cookie2: a=1", "X-Authorization: x", "Set-Cookie: a=1"}},
        {"referer_cut_to_its_origin",
         {"Referer: https://wx.test/cgi-bin/x?sid=1&skey=2#f"},
         {"Referer: https://wx.test/"}},
        {"referer_keeps_a_port_that_is_no_default",
         {"referer: HTTP://WX.test:8080?sid=1"},
         {"Referer: http://wx.test:8080/"}},
        {"referer_drops_a_default_port",
         {"Referer: https://wx.test:443/x"},
         {"Referer: https://wx.test/"}},
        {"referer_without_scheme_is_http",
         {"Referer: wx.test/x?sid=1"},
         {"Referer: http://wx.test/"}},
        {"referer_without_host_left_out",
         {"Referer: https://u:p@wx.test/x", "Referer: /x?sid=1"},
         {}},
        {"host_gives_way_to_the_hops_own",
         {"Host: wx.test", "X-A: 1", "Host: 127.0.0.1:8080"},
         {"Host: other.test", "X-A: 1"}},
        {"host_in_any_letter_case_and_spaces",
         {"host: wx.test", "HOST:wx.test", "Host :wx.test", "hOsT\t: wx.test", "Host:"},
         {"Host: other.test"}},
        {"names_that_only_contain_host",
         {"X-Forwarded-Host: wx.test", "Hostname: wx.test", "X-Host: a"},
         {"X-Forwarded-Host: wx.test", "Hostname: wx.test", "X-Host: a"}},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HeaderLinesForAnotherOrigin(row.lines, "Host: other.test"), row.carried);
    }
}

} // namespace
} // namespace chenglan
