#include "web/url_parts.h"

#include <gtest/gtest.h>

namespace chenglan {
namespace {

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
        {"query_after_host_stays", "https://a.b?x=1", false, false, {}, "a.b?x=1"},
        {"http_further_on", "a.b/r?u=http://c.d/e", false, false, {}, "c.d"},
        {"plain_http", "http://wx.qq.com/cgi-bin/x", false, false, {}, "wx.qq.com"},
        {"dots_0_strip", "https://w.a.b.c/x", true, false, 0, "c"},
        {"dots_1_strip", "https://w.a.b.c/x", true, false, 1, "b.c"},
        {"dots_1_no_strip", "https://w.a.b.c/x", false, false, 1, "a.b.c"},
        {"dots_3_strip_whole", "https://w.a.b.c/x", true, false, 3, "w.a.b.c"},
        {"dots_2_no_strip_whole", "https://w.a.b.c/x", false, false, 2, "w.a.b.c"},
        {"dots_port_cut", "http://w.a.b.c:81/x", true, false, 1, "b.c"},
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
    const Row cases[] = {
        {"explicit_port", "HTTPS://A.B.C:8443/x?y=1", 8443, "/x?y=1"},
        {"https_default", "https://a.b", 443, "/"},
        {"http_default", "http://a.b", 80, "/"},
        {"no_scheme", "a.b.c/x", 80, "/x"},
        {"empty", "", 80, "/"},
        {"capital_scheme", "HTTPS://wx.test/P?Q", 443, "/P?Q"},
        {"colon_without_digits", "http://a.b:/x", 0, "/x"},
        {"host_inside_scheme", "http://p/x", 80, "//p/x"},
        {"query_without_slash", "https://a.b?x=1", 443, "/"},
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
