#pragma once

#include <atomic>
#include <string>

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

    // libcurl's CURLE_URL_MALFORMAT, which the layers also give for a URL that names no host
    // that could be asked: the request never went out.
    static constexpr int kNotSent = 3;

    bool Answered() const { return HttpStatus > 0 && !Stopped; }
    bool NotSent() const { return TransportCode == kNotSent; }
};

} // namespace chenglan
