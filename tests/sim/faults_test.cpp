/*
 * Tests fault injection in the simulated service. A fault queued for an endpoint changes how that
 * endpoint answers the next request, or the given number of requests. The fault's name is written
 * on the request record, and later requests get the usual answer. The tests send requests through
 * SimClient and then read back the answers, Requests and CurrentUuid. A held request stays
 * unanswered until ReleaseHeld or Stop, so those tests send it from a std::async thread and call
 * WaitForRequest before acting on it.
 */
#include "sim/request_checks.h"
#include "sim_client.h"

#include <future>
#include <gtest/gtest.h>

namespace chenglan::sim {
namespace {

using namespace std::chrono_literals;
using testing::Now13;
using testing::SimClient;

// Keeps the query keys in the order the service expects and takes a fresh 13-digit stamp from
// Now13, so the request itself is not recorded as a problem.
std::string JsLoginTarget()
{
    return "/jslogin?appid=wx782c26e4c19acffb&redirect_uri=https:///cgi-bin/mmwebwx-bin/"
           "webwxnewloginpage&fun=new&lang=zh_CN&_=" +
           Now13();
}

TEST(SimFaults, EachFaultHitsTheNextRequestOnly)
{
    SimulatedService service;
    SimClient client(service);
    const std::string host = service.Hosts().login;

    // Each fault is injected just before the request it should hit; the fifth, clean request shows
    // that none of them carries over.
    service.InjectFault(Endpoint::JsLogin, Fault::EmptyBody);
    auto empty = client.GetResult(host, JsLoginTarget());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(empty->body, "");

    service.InjectFault(Endpoint::JsLogin, Fault::DropConnection);
    // A dropped connection gives no result at all, so GetResult's optional is empty.
    EXPECT_FALSE(client.GetResult(host, JsLoginTarget()));

    service.InjectFault(Endpoint::JsLogin, Fault::HugeHeaders);
    auto huge = client.GetResult(host, JsLoginTarget());
    ASSERT_TRUE(huge);
    std::size_t header_bytes = 0;
    for (const auto& [name, value] : huge->headers) {
        // Adds 4 per header for the ": " separator and the line end, roughly the bytes on the
        // wire; a 9-byte name with a 100-byte value counts 113.
        header_bytes += name.size() + value.size() + 4;
    }
    EXPECT_GT(header_bytes, 5000u);
    // The padding goes into the headers only, so the body still carries the uuid.
    EXPECT_NE(huge->body.find("window.QRLogin.uuid"), std::string::npos);

    service.InjectFault(Endpoint::JsLogin, Fault::InvalidUtf8);
    auto broken = client.GetResult(host, JsLoginTarget());
    ASSERT_TRUE(broken);
    EXPECT_FALSE(IsValidUtf8(broken->body));
    EXPECT_NE(broken->body.find("window.QRLogin.uuid"), std::string::npos);

    // No fault is queued any more; an empty "Padding-0" shows that the huge-header padding was not
    // kept.
    auto clean = client.GetResult(host, JsLoginTarget());
    ASSERT_TRUE(clean);
    EXPECT_TRUE(IsValidUtf8(clean->body));
    EXPECT_EQ(clean->get_header_value("Padding-0"), "");

    // The dropped request is recorded too, which makes five; each record's fault text names the
    // fault that hit it, and the text is empty for the clean one.
    auto requests = service.Requests(Endpoint::JsLogin);
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].fault, "empty body");
    EXPECT_EQ(requests[1].fault, "dropped connection");
    EXPECT_EQ(requests[4].fault, "");
}

TEST(SimFaults, ABadGatewayPageAndRepeatedFaultsAreNotActedOn)
{
    SimulatedService service;
    SimClient client(service);
    const std::string host = service.Hosts().login;

    // The third argument is a count: the same fault hits the next two requests.
    service.InjectFault(Endpoint::JsLogin, Fault::BadGateway, 2);
    for (int i = 0; i < 2; ++i) {
        auto page = client.GetResult(host, JsLoginTarget());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 502);
        EXPECT_NE(page->body.find("502 Bad Gateway"), std::string::npos);
        // The 502 page carries no uuid, which shows the service did not act on these requests.
        EXPECT_EQ(page->body.find("uuid"), std::string::npos);
    }
    service.InjectFault(Endpoint::JsLogin, Fault::DropConnection, 3);
    // The three queued drops are cleared before any request, so none of them is applied or
    // recorded, and only three requests appear below.
    service.ClearFaults(Endpoint::JsLogin);
    auto clean = client.GetResult(host, JsLoginTarget());
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->status, 200);

    auto requests = service.Requests(Endpoint::JsLogin);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].fault, "bad gateway");
    EXPECT_EQ(requests[1].fault, "bad gateway");
    EXPECT_EQ(requests[2].fault, "");
    EXPECT_EQ(service.CurrentUuid().size(), 12u); // only the clean one gave out a uuid
}

TEST(SimFaults, InvalidUtf8LandsInANickName)
{
    SimulatedService service;
    SimClient client(service);
    client.LogIn();
    // The fault hits the webinit answer after login; the invalid byte pair is put at the start of
    // the NickName value.
    service.InjectFault(Endpoint::WebInit, Fault::InvalidUtf8);
    auto answer = client.Post(service.Hosts().web, client.InitTarget(),
                              R"({"BaseRequest":)" + client.BaseRequest() + "}");
    ASSERT_TRUE(answer);
    // C3 is a two-byte lead byte, and 28 is not a continuation byte, so the pair is invalid UTF-8.
    EXPECT_NE(answer->find("\"NickName\":\"\xC3\x28"), std::string::npos);
}

TEST(SimFaults, AHeldRequestGetsItsUsualAnswerOnRelease)
{
    SimulatedService service;
    // Hold records the request but leaves it unanswered until ReleaseHeld.
    service.InjectFault(Endpoint::JsLogin, Fault::Hold);
    // Get blocks until it has an answer, so the held request runs on its own thread with its own
    // client.
    auto held = std::async(std::launch::async, [&] {
        SimClient own(service);
        return own.Get(service.Hosts().login, JsLoginTarget());
    });
    // Waits until the service has seen the request, so the checks below cannot run before it
    // arrives.
    ASSERT_TRUE(service.WaitForRequest(Endpoint::JsLogin));
    EXPECT_EQ(held.wait_for(200ms), std::future_status::timeout);
    EXPECT_TRUE(service.CurrentUuid().empty()); // not acted on while held
    // Once released, the request is handled as usual and gets the uuid that is current at that
    // moment.
    service.ReleaseHeld();
    ASSERT_EQ(held.wait_for(30s), std::future_status::ready);
    auto answer = held.get();
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find("window.QRLogin.uuid = \"" + service.CurrentUuid() + "\""),
              std::string::npos);
    EXPECT_EQ(service.Requests(Endpoint::JsLogin).at(0).fault, "held");
}

TEST(SimFaults, StopEndsHeldPollsAndHangs)
{
    Scenario scenario;
    // A 60 s hold with no scan scheduled keeps the login poll open unless something ends it.
    scenario.poll_hold = 60s;
    scenario.polls_before_scan = std::nullopt;
    auto service = std::make_unique<SimulatedService>(scenario);
    SimClient client(*service);
    client.Get(service->Hosts().login, JsLoginTarget());
    const std::string uuid = service->CurrentUuid();
    // Hang leaves the QR request with no answer at all, unlike Hold, which answers on release.
    service->InjectFault(Endpoint::QrCode, Fault::Hang);
    auto held = std::async(std::launch::async, [&] {
        SimClient own(*service);
        return own.Get(service->Hosts().login, "/cgi-bin/mmwebwx-bin/login?loginicon=true&uuid=" +
                                                   uuid + "&tip=0&r=120752632&_=" + Now13());
    });
    auto hung = std::async(std::launch::async, [&] {
        SimClient own(*service);
        return own.Get(service->Hosts().qr, "/qrcode/" + uuid);
    });
    ASSERT_TRUE(service->WaitForRequest(Endpoint::LoginPoll));
    ASSERT_TRUE(service->WaitForRequest(Endpoint::QrCode));
    // Stop has to end both requests; the hung one still gets no answer, so its optional is empty.
    service->Stop();
    // Both calls return at all; the 60 s hold did not run out.
    EXPECT_EQ(held.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(hung.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(hung.get());
}

} // namespace
} // namespace chenglan::sim
