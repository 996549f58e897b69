/*
 * Prepares outgoing header text and pulls cookies out of incoming header text.
 * CompleteRequestHeaders adds default lines the caller left out. NormaliseSetCookie and
 * HarvestSetCookies turn a raw response header block into a "name=value; ..." list for
 * MergeCookies.
 */
#include "web/response_cookies.h"

#include "platform/inet/request_url.h"
#include "text/text_helpers.h"

namespace chenglan {
namespace {

void AppendWhenAbsent(GbkText& headers, std::string_view name, std::string_view line)
{
    // A name found anywhere in the text, not only at a line start, counts as present.
    if (FindInText(headers, name) == -1) {
        headers += "\r\n";
        headers += line;
    }
}

} // namespace

GbkText CompleteRequestHeaders(GbkText headers, std::string_view url, bool withUserAgent)
{
    if (headers.empty()) {
        headers = "Accept: */*";
    } else {
        AppendWhenAbsent(headers, "Accept:", "Accept: */*");
    }
    // The URL goes out as its request line does: no byte of it ends the line or starts another.
    AppendWhenAbsent(headers, "Referer:", "Referer: " + WireTarget(url));
    AppendWhenAbsent(headers, "Accept-Language:", "Accept-Language: zh-cn");
    if (withUserAgent) {
        AppendWhenAbsent(headers, "User-Agent:",
                         "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    }
    AppendWhenAbsent(headers, "Content-Type:", "Content-Type: application/x-www-form-urlencoded");
    return headers;
}

GbkText NormaliseSetCookie(std::string_view headers)
{
    // Rewrites each match that ReplaceInText finds, with its last argument deciding how it
    // matches, to the exact spelling HarvestSetCookies searches for.
    return ReplaceInText(headers, "Set-Cookie", "Set-Cookie", false);
}

GbkText HarvestSetCookies(std::string_view headers)
{
    GbkText cookies;
    for (const GbkText& piece : SplitText(headers, "\r\n")) {
        if (FindInText(piece, "Set-Cookie") == -1) {
            continue;
        }
        if (FindInText(piece, ";") != -1) {
            // Keeps only the name=value before the first attribute: "Set-Cookie: a=1; path=/"
            // gives "a=1".
            cookies += TrimSpaces(TextBetween(piece, "Set-Cookie:", ";"));
        } else {
            cookies += TrimSpaces(ReplaceInText(piece, "Set-Cookie:", "", false));
        }
        cookies += "; ";
    }
    // Drops the "; " left after the last cookie.
    return TextLeft(cookies, TextLength(cookies) - 2);
}

} // namespace chenglan
