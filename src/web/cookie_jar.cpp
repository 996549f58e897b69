#include "web/cookie_jar.h"

#include "platform/inet/cookie_store.h"
#include "text/text_helpers.h"
#include "web/url_parts.h"

namespace chenglan {
namespace {

constexpr std::string_view kStoreScheme = "http://";
constexpr std::string_view kExpiredCookieData =
    "deleted; expires=Fri, 1-Jan-1999 1:1:1 GMT; path=/;";

} // namespace

GbkText MergeCookies(GbkText& jar, GbkText& newCookies)
{
    jar = RemoveAllSpaces(jar);
    newCookies = RemoveAllSpaces(newCookies);
    const TextArray old = SplitText(jar, ";");
    TextArray list = SplitText(newCookies, ";");
    for (const GbkText& item : old) {
        if (!CookieListHasName(list, CookieName(item))) {
            list.push_back(item);
        }
    }
    GbkText merged;
    for (const GbkText& item : list) {
        if (TextRight(item, 8) != "=deleted") {
            merged += item + "; ";
        }
    }
    merged = TextLeft(merged, TextLength(merged) - 2);
    jar = RemoveDuplicateItems(merged, "; ");
    return jar;
}

GbkText CookieName(std::string_view item)
{
    int equals = FindInText(item, "=");
    if (equals == -1) {
        return TrimSpaces(item);
    }
    return TrimSpaces(TextLeft(item, equals - 1));
}

bool CookieListHasName(const TextArray& items, std::string_view name)
{
    for (const GbkText& item : items) {
        if (CookieName(item) == name) {
            return true;
        }
    }
    return false;
}

GbkText GetBrowserCookies(const GbkText& host, const GbkText& name)
{
    const GbkText url = GbkText(kStoreScheme) + host;
    GbkText plain = InternetGetCookie(url, false).value_or(GbkText());
    GbkText withHttpOnly = InternetGetCookie(url, true).value_or(GbkText());
    MergeCookies(plain, withHttpOnly);
    if (!name.empty()) {
        return GetCookie(plain, name);
    }
    return plain;
}

void ClearBrowserCookies(const GbkText& host)
{
    const GbkText hostData(kExpiredCookieData);
    const GbkText domainData = hostData + " domain=" + UrlGetHost(host, true);
    const GbkText url = GbkText(kStoreScheme) + host;
    for (const GbkText& piece : SplitText(GetBrowserCookies(host), ";")) {
        const GbkText name = CookieName(piece);
        InternetSetCookie(url, name, hostData);
        InternetSetCookie(url, name, domainData);
    }
}

GbkText GetCookie(GbkText& cookies, std::string_view name, bool valueOnly)
{
    cookies = TrimSpaces(cookies);
    if (TextRight(cookies, 1) != ";") {
        cookies += ";";
    }
    GbkText value = GetCookieValue(cookies, name);
    if (valueOnly || value.empty()) {
        return value;
    }
    return GbkText(name) + "=" + value;
}

GbkText GetCookieValue(std::string_view cookies, std::string_view name)
{
    const GbkText wanted = ToLowerCase(name);
    for (const GbkText& piece : SplitText(cookies, ";")) {
        const GbkText item = TrimSpaces(piece);
        if (ToLowerCase(TextBeforeDelimiter(item, "=")) == wanted) {
            return TextAfterLastDelimiter(item, "=");
        }
    }
    return GbkText();
}

} // namespace chenglan
