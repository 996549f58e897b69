/*
 * Drives the simulated service through the robot's own web layer, HttpRequest and HttpGetBytes,
 * with ScopedNetworkSettings pointing the robot's network settings at the service for the life of
 * each test. The first test walks through login, the QR image, two polls, the login page, init,
 * synccheck and logout. It then checks that the service recorded no problems and recognised every
 * request. The second test injects a cut body and checks what the web layer reports back for it.
 */
#include "platform/inet/http_get_bytes.h"
#include "sim/simulated_service.h"
#include "tests/support/scoped_network_settings.h"
#include "web/http_request.h"

#include <chrono>
#include <gtest/gtest.h>

namespace chenglan::sim {
namespace {

// Returns an empty string when either marker is missing, so an empty match cannot be told apart
// from a missing one; for example, Between("a=1;b", "a=", ";") gives "1".
std::string Between(const std::string& text, const std::string& left, const std::string& right)
{
    std::size_t start = text.find(left);
    if (start == std::string::npos) {
        return {};
    }
    start += left.size();
    std::size_t end = text.find(right, start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

std::string Stamp()
{
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
}

// The login and the first session requests made the way the robot makes them, through its
// HttpRequest and HttpGetBytes: the simulator finds nothing wrong, and the keys and cookies
// it hands out travel back as it expects.
TEST(SimWithWebLayer, LoginAndSessionRequestsPassTheChecks)
{
    SimulatedService service;
    ScopedNetworkSettings settings;
    settings.Set(service.RobotSettings());
    const ServiceHosts& hosts = service.Hosts();

    HttpRequestParams js;
    js.Url = "https://" + hosts.login + "/jslogin?appid=wx782c26e4c19acffb&redirect_uri=https://" +
             "/cgi-bin/mmwebwx-bin/webwxnewloginpage&fun=new&lang=zh_CN&_=" + Stamp();
    // The uuid handed out must be the one the service holds as current.
    std::string uuid = Between(TextFromBytes(HttpRequest(js)), "uuid = \"", "\";");
    ASSERT_EQ(uuid, service.CurrentUuid());
    // The check covers only the length of the QR image and its first byte.
    Bytes picture = HttpGetBytes("https://" + hosts.qr + "/qrcode/" + uuid);
    ASSERT_GT(picture.size(), 2u);
    EXPECT_EQ(picture[0], 0xFF);

    auto poll = [&] {
        return TextFromBytes(HttpGetBytes("https://" + hosts.login +
                                          "/cgi-bin/mmwebwx-bin/login?loginicon=true&uuid=" + uuid +
                                          "&tip=0&r=120752632&_=" + Stamp()));
    };
    // The simulator's polling order is fixed: the first poll answers 201 and the second answers
    // 200 with the redirect, so an extra poll earlier in the test would shift these expectations.
    EXPECT_EQ(Between(poll(), "window.code=", ";"), "201");
    std::string confirmed = poll();
    ASSERT_EQ(Between(confirmed, "window.code=", ";"), "200");
    std::string redirect = Between(confirmed, "redirect_uri=\"", "\"");

    GbkText cookies;
    HttpRequestParams page;
    page.Url = redirect + "&fun=new&version=v2&lang=zh_CN";
    // Collects the cookies set by the login page; the same text is passed as Cookies to init,
    // synccheck and logout.
    page.ReturnedCookies = &cookies;
    std::string xml = TextFromBytes(HttpRequest(page));
    const SessionKeys keys = service.CurrentSession();
    ASSERT_TRUE(keys.live);
    EXPECT_EQ(Between(xml, "<wxsid>", "</wxsid>"), keys.sid);
    EXPECT_NE(cookies.find("wxsid=" + keys.sid), std::string::npos) << cookies;

    // Wrapped in "BaseRequest", as the init body expects.
    std::string base = R"({"BaseRequest":{"Uin":")" + keys.uin + R"(","Sid":")" + keys.sid +
                       R"(","Skey":")" + keys.skey + R"(","DeviceID":"e123456789012345"}})";
    HttpRequestParams init;
    init.Url = "https://" + hosts.web + "/cgi-bin/mmwebwx-bin/webwxinit?r=12345678&lang=zh_CN" +
               "&pass_ticket=" + keys.pass_ticket;
    init.Method = HttpMethodPost;
    init.Body = base;
    init.Cookies = &cookies;
    std::string answer = TextFromBytes(HttpRequest(init));
    EXPECT_NE(answer.find(R"("BaseResponse":{"Ret":0)"), std::string::npos) << answer;
    // The text runs up to the first ']', so the list comes without its closing bracket, and a
    // count other than 4 leaves it empty.
    std::string list = Between(answer, R"("SyncKey":{"Count":4,"List":)", "]");
    ASSERT_FALSE(list.empty());

    // synccheck with the "|" of the synckey put in unescaped.
    std::string sync_key;
    // Each pass reads the Key up to ',' and the Val up to '}' from the current "Key": position;
    // then 6, the length of "Key": with its quotes, steps past it.
    // [{"Key":1,"Val":5},{"Key":2,"Val":7}] gives "1_5|2_7".
    for (std::size_t at = 0; (at = list.find("\"Key\":", at)) != std::string::npos;) {
        std::string key = Between(list.substr(at), "\"Key\":", ",");
        std::string value = Between(list.substr(at), "\"Val\":", "}");
        sync_key += (sync_key.empty() ? "" : "|") + key + "_" + value;
        at += 6;
    }
    HttpRequestParams check;
    check.Url = "https://" + hosts.push + "/cgi-bin/mmwebwx-bin/synccheck?r=" + Stamp() +
                "&skey=" + keys.skey + "&sid=" + keys.sid + "&uin=" + keys.uin +
                "&deviceid=e123456789012345&synckey=" + sync_key + "&_=" + Stamp();
    check.Cookies = &cookies;
    // The answer expected when there is nothing new.
    EXPECT_EQ(TextFromBytes(HttpRequest(check)), R"(window.synccheck={retcode:"0",selector:"0"})");

    HttpRequestParams logout;
    logout.Url = "https://" + hosts.web + "/cgi-bin/mmwebwx-bin/webwxlogout?redirect=1&type=0" +
                 "&skey=" + keys.skey;
    logout.Method = HttpMethodPost;
    logout.Body = "sid=" + keys.sid + "&uin=" + keys.uin;
    logout.Cookies = &cookies;
    // After logout, a plain http start page request; the service must then report no live session
    // and exactly one start page request.
    HttpRequest(logout);
    HttpRequestParams start;
    start.Url = "http://" + hosts.web + "/?&lang=zh_CN";
    HttpRequest(start);
    EXPECT_FALSE(service.CurrentSession().live);
    EXPECT_EQ(service.RequestCount(Endpoint::StartPage), 1u);

    std::string problems;
    // Gathered into one string, so a failure prints every problem at once.
    for (const Problem& problem : service.Problems()) {
        problems += std::string(EndpointName(problem.endpoint)) + ": " + problem.text + "\n";
    }
    EXPECT_EQ(problems, "");
    for (const RecordedRequest& request : service.Requests()) {
        // Each request must have been matched to a known endpoint.
        EXPECT_NE(request.endpoint, Endpoint::Unknown) << request.target;
    }
}

// A cut answer as the robot's web layer sees it: the status and the headers come, half of the
// body, and then the connection ends. Also on a connection kept from the request before, where
// libcurl would send the request again by itself had nothing at all come back.
TEST(SimWithWebLayer, ACutAnswerBringsItsHeadersAndHalfItsBody)
{
    SimulatedService service;
    ScopedNetworkSettings settings;
    settings.Set(service.RobotSettings());
    const std::string url = "https://" + service.Hosts().login +
                            "/jslogin?appid=wx782c26e4c19acffb&redirect_uri=https://"
                            "/cgi-bin/mmwebwx-bin/webwxnewloginpage&fun=new&lang=zh_CN&_=" +
                            Stamp();
    HttpRequestParams whole;
    whole.Url = url;
    // The length of an uncut answer, which the cut one is measured against.
    const std::size_t length = HttpRequest(whole).size();
    ASSERT_GT(length, 10u);

    service.InjectFault(Endpoint::JsLogin, Fault::CutMidBody);
    RequestOutcome outcome;
    GbkText headers;
    HttpRequestParams cut;
    cut.Url = url;
    cut.Outcome = &outcome;
    cut.ReturnedHeaders = &headers;
    const std::string body = TextFromBytes(HttpRequest(cut));
    EXPECT_EQ(outcome.HttpStatus, 200);
    // The status and headers arrived, yet the transfer itself failed.
    EXPECT_NE(outcome.TransportCode, 0);
    EXPECT_NE(headers.find("Content-Length: " + std::to_string(length) + "\r\n"), std::string::npos)
        << headers;

    const std::vector<RecordedRequest> requests = service.Requests(Endpoint::JsLogin);
    // The uncut request plus the cut one; a third would mean the cut one was sent again.
    ASSERT_EQ(requests.size(), 2u); // the cut one was not sent again behind our back
    EXPECT_EQ(requests[1].fault, "cut mid-body");
    // Integer halving, so a length of 101 expects 50 bytes.
    EXPECT_EQ(body.size(), length / 2);
    EXPECT_EQ(body, requests[1].answer);
    EXPECT_EQ(body.rfind("window.QRLogin.code = 200;", 0), 0u) << body;
}

} // namespace
} // namespace chenglan::sim
