/*
 * Reads and writes the cookie store that CurlShare::System shares, through a short-lived easy
 * handle attached to that share. A lookup fetches every cookie as libcurl's tab-separated lines,
 * splits each line, and keeps those whose expiry, HttpOnly and secure flags, domain and path fit
 * the URL. Setting a cookie turns a "value; attribute" text into one such line and hands it to
 * CURLOPT_COOKIELIST. Forgetting passes "ALL". The domain and path matching is done by PlaceOf,
 * DomainCovers and PathCovers.
 */
#include "platform/inet/cookie_store.h"

#include "platform/inet/curl_handles.h"
#include "platform/inet/curl_share.h"
#include "text/text_helpers.h"

#include <ctime>
#include <curl/curl.h>
#include <memory>
#include <vector>

namespace chenglan {
namespace {

struct UrlPlace
{
    std::string Host;
    std::string Path;
};

std::optional<UrlPlace> PlaceOf(const std::string& url)
{
    std::size_t scheme = url.find("://");
    std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    std::size_t end = url.find_first_of("/?#", start);
    std::string authority =
        url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string host = ToLowerCase(authority.substr(0, authority.find(':')));
    if (host.empty()) {
        return std::nullopt;
    }
    std::string path = end == std::string::npos || url[end] != '/' ? "/" : url.substr(end);
    path = path.substr(0, path.find_first_of("?#"));
    return UrlPlace{host, path};
}

bool DomainCovers(const std::string& domain, bool tailMatch, const std::string& host)
{
    if (host == domain) {
        return true;
    }
    return tailMatch && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

bool PathCovers(const std::string& cookiePath, const std::string& path)
{
    if (cookiePath.empty() || cookiePath == "/" || path == cookiePath) {
        return true;
    }
    // "/docs" covers "/docs/a" but not "/docsx"; "/docs/" covers "/docs/a". The size check in
    // starts_with keeps the index in range.
    return path.starts_with(cookiePath) &&
           (cookiePath.back() == '/' || path[cookiePath.size()] == '/');
}

// An easy handle attached to the process-wide store.
CurlEasy StoreHandle()
{
    CurlEasy easy(curl_easy_init());
    if (easy) {
        curl_easy_setopt(easy.get(), CURLOPT_SHARE, CurlShare::System().Handle());
    }
    return easy;
}

std::vector<std::string> SplitAt(const std::string& text, char delimiter)
{
    // Empty pieces are kept: "a;;b" gives "a", "", "b", and "" gives one empty piece. So the
    // result is never empty and front() is always valid.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(delimiter, start);
        pieces.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return pieces;
        }
        start = at + 1;
    }
}

} // namespace

namespace {

std::optional<std::string> StoredCookiesFor(const std::string& url, bool includeHttpOnly,
                                            bool secureOnlyOverTls)
{
    std::optional<UrlPlace> place = PlaceOf(url);
    auto easy = StoreHandle();
    if (!place || !easy) {
        return std::nullopt;
    }
    // Only the URL's scheme decides whether a request counts as TLS.
    const bool tls = url.size() >= 6 && ToLowerCase(url.substr(0, 6)) == "https:";
    curl_slist* raw = nullptr;
    if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &raw) != CURLE_OK) {
        return std::nullopt;
    }
    // The list libcurl hands back is the caller's to free, which CurlList does.
    CurlList list(raw);
    const std::time_t now = std::time(nullptr);
    std::string answer;
    // Lines in libcurl's Netscape form: domain, tail match, path, secure, expiry, name, value.
    for (curl_slist* item = list.get(); item; item = item->next) {
        std::vector<std::string> fields = SplitAt(item->data, '\t');
        if (fields.size() < 7) {
            continue;
        }
        std::string domain = fields[0];
        // HttpOnly cookies carry this prefix on their domain field. It is removed before matching,
        // as is the leading dot of domain cookies.
        bool httpOnly = domain.starts_with("#HttpOnly_");
        if (httpOnly) {
            domain.erase(0, 10);
        }
        if (domain.starts_with(".")) {
            domain.erase(0, 1);
        }
        // An expiry of 0 marks a session cookie, which is never treated as expired. An unreadable
        // field also reads as 0.
        long long expires = std::strtoll(fields[4].c_str(), nullptr, 10);
        if ((httpOnly && !includeHttpOnly) || (expires != 0 && expires <= now) ||
            (secureOnlyOverTls && !tls && fields[3] == "TRUE") ||
            !DomainCovers(ToLowerCase(domain), fields[1] == "TRUE", place->Host) ||
            !PathCovers(fields[2], place->Path)) {
            continue;
        }
        answer += (answer.empty() ? "" : "; ") + fields[5] + "=" + fields[6];
    }
    if (answer.empty()) {
        return std::nullopt;
    }
    return answer;
}

} // namespace

std::optional<std::string> InternetGetCookie(const std::string& url, bool includeHttpOnly)
{
    return StoredCookiesFor(url, includeHttpOnly, false);
}

std::optional<std::string> CookiesSentWith(const std::string& url)
{
    return StoredCookiesFor(url, true, true);
}

bool InternetSetCookie(const std::string& url, const std::string& name, const std::string& data)
{
    std::optional<UrlPlace> place = PlaceOf(url);
    if (!place || TrimBlanks(name).empty()) {
        return false;
    }
    // Tabs and line breaks would break the store's line form.
    if ((name + data).find_first_of("\t\r\n") != std::string::npos) {
        return false;
    }
    std::vector<std::string> parts = SplitAt(data, ';');
    // The first piece is the value; every later piece is an attribute.
    const std::string value(TrimBlanks(parts.front()));
    std::string domain = place->Host;
    bool tailMatch = false;
    std::string path = "/";
    long long expires = 0;
    bool secure = false;
    bool httpOnly = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view attribute = TrimBlanks(parts[i]);
        const std::size_t equals = attribute.find('=');
        const std::string key = ToLowerCase(TrimBlanks(attribute.substr(0, equals)));
        const std::string argument(equals == std::string_view::npos
                                       ? std::string_view()
                                       : TrimBlanks(attribute.substr(equals + 1)));
        if (key == "expires") {
            // An expiry that cannot be read is ignored; one at or before 1970 has passed.
            time_t when = curl_getdate(argument.c_str(), nullptr);
            if (when != -1) {
                // curl_getdate gives -1 for text it cannot read. Times at or before the epoch
                // become 1 rather than 0, so the cookie counts as expired instead of turning into
                // a session cookie.
                expires = when <= 0 ? 1 : static_cast<long long>(when);
            }
        } else if (key == "domain" && !argument.empty()) {
            std::string wanted = ToLowerCase(argument);
            if (wanted.starts_with(".")) {
                wanted.erase(0, 1);
            }
            // A domain attribute that does not cover the request's host refuses the whole cookie.
            // An accepted one makes a domain cookie, stored with a leading dot and tail match.
            if (!DomainCovers(wanted, true, place->Host)) {
                return false;
            }
            domain = wanted;
            tailMatch = true;
        } else if (key == "path" && argument.starts_with("/")) {
            path = argument;
        } else if (key == "secure") {
            secure = true;
        } else if (key == "httponly") {
            httpOnly = true;
        }
    }
    std::string line = (httpOnly ? "#HttpOnly_" : "") + std::string(tailMatch ? "." : "") + domain +
                       "\t" + (tailMatch ? "TRUE" : "FALSE") + "\t" + path + "\t" +
                       (secure ? "TRUE" : "FALSE") + "\t" + std::to_string(expires) + "\t" +
                       std::string(TrimBlanks(name)) + "\t" + value;
    auto easy = StoreHandle();
    // The cookie is stored in the shared store, not in the handle, so it outlives the handle.
    return easy && curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
}

void ForgetAllCookies()
{
    if (auto easy = StoreHandle()) {
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
    }
}

} // namespace chenglan
