#pragma once

#include <atomic>
#include <string>
#include <utility>

namespace chenglan {

// Set by the owner of a request (logout, program end) to abort it at once; the request then
// returns its empty result.
using StopFlag = std::atomic<bool>;

// How a request ended, for callers that must tell "no answer at all" from "an answer".
// The transport result and the HTTP status are kept apart: a 500 is an answer, a refused
// connection, a time-out, a certificate failure or a stop is none.
struct RequestOutcome
{
    int TransportCode = 0;        // libcurl's CURLcode; 0 when the transfer completed
    std::string TransportMessage; // libcurl's words for TransportCode; empty when it is 0
    int HttpStatus = 0;           // status of the last response received; 0 when none was
    bool Stopped = false;         // aborted through the stop flag
    // The request stopped before it left: set by the layer that refused to send it (a URL
    // that names no host that could be asked, a stop before the start), never read out of a
    // transport code, which cannot tell a refusal from a failure on the way.
    bool NotSent = false;

    // An answer of any status came, whole or not.
    bool Answered() const { return HttpStatus > 0 && !Stopped; }
    // An answer of any status came to its end: a connection that closed before the end of the
    // answer, or a time-out in the middle of it, leaves none.
    bool WholeAnswerCame() const { return Answered() && TransportCode == 0; }

    // libcurl's CURLE_URL_MALFORMAT: the code the layers give a request whose URL they refuse.
    static constexpr int kUrlRefused = 3;

    // An outcome for a request that never went out, with the words and transport code that
    // tell why.
    static RequestOutcome Refused(std::string message, int transportCode = kUrlRefused)
    {
        RequestOutcome outcome;
        outcome.TransportCode = transportCode;
        outcome.TransportMessage = std::move(message);
        outcome.NotSent = true;
        return outcome;
    }
};

} // namespace chenglan
