#pragma once

#include "sim/simulated_service.h"

#include <httplib.h>
#include <map>
#include <optional>
#include <string>

namespace chenglan::sim::testing {

// A small client that speaks to the simulated service as the robot would: by host name over
// HTTPS with the service's CA, and with the session's cookies once logged in.
class SimClient
{
public:
    explicit SimClient(const SimulatedService& service);

    // The body, or nullopt when no answer arrived.
    std::optional<std::string> Get(const std::string& host, const std::string& target,
                                   bool send_cookies = false);
    std::optional<std::string> Post(const std::string& host, const std::string& target,
                                    const std::string& body, bool send_cookies = true);
    // The whole answer of a GET, headers included.
    httplib::Result GetResult(const std::string& host, const std::string& target);

    // jslogin, the polls and the login page; afterwards Keys() and the cookies hold the session.
    void LogIn();
    std::string Uuid() const { return m_uuid; }
    std::string CookieHeader() const;
    std::map<std::string, std::string>& Cookies() { return m_cookies; }

    // Bodies as the robot builds them, from the session's keys.
    std::string BaseRequest() const;
    std::string InitTarget() const;
    std::string SyncCheckTarget(const std::string& sync_key_text) const;
    std::string SyncTarget() const;
    std::string SendTarget() const;

    SessionKeys keys;

private:
    httplib::Headers HeadersFor(const std::string& host, bool send_cookies) const;
    void TakeCookies(const httplib::Response& response);

    const SimulatedService& m_service;
    httplib::SSLClient m_client;
    std::map<std::string, std::string> m_cookies;
    std::string m_uuid;
};

std::string Now13();
std::string SyncKeyTextOf(const std::string& json_answer);

} // namespace chenglan::sim::testing
