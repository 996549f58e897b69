#pragma once

#include <optional>
#include <string>

namespace chenglan {

// The system cookie store: the process-wide cookies that requests without their own jar read
// and feed (see CurlShare). Its rules: a cookie is returned for a URL when it is not expired,
// its domain matches the host (exactly, or as a parent domain for domain cookies) and its path
// is a prefix of the URL's path. Secure cookies are returned for http URLs too, since the
// answer goes to our own code and never over the wire. The answer is never cut short.

// The cookies for url as "name=value" items joined by "; "; nullopt when there are none.
// includeHttpOnly false leaves out cookies marked HttpOnly (InternetGetCookieA);
// true includes them (InternetGetCookieExA with INTERNET_COOKIE_HTTPONLY).
std::optional<std::string> InternetGetCookie(const std::string& url, bool includeHttpOnly);

// The cookies that a request to url which reads the store sends: HTTP-only ones included,
// secure ones only over https; nullopt when there are none.
std::optional<std::string> CookiesSentWith(const std::string& url);

// Stores cookie data ("value; attribute; ...") under name for url (InternetSetCookieA).
// Understood attributes: expires, domain, path, secure, httponly. An expiry in the past
// removes the cookie. False when url has no host, name is empty or the domain does not
// cover the host.
bool InternetSetCookie(const std::string& url, const std::string& name, const std::string& data);

// The store forgets every cookie it holds, of every host.
void ForgetAllCookies();

} // namespace chenglan
