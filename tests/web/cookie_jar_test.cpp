/*
 * Table tests for the text-level cookie and header helpers: merging a stored jar with newly
 * received cookies, finding cookie names and values, reading header values, collecting Set-Cookie
 * lines from a response head and adding default request headers. Several helpers change their
 * arguments, so rows check both the returned text and each argument afterwards. The expected text
 * fixes case sensitivity, which characters count as spaces and where separators go.
 */
#include "web/cookie_jar.h"
#include "web/http_request.h"
#include "web/response_cookies.h"

#include <gtest/gtest.h>

namespace chenglan {
namespace {

TEST(MergeCookies, Table)
{
    struct Row
    {
        const char* name;
        GbkText jar;
        GbkText fresh;
        GbkText merged;
        GbkText freshAfter;
    };
    // MergeCookies rewrites both arguments. The jar becomes the returned merge, joined by "; ",
    // with new items first and old ones after in their old order. The fresh list is rejoined by
    // ";" with spaces removed. A new value replaces an old one of the same name. An item in the
    // =deleted forms shown removes its name and is not kept itself. Among old items sharing a name
    // only the first stays, and identical items appear once. Only the space character is stripped,
    // so a tab stays.
    const Row cases[] = {
        {"both_empty", "", "", "", ""},
        {"new_value_replaces_and_goes_first", "a=1; b=2", "b=3", "b=3; a=1", "b=3"},
        {"deleted_value_removes", "a=1; b=2", "a=deleted", "b=2", "a=deleted"},
        {"second_old_of_a_name_dropped", "a=1; a=2", "", "a=1", ""},
        {"two_new_of_a_name_kept", "", "a=1; a=2", "a=1; a=2", "a=1;a=2"},
        {"equal_items_once", "", "a=1; a=1", "a=1", "a=1;a=1"},
        {"ascii_spaces_removed", "x = 1", "", "x=1", ""},
        {"full_width_space_removed", "x\xA1\xA1= 1", "", "x=1", ""},
        {"empty_item_survives_once", "", "a=1;;b=2", "a=1; ; b=2", "a=1;;b=2"},
        {"new_written_back_without_spaces", "", "a=1; b=2", "a=1; b=2", "a=1;b=2"},
        {"deleted_forms_dropped", "", "x=deleted;y=a=deleted;=deleted", "",
         "x=deleted;y=a=deleted;=deleted"},
        {"lookalikes_kept", "", "x=Deleted;y=undeleted", "x=Deleted; y=undeleted",
         "x=Deleted;y=undeleted"},
        {"old_order_kept_after_new", "c=3; a=1; b=2", "a=9", "a=9; c=3; b=2", "a=9"},
        {"tab_is_no_space", "a=\t1", "", "a=\t1", ""},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        GbkText jar = row.jar;
        GbkText fresh = row.fresh;
        GbkText result = MergeCookies(jar, fresh);
        EXPECT_EQ(jar, row.merged);
        EXPECT_EQ(result, row.merged);
        EXPECT_EQ(fresh, row.freshAfter);
    }
}

TEST(CookieName, Table)
{
    // A name is the trimmed text before the first '=', so "a=b=c" gives "a". CookieListHasName
    // compares names case-sensitively.
    EXPECT_EQ(CookieName("a"), "a");
    EXPECT_EQ(CookieName(" a =1"), "a");
    EXPECT_EQ(CookieName("=1"), "");
    EXPECT_EQ(CookieName("a=b=c"), "a");
    EXPECT_TRUE(CookieListHasName({"x=1", "a=2"}, "a"));
    EXPECT_FALSE(CookieListHasName({"x=1", "A=2"}, "a"));
    EXPECT_FALSE(CookieListHasName({}, ""));
}

TEST(GetCookie, Table)
{
    struct Row
    {
        const char* name;
        GbkText cookies;
        const char* wanted;
        bool valueOnly;
        GbkText result;
        GbkText cookiesAfter;
    };
    // GetCookie matches names in any letter case. It also trims the cookie text and makes it end
    // in ';', so empty text becomes ";". With valueOnly it returns what follows the item's last
    // '=', so "t=x=y" gives "y".
    const Row cases[] = {
        {"other_case_found", "a=1; B=2", "b", false, "b=2", "a=1; B=2;"},
        {"value_only", "a=1; B=2", "b", true, "2", "a=1; B=2;"},
        {"absent", "a=1; B=2", "c", false, "", "a=1; B=2;"},
        {"trimmed_and_kept_semicolon", "  a=1; ", "a", false, "a=1", "a=1;"},
        {"value_after_last_equals", "t=x=y", "t", true, "y", "t=x=y;"},
        {"empty_text", "", "a", false, "", ";"},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        GbkText cookies = row.cookies;
        EXPECT_EQ(GetCookie(cookies, row.wanted, row.valueOnly), row.result);
        EXPECT_EQ(cookies, row.cookiesAfter);
    }
    // The key is not trimmed after the cut, nor the name.
    EXPECT_EQ(GetCookieValue("a=1; b = 2", "b "), " 2");
    EXPECT_EQ(GetCookieValue("a=1; b = 2", "b"), "");
}

TEST(HeaderValueAfterColon, Table)
{
    // Returns what follows the first colon with spaces trimmed, but keeps tabs, CR and LF; with no
    // colon the result is empty.
    EXPECT_EQ(HeaderValueAfterColon("Name:  a:b "), "a:b");
    EXPECT_EQ(HeaderValueAfterColon("abc"), "");
    EXPECT_EQ(HeaderValueAfterColon("User-Agent:"), "");
    EXPECT_EQ(HeaderValueAfterColon("X: a\tb\r\n"), "a\tb\r\n");
}

TEST(HarvestSetCookies, Table)
{
    struct Row
    {
        const char* name;
        GbkText headers;
        GbkText cookies;
    };
    // Each Set-Cookie line gives its text up to the first ';', joined with "; ". Lower-case header
    // names go through NormaliseSetCookie first, and a line with the name inside another header is
    // taken whole.
    const Row cases[] = {
        {"attributes_cut", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n\r\n",
         "a=1; b=2"},
        {"none", "HTTP/1.1 200 OK\r\nX: y\r\n\r\n", ""},
        {"small_letters_after_normalising",
         NormaliseSetCookie("set-cookie: a=1; path=/\r\nSET-COOKIE: c=3"), "a=1; c=3"},
        {"name_elsewhere_in_line", "X-Set-Cookie-Note: q\r\n", "X-Set-Cookie-Note: q"},
        {"five_thousand_spaces", GbkText(5000, ' '), ""},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HarvestSetCookies(row.headers), row.cookies);
    }
}

TEST(CompleteRequestHeaders, Table)
{
    const std::string u = "https://wx.test/p";
    struct Row
    {
        const char* name;
        GbkText headers;
        bool userAgent;
        GbkText completed;
    };
    // Missing Accept, Referer (the given URL), Accept-Language and Content-Type lines are added in
    // that order, with a default User-Agent before Content-Type when asked. Presence is a
    // case-sensitive search of the text, so "accept:" gets a second Accept while "X-Accept:"
    // counts as one. Added lines come after a CRLF even when the input already ends in one,
    // leaving a blank line. When nothing is missing the input is returned unchanged, final CRLF
    // included.
    const Row cases[] = {
        {"empty", "", false,
         "Accept: */*\r\nReferer: " + u +
             "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded"},
        {"empty_with_agent", "", true,
         "Accept: */*\r\nReferer: " + u +
             "\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows "
             "NT 6.1)"
             "\r\nContent-Type: application/x-www-form-urlencoded"},
        {"small_letter_accept_gets_another", "accept: text/html", false,
         "accept: text/html\r\nAccept: */*\r\nReferer: " + u +
             "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded"},
        {"accept_inside_other_name", "X-Accept: 1", false,
         "X-Accept: 1\r\nReferer: " + u +
             "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded"},
        {"small_letter_agent_gets_default", "user-agent: X", true,
         "user-agent: X\r\nAccept: */*\r\nReferer: " + u +
             "\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows "
             "NT 6.1)"
             "\r\nContent-Type: application/x-www-form-urlencoded"},
        {"all_present_keeps_final_crlf",
         "Accept: a\r\nReferer: r\r\nAccept-Language: l\r\nContent-Type: c\r\n", false,
         "Accept: a\r\nReferer: r\r\nAccept-Language: l\r\nContent-Type: c\r\n"},
        {"final_crlf_then_appended", "Accept: a\r\n", false,
         "Accept: a\r\n\r\nReferer: " + u +
             "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded"},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CompleteRequestHeaders(row.headers, u, row.userAgent), row.completed);
    }
}

} // namespace
} // namespace chenglan
