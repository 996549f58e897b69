#pragma once

#include <curl/curl.h>
#include <memory>

namespace chenglan {

// Owners of libcurl's handles, each freed by the call libcurl names for it.

template <auto Free> struct CurlFree
{
    template <typename Handle> void operator()(Handle* handle) const { Free(handle); }
};

using CurlEasy = std::unique_ptr<CURL, CurlFree<curl_easy_cleanup>>;
using CurlMulti = std::unique_ptr<CURLM, CurlFree<curl_multi_cleanup>>;
using CurlList = std::unique_ptr<curl_slist, CurlFree<curl_slist_free_all>>;
using CurlUrl = std::unique_ptr<CURLU, CurlFree<curl_url_cleanup>>;
// A text libcurl allocated and hands over, such as a URL part.
using CurlText = std::unique_ptr<char, CurlFree<curl_free>>;

} // namespace chenglan
