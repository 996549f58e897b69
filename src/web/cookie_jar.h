#pragma once

#include "text/gbk_text.h"

#include <string_view>

namespace chenglan {

// The CookieJar text: name=value items joined by "; ", newest values first, no spaces inside
// an item, no "=deleted" item, no two equal items. And the system cookie store's read and clear.

// Merges the cookie list newCookies into jar: new items first, then the old items whose names
// the list lacks. Both arguments are written back without their spaces; returns the jar.
GbkText MergeCookies(GbkText& jar, GbkText& newCookies);

// The text before the item's first "=" (the whole item without one), trimmed.
GbkText CookieName(std::string_view item);

// Whether one of items has the name, byte for byte.
bool CookieListHasName(const TextArray& items, std::string_view name);

// What the system cookie store holds for the host (as a jar, HTTP-only cookies first), or,
// with a name, that cookie as name=value; read whole whatever its size.
GbkText GetBrowserCookies(const GbkText& host, const GbkText& name = GbkText());

// Expires every cookie that the system store holds for the host, on the host and on its domain.
void ClearBrowserCookies(const GbkText& host);

// The cookie of that name (letter case ignored) in cookies, as name=value or, with valueOnly,
// its value; empty when absent. cookies is written back trimmed and ending in ";".
GbkText GetCookie(GbkText& cookies, std::string_view name, bool valueOnly = false);

// The value of the cookie of that name (letter case ignored) in cookies; empty when absent.
GbkText GetCookieValue(std::string_view cookies, std::string_view name);

} // namespace chenglan
