#pragma once

#include "platform/inet/request_outcome.h"
#include "text/gbk_text.h"

namespace chenglan {

// The runtime's HTTP read: the whole body of a GET of url, whatever the HTTP status; empty
// when nothing could be read or when stop was set. One session for the whole run with the
// agent "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)", the system's proxy settings and
// the system cookie store; HTTP/1.0 with "Accept: */*", nothing cached. outcome, when given,
// tells how the request ended.
Bytes HttpGetBytes(const GbkText& url, const StopFlag* stop = nullptr,
                   RequestOutcome* outcome = nullptr);

} // namespace chenglan
