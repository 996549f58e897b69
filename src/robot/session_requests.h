#pragma once

#include "platform/inet/request_outcome.h"
#include "text/gbk_text.h"

namespace chenglan {

class WorkerContext;

// The session's requests that carry its cookie jar. The jar is read as it stands when the
// request starts, sent, and the answer's cookies are merged into the jar as it stands when the
// answer is in, under the session's lock, so no merge overwrites another's. A request of a
// stopped worker, or one that the service did not answer whole itself, merges nothing.

// HttpRequest (GET, or POST with the body) with the session's jar.
Bytes RequestWithSessionJar(const WorkerContext& worker, const GbkText& url, int method,
                            const GbkText& body = {}, RequestOutcome* outcome = nullptr);

// The long poll's request: HttpRequestViaWinHttp GET with the session's jar and the request
// object's own time-outs.
Bytes SyncCheckWithSessionJar(const WorkerContext& worker, const GbkText& url,
                              RequestOutcome* outcome = nullptr);

} // namespace chenglan
