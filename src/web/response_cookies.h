#pragma once

#include "text/gbk_text.h"

#include <string_view>

namespace chenglan {

// Pieces that both request operations share: the default header lines, and the reading of
// Set-Cookie values out of a response header text.

// headers completed with the default lines that it lacks (Accept, Referer with url as
// WireTarget gives it, Accept-Language, with withUserAgent the User-Agent, then Content-Type); each
// test is a case-sensitive search for the name and colon anywhere in the text built so far.
GbkText CompleteRequestHeaders(GbkText headers, std::string_view url, bool withUserAgent);

// Every letter-case form of "Set-Cookie" written "Set-Cookie".
GbkText NormaliseSetCookie(std::string_view headers);

// The name=value pairs of the Set-Cookie lines of a (normalised) header text, joined by "; ".
GbkText HarvestSetCookies(std::string_view headers);

} // namespace chenglan
