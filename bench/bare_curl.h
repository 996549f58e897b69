#pragma once

#include "platform/inet/curl_handles.h"

#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>

namespace chenglan::bench {

// The body collector and the handle of the floors' bare libcurl loops.

// CURLOPT_WRITEFUNCTION that appends the body to the std::string given as CURLOPT_WRITEDATA.
inline std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// A libcurl handle pointed at the simulator as the robot is (its CA file and connection
// overrides from the environment), writing each answer's body through Collect.
class BareCurl
{
public:
    BareCurl() : m_handle(curl_easy_init())
    {
        std::stringstream overrides(std::getenv("CHENGLAN_CONNECT_TO"));
        for (std::string item; std::getline(overrides, item, ',');) {
            m_connectTo.reset(curl_slist_append(m_connectTo.release(), item.c_str()));
        }
        curl_easy_setopt(get(), CURLOPT_CAINFO, std::getenv("CHENGLAN_CA_FILE"));
        curl_easy_setopt(get(), CURLOPT_CONNECT_TO, m_connectTo.get());
        curl_easy_setopt(get(), CURLOPT_WRITEFUNCTION, Collect);
    }

    CURL* get() const { return m_handle.get(); }

private:
    CurlEasy m_handle;
    CurlList m_connectTo;
};

} // namespace chenglan::bench
