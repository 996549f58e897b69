#include "platform/inet/transfer_handles.h"

namespace chenglan {

TransferHandles::Lease::~Lease()
{
    if (m_close) {
        m_easy.reset();
    } else if (m_easy) {
        // The reset keeps the cookie engine and its list of files to read; this drops both.
        curl_easy_setopt(m_easy.get(), CURLOPT_COOKIEFILE, nullptr);
        curl_easy_reset(m_easy.get());
    }
}

TransferHandles::Lease TransferHandles::ForThisThread(bool useCookieStore)
{
    // Destroyed when the thread ends, before the process-wide share goes.
    thread_local TransferHandles handles;
    auto& easy = useCookieStore ? handles.m_withCookieStore : handles.m_withoutCookieStore;
    if (!easy) {
        easy.reset(curl_easy_init());
    }
    if (!handles.m_multi) {
        handles.m_multi.reset(curl_multi_init());
    }
    return Lease(easy, handles.m_multi.get());
}

} // namespace chenglan
