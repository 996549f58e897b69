#pragma once

#include "platform/inet/curl_handles.h"

namespace chenglan {

// The libcurl handles one thread makes its requests with, kept from one request to the next:
// making a fresh easy and multi handle per request costs more than a request on a kept-alive
// connection. Requests that use the system cookie store and requests that must never touch it
// get separate easy handles, so the cookie engine of one is never left on for the other.
class TransferHandles
{
public:
    // Borrows the calling thread's handles for one transfer; the easy handle is reset to
    // libcurl's defaults when the lease ends, so no option of one request reaches the next.
    class Lease
    {
    public:
        Lease(CurlEasy& easy, CURLM* multi) : m_easy(easy), m_multi(multi) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        CURL* Easy() const { return m_easy.get(); }
        CURLM* Multi() const { return m_multi; }
        explicit operator bool() const { return m_easy && m_multi; }
        // The easy handle is closed when the lease ends, and the thread's next request gets a
        // fresh one: for what a reset leaves behind, such as the host of a caller's Host line,
        // under which libcurl's cookie engine would go on filing every later answer's cookies.
        void CloseAfterUse() { m_close = true; }

    private:
        CurlEasy& m_easy; // the thread's, kept for its next request
        CURLM* m_multi;
        bool m_close = false;
    };

    static Lease ForThisThread(bool useCookieStore);

private:
    CurlEasy m_withCookieStore;
    CurlEasy m_withoutCookieStore;
    CurlMulti m_multi;
};

} // namespace chenglan
