#include "web/request_jar.h"

#include "web/cookie_jar.h"

#include <mutex>

namespace chenglan {
namespace {

// Holds a shared jar's lock while a request reads or merges it; no lock when none is given.
std::unique_lock<std::mutex> LockJar(std::mutex* lock)
{
    return lock ? std::unique_lock<std::mutex>(*lock) : std::unique_lock<std::mutex>();
}

} // namespace

GbkText JarToSend(const HttpRequestParams& params)
{
    if (!params.Cookies) {
        return GbkText();
    }
    auto lock = LockJar(params.CookiesLock);
    return *params.Cookies;
}

void MergeReturnedCookies(const HttpRequestParams& params, GbkText* jar, GbkText returnedCookies)
{
    auto lock = LockJar(params.CookiesLock);
    if (jar) {
        MergeCookies(*jar, returnedCookies);
    }
    if (params.ReturnedCookies) {
        *params.ReturnedCookies = std::move(returnedCookies);
    }
}

} // namespace chenglan
