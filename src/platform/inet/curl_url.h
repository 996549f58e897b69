#pragma once

#include "platform/inet/curl_handles.h"
#include "platform/inet/request_url.h"

namespace chenglan {

// libcurl's URL handle with the scheme, host, port, path and query each set on its own (the
// port always explicit, the path and query as WireTarget gives them, no fragment); null when
// libcurl takes one of them for no part of a URL. The handle serves the connection, the Host line
// and the resolving of a relative redirect; the request line itself goes out as WireTarget gives
// it.
CurlUrl MakeCurlUrl(const RequestUrl& url);

} // namespace chenglan
