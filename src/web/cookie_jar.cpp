/*
 * Merges, reads and clears cookies held as "name=value; ..." text, and bridges that text to the
 * system cookie store. MergeCookies builds the jar that the other functions return.
 * GetBrowserCookies reads the store through it, and ClearBrowserCookies expires every name it
 * finds there. GetCookie and GetCookieValue pick one cookie by name, ignoring letter case.
 */
#include "web/cookie_jar.h"

#include "platform/inet/cookie_store.h"
#include "text/text_helpers.h"
#include "web/url_parts.h"

#include <string_view>
#include <unordered_set>
#include <vector>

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
    // Views into the two texts; they are joined into a new text before the jar is written.
    std::vector<std::string_view> list = SplitTextViews(newCookies, ";");
    // The names in the list as it grows, found in one step each: every request merges its
    // jar, and a long jar would otherwise cost a comparison per pair of cookies.
    std::unordered_set<GbkText> names;
    for (std::string_view item : list) {
        names.insert(CookieName(item));
    }
    for (std::string_view item : SplitTextViews(jar, ";")) {
        // insert reports whether the name was new, so an old item survives only when no new or
        // earlier old item has its name; duplicates within newCookies are all kept.
        if (names.insert(CookieName(item)).second) {
            list.push_back(item);
        }
    }
    constexpr std::string_view kSeparator = "; ";
    GbkText merged;
    // The views point into jar and newCookies, so neither may change until merged is built.
    merged.reserve(jar.size() + newCookies.size() + list.size() * kSeparator.size());
    for (std::string_view item : list) {
        // The check runs after the item has won its name, so a new "x=deleted" also removes the
        // old value of x.
        if (!item.ends_with("=deleted")) {
            merged += item;
            merged += kSeparator;
        }
    }
    if (!merged.empty()) {
        merged.resize(merged.size() - kSeparator.size());
    }
    jar = RemoveDuplicateItems(merged, kSeparator);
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
    // The HTTP-only reading goes in as the new list, so its items come first and win any name both
    // readings share; plain receives the merged jar.
    MergeCookies(plain, withHttpOnly);
    if (!name.empty()) {
        return GetCookie(plain, name);
    }
    return plain;
}

void ClearBrowserCookies(const GbkText& host)
{
    const GbkText hostData(kExpiredCookieData);
    // Each name is expired twice, once without a domain and once with the host's domain, so
    // cookies set either way are reached.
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
    // The name is returned as the caller spelled it, not as stored.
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
