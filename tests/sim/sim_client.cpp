/*
 * A test client that talks HTTPS to the simulated service over loopback and picks the simulated
 * host only through the Host header. It keeps the session's cookies and keys between calls. Post
 * and the login page store Set-Cookie values in m_cookies, and HeadersFor sends them back when
 * asked; Get and GetResult store none. LogIn must run before the target and body builders, because
 * they read keys, which LogIn copies from the service once the login page has been fetched.
 */
#include "sim_client.h"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace chenglan::sim::testing {

std::string Now13()
{
    // Milliseconds since the Unix epoch, written in decimal.
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
}

std::string SyncKeyTextOf(const std::string& json_answer)
{
    auto answer = nlohmann::json::parse(json_answer);
    std::string text;
    for (const auto& pair : answer["SyncKey"]["List"]) {
        // Keys and values go in as JSON text, so numeric pairs {Key:1,Val:654} and {Key:2,Val:655}
        // give "1_654|2_655"; with no pairs the text stays empty.
        text += (text.empty() ? "" : "|") + pair["Key"].dump() + "_" + pair["Val"].dump();
    }
    return text;
}

SimClient::SimClient(const SimulatedService& service)
    : m_service(service), m_client("127.0.0.1", service.HttpsPort())
{
    // Every host name resolves to the one loopback port, so the server certificate is checked
    // against the service's own CA file.
    m_client.set_ca_cert_path(service.CaFile().c_str());
    m_client.enable_server_certificate_verification(true);
    m_client.set_read_timeout(30, 0);
}

httplib::Headers SimClient::HeadersFor(const std::string& host, bool send_cookies) const
{
    httplib::Headers headers{{"Host", host},
                             {"Accept", "*/*"},
                             {"Accept-Language", "zh-cn"},
                             {"User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"}};
    // Cookies go out only when the caller asks and at least one is held, so no empty Cookie header
    // is sent.
    if (send_cookies && !m_cookies.empty()) {
        headers.emplace("Cookie", CookieHeader());
    }
    return headers;
}

std::string SimClient::CookieHeader() const
{
    std::string text;
    // The map iterates in name order, so {b:2, a:1} gives "a=1; b=2".
    for (const auto& [name, value] : m_cookies) {
        text += (text.empty() ? "" : "; ") + name + "=" + value;
    }
    return text;
}

void SimClient::TakeCookies(const httplib::Response& response)
{
    for (std::size_t i = 0; i < response.get_header_value_count("Set-Cookie"); ++i) {
        std::string line = response.get_header_value("Set-Cookie", i);
        // Attributes after the first ';' are dropped, and a later cookie with the same name
        // overwrites the earlier one.
        std::string pair = line.substr(0, line.find(';'));
        std::size_t equals = pair.find('=');
        m_cookies[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
}

httplib::Result SimClient::GetResult(const std::string& host, const std::string& target)
{
    // Never sends cookies and keeps the whole result, so a test can inspect the status and
    // headers.
    return m_client.Get(target.c_str(), HeadersFor(host, false));
}

std::optional<std::string> SimClient::Get(const std::string& host, const std::string& target,
                                          bool send_cookies)
{
    // Unlike Post, the answer's Set-Cookie headers are not taken.
    auto result = m_client.Get(target.c_str(), HeadersFor(host, send_cookies));
    if (!result) {
        return std::nullopt;
    }
    return result->body;
}

std::optional<std::string> SimClient::Post(const std::string& host, const std::string& target,
                                           const std::string& body, bool send_cookies)
{
    auto result = m_client.Post(target.c_str(), HeadersFor(host, send_cookies), body,
                                "application/x-www-form-urlencoded");
    if (!result) {
        return std::nullopt;
    }
    TakeCookies(*result);
    return result->body;
}

void SimClient::LogIn()
{
    const ServiceHosts& hosts = m_service.Hosts();
    auto js = Get(hosts.login, "/jslogin?appid=wx782c26e4c19acffb&redirect_uri=https://" +
                                   hosts.web + "/cgi-bin/mmwebwx-bin/webwxnewloginpage" +
                                   "&fun=new&lang=zh_CN&_=" + Now13());
    // ASSERT_* returns from this void method on failure, which leaves keys as they were.
    ASSERT_TRUE(js);
    // 8 is the length of `uuid = "`, so start lands on the first character of the uuid.
    std::size_t start = js->find("uuid = \"") + 8;
    m_uuid = js->substr(start, js->find('"', start) - start);
    std::string redirect;
    // The polling stops at the first answer that carries a redirect_uri, with at most 10 tries.
    for (int poll = 0; poll < 10 && redirect.empty(); ++poll) {
        auto answer = Get(hosts.login, "/cgi-bin/mmwebwx-bin/login?loginicon=true&uuid=" + m_uuid +
                                           "&tip=0&r=120752632&_=" + Now13());
        ASSERT_TRUE(answer);
        std::size_t at = answer->find("redirect_uri=\"");
        if (at != std::string::npos) {
            // 14 is the length of `redirect_uri="`.
            redirect = answer->substr(at + 14, answer->find('"', at + 14) - at - 14);
        }
    }
    ASSERT_FALSE(redirect.empty());
    std::string target = redirect.substr(redirect.find('/', 8)) + "&fun=new&version=v2&lang=zh_CN";
    auto page = m_client.Get(target.c_str(), HeadersFor(hosts.web, false));
    ASSERT_TRUE(page);
    TakeCookies(*page);
    // The keys are read from the service only after the login page, which is what creates the live
    // session.
    keys = m_service.CurrentSession();
    ASSERT_TRUE(keys.live);
}

std::string SimClient::BaseRequest() const
{
    // Only the inner object; callers wrap it in "BaseRequest" themselves.
    return R"({"Uin":")" + keys.uin + R"(","Sid":")" + keys.sid + R"(","Skey":")" + keys.skey +
           R"(","DeviceID":"e123456789012345"})";
}

std::string SimClient::InitTarget() const
{
    return "/cgi-bin/mmwebwx-bin/webwxinit?r=12345678&lang=zh_CN&pass_ticket=" + keys.pass_ticket;
}

std::string SimClient::SyncCheckTarget(const std::string& sync_key_text) const
{
    // The synckey text goes in unescaped. The two Now13 calls can give different values.
    return "/cgi-bin/mmwebwx-bin/synccheck?r=" + Now13() + "&skey=" + keys.skey +
           "&sid=" + keys.sid + "&uin=" + keys.uin +
           "&deviceid=e123456789012345&synckey=" + sync_key_text + "&_=" + Now13();
}

std::string SimClient::SyncTarget() const
{
    return "/cgi-bin/mmwebwx-bin/webwxsync?sid=" + keys.sid + "&skey=" + keys.skey +
           "&lang=zh_CN&pass_ticket=" + keys.pass_ticket;
}

std::string SimClient::SendTarget() const
{
    return "/cgi-bin/mmwebwx-bin/webwxsendmsg?lang=zh_CN&pass_ticket=" + keys.pass_ticket;
}

} // namespace chenglan::sim::testing
