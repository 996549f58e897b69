/*
 * Runs the platform cookie store and internet session code with the WebServerTest fixture, whose
 * test hosts set cookies that these cases then read, clear and send back. Items are compared as
 * sorted lists wherever the store's order is not what is being tested. The expiry and proxy cases
 * use no server: one writes cookies under several machine zones, the other checks how proxy text
 * is read for each scheme.
 */
#include "platform/inet/cookie_store.h"
#include "platform/inet/http_get_bytes.h"
#include "platform/inet/wininet.h"
#include "tests/support/scoped_time_zone.h"
#include "tests/web/web_server_fixture.h"
#include "text/text_helpers.h"
#include "web/cookie_jar.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace chenglan {
namespace {

using CookieStoreTest = WebServerTest;

// Splitting on "; " and sorting lets two jars be compared regardless of the order the store
// returns.
std::vector<std::string> SortedItems(const GbkText& jar)
{
    TextArray items = SplitText(jar, "; ");
    std::sort(items.begin(), items.end());
    return items;
}

TEST_F(CookieStoreTest, StoreReadGivesHttpOnlyCookiesOnlyWhenAsked)
{
    HttpGetBytes("https://wx.test/http-only");
    // Without the HTTP-only flag only p=4 comes back, and with it h=3 is added. An unknown host,
    // or a URL with no host, gives nullopt rather than empty text.
    EXPECT_EQ(InternetGetCookie("http://wx.test", false).value_or(""), "p=4");
    std::vector<std::string> all =
        SortedItems(InternetGetCookie("http://wx.test", true).value_or(""));
    EXPECT_EQ(all, (std::vector<std::string>{"h=3", "p=4"}));
    EXPECT_EQ(InternetGetCookie("http://other.test", true), std::nullopt);
    EXPECT_EQ(InternetGetCookie("http://", true), std::nullopt);
}

TEST_F(CookieStoreTest, GetBrowserCookiesPutsHttpOnlyItemsFirst)
{
    HttpGetBytes("https://wx.test/http-only");
    // The name filter ignores letter case and the result uses the name as asked, so "P" gives
    // "P=4".
    EXPECT_EQ(GetBrowserCookies("wx.test"), "h=3; p=4");
    EXPECT_EQ(GetBrowserCookies("wx.test", "P"), "P=4");
    EXPECT_EQ(GetBrowserCookies("wx.test", "zz"), "");
    EXPECT_EQ(GetBrowserCookies("nothing.test"), "");
}

TEST_F(CookieStoreTest, ClearExpiresHostAndDomainCookies)
{
    HttpGetBytes("https://sub.wx.test/domain-cookie");
    EXPECT_EQ(SortedItems(GetBrowserCookies("sub.wx.test")),
              (std::vector<std::string>{"d=5", "o=6"}));

    // Clearing removes both items, and the next request to the host sends no Cookie line.
    ClearBrowserCookies("sub.wx.test");
    EXPECT_EQ(GetBrowserCookies("sub.wx.test"), "");
    HttpGetBytes("https://sub.wx.test/plain");
    EXPECT_EQ(LastHead().find("Cookie:"), std::string::npos);
}

TEST_F(CookieStoreTest, ClearOfAnEmptyStoreChangesNothing)
{
    ClearBrowserCookies("wx.test");
    EXPECT_EQ(GetBrowserCookies("wx.test"), "");
}

TEST_F(CookieStoreTest, AnswerOverThreeThousandBytesIsReadAndClearedWhole)
{
    // Forty cookies adding up to more than 3000 bytes check that reading and clearing handle text
    // of that length.
    HttpGetBytes("https://wx.test/many-cookies");
    GbkText stored = GetBrowserCookies("wx.test");
    EXPECT_GT(stored.size(), 3000u);
    EXPECT_EQ(SplitText(stored, "; ").size(), 40u);

    ClearBrowserCookies("wx.test");
    EXPECT_EQ(GetBrowserCookies("wx.test"), "");
}

TEST_F(CookieStoreTest, WrittenCookiesAreSentAndExpiredOnesAreNot)
{
    // A domain for another host, an empty name and a tab in the value are refused. An unreadable
    // expiry is accepted and the cookie kept, while the 1999 expiry is stored but never sent.
    EXPECT_TRUE(InternetSetCookie("http://wx.test", "s", "1; path=/"));
    EXPECT_TRUE(
        InternetSetCookie("http://wx.test", "e", "2; expires=Fri, 1-Jan-1999 1:1:1 GMT; path=/;"));
    EXPECT_FALSE(InternetSetCookie("http://wx.test", "f", "3; domain=other.test"));
    EXPECT_FALSE(InternetSetCookie("http://wx.test", "", "3"));
    EXPECT_FALSE(InternetSetCookie("http://wx.test", "g", "3\tx"));
    EXPECT_TRUE(InternetSetCookie("http://wx.test", "u", "5; expires=not a date; path=/"));
    EXPECT_EQ(SortedItems(GetBrowserCookies("wx.test")), (std::vector<std::string>{"s=1", "u=5"}));
    HttpGetBytes("https://wx.test/plain");
    std::string head = LastHead();
    EXPECT_NE(head.find("\r\nCookie: "), std::string::npos);
    EXPECT_NE(head.find("s=1"), std::string::npos);
    EXPECT_EQ(head.find("e=2"), std::string::npos);
}

// An expiry is a moment in GMT: an hour ahead is kept and an hour past is gone, in every zone.
TEST(CookieExpiry, IsReadInGmtWhateverTheMachinesZone)
{
    // Writes an instant a whole number of hours from now in GMT, in the cookie expires layout;
    // gmtime_r keeps the machine zone out of the text.
    const auto gmtInHours = [](int hours) {
        const std::time_t when = std::time(nullptr) + hours * 3600;
        std::tm parts{};
        gmtime_r(&when, &parts);
        char text[64];
        std::strftime(text, sizeof text, "%a, %d-%b-%Y %H:%M:%S GMT", &parts);
        return std::string(text);
    };
    for (const char* zone : {"<-12>12", "<-05>5", "UTC0", "<+08>-8", "<+14>-14"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone timeZone(zone);
        // Each zone starts from an empty store, so cookies from the previous zone cannot change
        // the result.
        ForgetAllCookies();
        EXPECT_TRUE(InternetSetCookie("http://wx.test", "ahead",
                                      "1; expires=" + gmtInHours(1) + "; path=/"));
        EXPECT_TRUE(InternetSetCookie("http://wx.test", "past",
                                      "2; expires=" + gmtInHours(-1) + "; path=/"));
        EXPECT_EQ(GetBrowserCookies("wx.test"), "ahead=1");
    }
    ForgetAllCookies();
}

TEST(InternetSessionProxy, TheProxyTextAsThePlatformReadsIt)
{
    struct Row
    {
        const char* name;
        const char* proxy;
        const char* forHttp;
        const char* forHttps;
    };
    // A bare host:port applies to every scheme, and scheme=host applies to that scheme only.
    // Entries are separated by spaces or ';', and a bare entry next to named ones serves only the
    // schemes that are not named.
    const Row cases[] = {
        {"every_scheme", "h:1", "h:1", "h:1"},
        {"http_only", "http=h:1", "h:1", ""},
        {"both_named", "http=h:1 https=s:2", "h:1", "s:2"},
        {"named_and_default", "https=s:2;h:1", "h:1", "s:2"},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        auto session = InternetSession::Open("A", INTERNET_OPEN_TYPE_PROXY, row.proxy, "");
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->ProxyFor("http"), row.forHttp);
        EXPECT_EQ(session->ProxyFor("https"), row.forHttps);
    }
    // A direct session reports empty proxy text and a preconfigured one reports nullopt; a proxy
    // session with no proxy text fails to open.
    EXPECT_EQ(InternetSession::Open("A", INTERNET_OPEN_TYPE_DIRECT, "", "")->ProxyFor("http"), "");
    EXPECT_EQ(InternetSession::Open("A", INTERNET_OPEN_TYPE_PRECONFIG, "", "")->ProxyFor("http"),
              std::nullopt);
    EXPECT_EQ(InternetSession::Open("A", INTERNET_OPEN_TYPE_PROXY, "", ""), nullptr);
}

TEST_F(CookieStoreTest, ACallersHostLineDoesNotOutliveItsRequest)
{
    // The thread's next request gives no Host line: its cookies are filed under its own host,
    // not under the host of the line that the request before it gave.
    HttpRequestParams withHost;
    withHost.Url = "https://wx.test/plain";
    GbkText hostLine = "Host: elsewhere.test";
    withHost.Headers = &hostLine;
    HttpRequest(withHost);
    HttpGetBytes("https://wx.test/cookies");
    EXPECT_EQ(InternetGetCookie("https://wx.test/", true).value_or(""), "a=1; b=2");
    EXPECT_EQ(InternetGetCookie("https://elsewhere.test/", true), std::nullopt);
}

} // namespace
} // namespace chenglan
