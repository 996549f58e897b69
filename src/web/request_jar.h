#pragma once

#include "web/http_request.h"

namespace chenglan {

// A request's round trip through the caller's jar, the same for both request operations: the
// jar is read as it stands when the request starts, and the answer's cookies are merged into it
// when the answer is in, each under the jar's lock when one is given (CookiesLock), so that no
// merge overwrites another's.

// The caller's jar as it stands now; empty without one.
GbkText JarToSend(const HttpRequestParams& params);

// Merges the answer's cookies into jar (the caller's, a stand-in of the request's own, or none)
// and hands them back in ReturnedCookies as the merge left them.
void MergeReturnedCookies(const HttpRequestParams& params, GbkText* jar, GbkText returnedCookies);

} // namespace chenglan
