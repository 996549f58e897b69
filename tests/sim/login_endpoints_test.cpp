/*
 * Tests the login endpoints of the simulated service. jslogin hands out a uuid, and the login poll
 * answers with window.code values set by the Scenario counts or by live controls. The QR endpoint
 * serves a JPEG, and the login page opens a session once. Each test builds a SimulatedService from
 * a Scenario and talks to it through SimClient. It then checks the answers along with the
 * service's Requests and Problems. Polls that the service holds are sent from a std::async thread,
 * and WaitForRequest makes sure a live control runs only after the service has the poll.
 */
#include "sim_client.h"

#include <future>
#include <gtest/gtest.h>

namespace chenglan::sim {
namespace {

using namespace std::chrono_literals;
using testing::Now13;
using testing::SimClient;

// Sends the query keys in this order, with r and a 13-digit stamp;
// WrongRequestsAreRecordedAsProblems shows that a poll without r is flagged.
std::string PollTarget(const std::string& uuid)
{
    return "/cgi-bin/mmwebwx-bin/login?loginicon=true&uuid=" + uuid +
           "&tip=0&r=120752632&_=" + Now13();
}

// Takes the text between "window.code=" and the next ';': "window.code=201;window.userAvatar..."
// gives "201". The two placeholder texts keep a missing answer apart from an answer without a code
// in failure output.
std::string Code(const std::optional<std::string>& answer)
{
    if (!answer) {
        return "(no answer)";
    }
    std::size_t start = answer->find("window.code=");
    if (start == std::string::npos) {
        return "(no code)";
    }
    // 12 is the length of "window.code=".
    start += 12;
    // If no ';' follows, find returns npos, the count becomes huge, and substr takes the rest of
    // the answer.
    return answer->substr(start, answer->find(';', start) - start);
}

// Asks jslogin for a uuid, checks the answer's form, and returns the uuid the service now holds as
// current rather than parsing it from the answer.
std::string NewUuid(SimClient& client, const SimulatedService& service)
{
    auto js = client.Get(service.Hosts().login,
                         "/jslogin?appid=wx782c26e4c19acffb&redirect_uri=https:///cgi-bin/"
                         "mmwebwx-bin/webwxnewloginpage&fun=new&lang=zh_CN&_=" +
                             Now13());
    // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
    // returning void.
    EXPECT_TRUE(js);
    EXPECT_NE(js->find("window.QRLogin.code = 200; window.QRLogin.uuid = \""), std::string::npos)
        << *js;
    return service.CurrentUuid();
}

TEST(SimLogin, PollCodesFollowTheScenarioCounts)
{
    struct Row
    {
        const char* name;
        std::optional<int> before_scan;
        std::optional<int> before_confirm;
        std::optional<int> expire_at;
        std::vector<std::string> codes;
    };
    // Counts come from the Scenario. Row two traces as two 408s, then 201 at the third poll, one
    // more 408, then 200. expire_at counts polls from 1, so row three answers 400 at its third
    // poll. nullopt means the event never comes, so every poll gets 408.
    const Row rows[] = {
        {"scan and confirm at once", 0, 0, std::nullopt, {"201", "200"}},
        {"two waits before the scan, one before the confirmation",
         2,
         1,
         std::nullopt,
         {"408", "408", "201", "408", "200"}},
        {"scanned, never confirmed, then expired", 0, std::nullopt, 3, {"201", "408", "400"}},
        {"nothing happens", std::nullopt, std::nullopt, std::nullopt, {"408", "408"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scenario scenario;
        // The short hold makes each 408 return after 30 ms instead of a long wait.
        scenario.poll_hold = 30ms;
        scenario.polls_before_scan = row.before_scan;
        scenario.polls_before_confirm = row.before_confirm;
        scenario.expire_at_poll = row.expire_at;
        SimulatedService service(scenario);
        SimClient client(service);
        std::string uuid = NewUuid(client, service);
        std::vector<std::string> codes;
        for (std::size_t i = 0; i < row.codes.size(); ++i) {
            codes.push_back(Code(client.Get(service.Hosts().login, PollTarget(uuid))));
        }
        EXPECT_EQ(codes, row.codes);
        // Polls sent in the expected form leave no problems on record.
        EXPECT_TRUE(service.Problems().empty());
    }
}

TEST(SimLogin, ScanAnswersWithTheAvatarAndConfirmWithTheRedirect)
{
    Scenario scenario;
    // The avatar bytes come back base64-encoded in the 201 answer; five bytes give eight
    // characters with one '=' pad.
    scenario.avatar = {0xFF, 0xD8, 0xFF, 0xE0, 0x01};
    SimulatedService service(scenario);
    SimClient client(service);
    std::string uuid = NewUuid(client, service);
    // This scenario scans and confirms with no waits, so the first poll answers 201 and the second
    // 200.
    auto scanned = client.Get(service.Hosts().login, PollTarget(uuid));
    ASSERT_TRUE(scanned);
    EXPECT_EQ(*scanned, "window.code=201;window.userAvatar = 'data:img/jpg;base64,/9j/4AE=';");
    auto confirmed = client.Get(service.Hosts().login, PollTarget(uuid));
    ASSERT_TRUE(confirmed);
    // rfind(prefix, 0) == 0 is a starts-with check on the 200 answer.
    EXPECT_EQ(confirmed->rfind("window.code=200;\nwindow.redirect_uri=\"https://wx.test/cgi-bin/"
                               "mmwebwx-bin/webwxnewloginpage?ticket=",
                               0),
              0u)
        << *confirmed;
    EXPECT_NE(confirmed->find("&uuid=" + uuid + "&lang=zh_CN&scan="), std::string::npos);
}

TEST(SimLogin, LiveControlsEndAHeldPoll)
{
    Scenario scenario;
    // The long hold, with scan and confirmation never due, keeps each poll open until a live
    // control ends it.
    scenario.poll_hold = 20s;
    scenario.polls_before_scan = std::nullopt;
    scenario.polls_before_confirm = std::nullopt;
    SimulatedService service(scenario);
    SimClient client(service);
    std::string uuid = NewUuid(client, service);
    struct Step
    {
        const char* name;
        // A pointer to a member function, called below as (service.*step.control)().
        void (SimulatedService::*control)();
        const char* code;
    };
    const Step steps[] = {{"scan", &SimulatedService::ScanNow, "201"},
                          {"confirm", &SimulatedService::ConfirmNow, "200"}};
    // WaitForRequest waits for a total count of polls on the endpoint, so the second step has to
    // wait for 2.
    std::size_t polls = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        auto poll = std::async(std::launch::async, [&] {
            SimClient own(service);
            return Code(own.Get(service.Hosts().login, PollTarget(uuid)));
        });
        ASSERT_TRUE(service.WaitForRequest(Endpoint::LoginPoll, ++polls));
        (service.*step.control)();
        EXPECT_EQ(poll.get(), step.code);
    }
}

TEST(SimLogin, ExpiringTheCodeAnswers400AndANewUuidStartsAfresh)
{
    Scenario scenario;
    scenario.poll_hold = 20s;
    scenario.polls_before_scan = std::nullopt;
    SimulatedService service(scenario);
    SimClient client(service);
    std::string uuid = NewUuid(client, service);
    auto poll = std::async(std::launch::async, [&] {
        SimClient own(service);
        return Code(own.Get(service.Hosts().login, PollTarget(uuid)));
    });
    ASSERT_TRUE(service.WaitForRequest(Endpoint::LoginPoll));
    // Expiring ends the held poll with 400, and a later poll on the same uuid still gets 400.
    service.ExpireQrCode();
    EXPECT_EQ(poll.get(), "400");
    EXPECT_EQ(Code(client.Get(service.Hosts().login, PollTarget(uuid))), "400");
    // A new jslogin gives a different uuid; after ConfirmNow, its first poll answers 200 at once.
    std::string fresh = NewUuid(client, service);
    EXPECT_NE(fresh, uuid);
    service.ConfirmNow();
    EXPECT_EQ(Code(client.Get(service.Hosts().login, PollTarget(fresh))), "200");
}

TEST(SimLogin, QrImageIsAJpeg)
{
    SimulatedService service;
    SimClient client(service);
    std::string uuid = NewUuid(client, service);
    auto result = client.GetResult(service.Hosts().qr, "/qrcode/" + uuid);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("Content-Type"), "image/jpeg");
    ASSERT_GT(result->body.size(), 4u);
    // FF D8 is the JPEG start-of-image marker.
    EXPECT_EQ(static_cast<unsigned char>(result->body[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(result->body[1]), 0xD8);
    EXPECT_TRUE(service.Problems().empty());
}

TEST(SimLogin, WrongRequestsAreRecordedAsProblems)
{
    struct Row
    {
        const char* name;
        std::string host;
        std::string target;
        std::string problem; // a piece of the expected problem text
    };
    SimulatedService service;
    const ServiceHosts& hosts = service.Hosts();
    // Each row breaks a single rule, and the expected piece quotes part of the service's problem
    // text.
    const Row rows[] = {
        {"query keys out of order", hosts.login,
         "/jslogin?redirect_uri=https:///cgi-bin/mmwebwx-bin/webwxnewloginpage&appid="
         "wx782c26e4c19acffb&fun=new&lang=zh_CN&_=" +
             Now13(),
         "query keys are [redirect_uri,appid,fun,lang,_]"},
        {"a time stamp in seconds", hosts.login,
         "/jslogin?appid=wx782c26e4c19acffb&redirect_uri=https:///cgi-bin/mmwebwx-bin/"
         "webwxnewloginpage&fun=new&lang=zh_CN&_=1700000000",
         "is not 13 digits"},
        {"another appid", hosts.login,
         "/jslogin?appid=wx0&redirect_uri=https:///cgi-bin/mmwebwx-bin/webwxnewloginpage&fun=new"
         "&lang=zh_CN&_=" +
             Now13(),
         "appid=wx0"},
        {"the poll on the QR host", hosts.qr, PollTarget("x"), "sent to the host qr.wx.test"},
        {"a poll without r", hosts.login,
         "/cgi-bin/mmwebwx-bin/login?loginicon=true&uuid=x&tip=0&_=" + Now13(), "query r="},
        {"an unknown endpoint", hosts.web, "/cgi-bin/mmwebwx-bin/webwxstatusnotify",
         "no such endpoint"},
    };
    SimClient client(service);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Request indices run 0, 1, 2… in order, so the count before sending is the index the new
        // request will get, and the problem must carry that index.
        std::size_t before = service.Requests().size();
        client.Get(row.host, row.target);
        std::vector<Problem> problems = service.Problems();
        bool found = false;
        for (const Problem& problem : problems) {
            // Uses |= so any matching problem among all recorded ones counts.
            found |= problem.request_index == before &&
                     problem.text.find(row.problem) != std::string::npos;
        }
        EXPECT_TRUE(found) << "no problem with \"" << row.problem << "\" among " << problems.size();
    }
}

TEST(SimLogin, LoginPageSetsTheSessionCookiesOnce)
{
    SimulatedService service;
    SimClient client(service);
    client.LogIn();
    // Takes a copy, so the comparison after the replayed page uses the first session's keys.
    const SessionKeys keys = service.CurrentSession();
    auto pages = service.Requests(Endpoint::LoginPage);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].answer.find("<skey>" + keys.skey + "</skey><wxsid>" + keys.sid +
                                   "</wxsid><wxuin>" + keys.uin + "</wxuin><pass_ticket>" +
                                   keys.pass_ticket + "</pass_ticket>"),
              std::string::npos)
        << pages[0].answer;
    for (const char* name : {"wxuin", "wxsid", "webwxuvid", "webwx_data_ticket", "mm_lang",
                             "webwx_auth_ticket", "wxloadtime"}) {
        // Each cookie is expected exactly once in the client's jar after login.
        EXPECT_EQ(client.Cookies().count(name), 1u) << name;
    }
    EXPECT_EQ(client.Cookies()["wxsid"], keys.sid);
    // rfind at 0 checks that skey starts with "@crypt_".
    EXPECT_EQ(keys.skey.rfind("@crypt_", 0), 0u);
    EXPECT_TRUE(service.Problems().empty());

    // The ticket is used up: the same page a second time opens no session.
    auto again = client.Get(service.Hosts().web, pages[0].target);
    ASSERT_TRUE(again);
    // Ret 1203 marks the refused replay, and CurrentSession still has the first sid.
    EXPECT_NE(again->find("<ret>1203</ret>"), std::string::npos);
    EXPECT_EQ(service.CurrentSession().sid, keys.sid);
}

} // namespace
} // namespace chenglan::sim
