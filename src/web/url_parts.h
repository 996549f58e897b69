#pragma once

#include "text/gbk_text.h"

#include <optional>
#include <string_view>

namespace chenglan {

// A URL taken apart by byte positions, without a URL library. Nothing fails: any text gives
// some host, port and path. Pure; safe on any thread.

// The host in lower case, without its port unless keepPort; it ends at the first "/", "?" or "#".
// stripSubdomains keeps the last two labels. A given dotCount (0 included) switches to cutting by
// counting dots from the right.
GbkText UrlGetHost(std::string_view url, bool stripSubdomains = false, bool keepPort = false,
                   std::optional<int> dotCount = std::nullopt);

// The explicit port, else 443 for https and 80 otherwise.
int UrlGetPort(std::string_view url);

// From the first "/" after the host to the end, query included; "/" when there is none. A query
// or fragment right after the host gets a "/" before it: "http://h?x=1" gives "/?x=1".
GbkText UrlGetPath(std::string_view url);

} // namespace chenglan
