/*
 * Table tests for the URL-part helpers. UrlGetHost takes a URL, strip, keepPort and an optional
 * dot count and gives a host, while UrlGetPort and UrlGetPath give the port and the request path.
 * Each row's name reaches any failure through SCOPED_TRACE. The rows show that the host ends at a
 * port, slash, query or fragment and is lowered, while the path keeps its case.
 */
#include "web/url_parts.h"

#include <gtest/gtest.h>

namespace chenglan {
namespace {

// One UrlGetHost row. strip and keepPort are passed as they stand, and an empty dotCount lets
// UrlGetHost choose how many labels to keep.
struct HostCase
{
    const char* name;
    const char* url;
    bool strip;
    bool keepPort;
    std::optional<int> dotCount;
    const char* host;
};

TEST(UrlGetHost, Table)
{
    const HostCase cases[] = {
        {"capitals_lowered", "HTTPS://A.B.C:8443/x?y=1", false, false, {}, "a.b.c"},
        {"capitals_keep_port", "HTTPS://A.B.C:8443/x?y=1", false, true, {}, "a.b.c:8443"},
        {"capitals_strip", "HTTPS://A.B.C:8443/x?y=1", true, false, {}, "b.c"},
        {"strip_keeps_port_on_last_label", "https://a.b.c:8443/", true, true, {}, "b.c:8443"},
        {"no_scheme", "a.b.c/x", false, false, {}, "a.b.c"},
        {"empty", "", false, false, {}, ""},
        {"strip_one_label", "http://localhost/x", true, false, {}, "localhost"},
        {"strip_trailing_dot_lost", "http://a.b.c./", true, false, {}, "b.c"},
        {"strip_two_labels_trailing_dot", "http://b.c./", true, false, {}, "b.c"},
        {"query_after_host_ends_it", "https://a.b?x=1", false, false, {}, "a.b"},
        {"query_after_port_ends_it", "http://a.b:8080?x=1", false, true, {}, "a.b:8080"},
        {"fragment_after_host_ends_it", "http://a.b#x", false, false, {}, "a.b"},
        {"strip_before_query", "http://w.a.b?x=1.y", true, false, {}, "a.b"},
        {"http_further_on", "a.b/r?u=http://c.d/e", false, false, {}, "c.d"},
        {"plain_http", "http://wx.qq.com/cgi-bin/x", false, false, {}, "wx.qq.com"},
        {"dots_0_strip", "https://w.a.b.c/x", true, false, 0, "c"},
        {"dots_1_strip", "https://w.a.b.c/x", true, false, 1, "b.c"},
        {"dots_1_no_strip", "https://w.a.b.c/x", false, false, 1, "a.b.c"},
        {"dots_3_strip_whole", "https://w.a.b.c/x", true, false, 3, "w.a.b.c"},
        {"dots_2_no_strip_whole", "https://w.a.b.c/x", false, false, 2, "w.a.b.c"},
        {"dots_port_cut", "http://w.a.b.c:81/x", true, false, 1, "b.c"},
        {"dots_query_cut", "https://w.a.b.c?x=1.y", true, false, 1, "b.c"},
        {"dots_fragment_cut", "https://w.a.b.c#x.y", false, false, 1, "a.b.c"},
        // Counting stops once the dots run out; a huge count neither spins nor changes the host.
        {"dots_huge_strip", "https://w.a.b.c/x", true, false, 2147483647, "w.a.b.c"},
        {"dots_huge_no_strip", "https://w.a.b.c/x", false, false, 2147483647, "w.a.b.c"},
    };
    for (const HostCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UrlGetHost(row.url, row.strip, row.keepPort, row.dotCount), row.host);
    }
}

TEST(UrlGetPortAndPath, Table)
{
    struct Row
    {
        const char* name;
        const char* url;
        int port;
        const char* path;
    };
    // A colon with no digits gives port 0 rather than the scheme's default. No scheme, or an empty
    // URL, gives port 80 and path "/". A query or fragment right after the host gets a leading
    // "/".
    const Row cases[] = {
        {"explicit_port", "HTTPS://A.B.C:8443/x?y=1", 8443, "/x?y=1"},
        {"https_default", "https://a.b", 443, "/"},
        {"http_default", "http://a.b", 80, "/"},
        {"no_scheme", "a.b.c/x", 80, "/x"},
        {"empty", "", 80, "/"},
        {"capital_scheme", "HTTPS://wx.test/P?Q", 443, "/P?Q"},
        {"colon_without_digits", "http://a.b:/x", 0, "/x"},
        {"host_inside_scheme", "http://p/x", 80, "//p/x"},
        {"query_after_host", "https://a.b?x=1", 443, "/?x=1"},
        {"query_after_port", "http://a.b:8080?x=1", 8080, "/?x=1"},
        {"fragment_after_host", "http://a.b#x", 80, "/#x"},
        {"slash_inside_query_after_host", "http://a.b?x=1/y", 80, "/?x=1/y"},
        {"fragment_kept", "http://a.b/c#d", 80, "/c#d"},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UrlGetPort(row.url), row.port);
        EXPECT_EQ(UrlGetPath(row.url), row.path);
    }
}

} // namespace
} // namespace chenglan
