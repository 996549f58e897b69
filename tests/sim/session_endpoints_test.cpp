/*
 * Tests the session endpoints of the simulated service after login: webinit, contacts, synccheck
 * and sync, sending, logout, the plain HTTP start page, request records and the settings given to
 * the robot. The SimSession fixture starts a service from a Scenario, logs a SimClient in, and
 * builds request bodies. A synccheck is a held long poll. The fixture sends it from a separate
 * thread, using a client that shares the logged-in keys and cookies, and waits until the service
 * has it. It returns the future so a test can end the poll with a message, a scripted answer, an
 * ended session or a new login.
 */
#include "sim_client.h"

#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace chenglan::sim {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::SimClient;
using testing::SyncKeyTextOf;

// True if any recorded problem's text contains the piece, whatever its endpoint or request.
bool HasProblem(const SimulatedService& service, const std::string& piece)
{
    for (const Problem& problem : service.Problems()) {
        if (problem.text.find(piece) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// One line per problem, as endpoint name and text, used as a failure message.
std::string ProblemList(const SimulatedService& service)
{
    std::string text;
    for (const Problem& problem : service.Problems()) {
        text += std::string(EndpointName(problem.endpoint)) + ": " + problem.text + "\n";
    }
    return text;
}

class SimSession : public ::testing::Test
{
protected:
    // The service is created before the client, which refers to it; after LogIn the client holds
    // the session keys and cookies that every later request needs.
    void Start(Scenario scenario = {})
    {
        service = std::make_unique<SimulatedService>(scenario);
        client = std::make_unique<SimClient>(*service);
        client->LogIn();
    }

    json Init()
    {
        auto answer = client->Post(web(), client->InitTarget(),
                                   R"({"BaseRequest":)" + client->BaseRequest() + "}");
        EXPECT_TRUE(answer);
        // value_or("{}") keeps parse from throwing when no answer came; the EXPECT above already
        // reports that case.
        return json::parse(answer.value_or("{}"));
    }

    // The contact list, asked for as the robot asks.
    std::optional<std::string> Contacts()
    {
        return client->Get(web(),
                           "/cgi-bin/mmwebwx-bin/webwxgetcontact?lang=zh_CN&pass_ticket=" +
                               client->keys.pass_ticket + "&r=" + testing::Now13() +
                               "&seq=0&skey=" + client->keys.skey,
                           true);
    }

    // The sync body sends back the SyncKey object as given, so a test chooses whether to echo the
    // current key or an old one.
    std::string SyncBody(const json& sync_key)
    {
        return R"({"BaseRequest":)" + client->BaseRequest() + R"(,"SyncKey":)" + sync_key.dump() +
               R"(,"rr":"01234567"})";
    }

    // A synccheck from a client of its own, once the service holds it.
    std::future<std::optional<std::string>> HeldSyncCheck(const std::string& key_text)
    {
        // Read before the thread starts, so the wait below is for this new check and not one
        // already counted.
        const std::size_t checks = service->RequestCount(Endpoint::SyncCheck);
        auto poll = std::async(std::launch::async, [this, key_text] {
            SimClient own(*service);
            // Copies keys and cookies from the logged-in client, so the held check belongs to the
            // same session.
            own.keys = client->keys;
            own.Cookies() = client->Cookies();
            return own.Get(push(), client->SyncCheckTarget(key_text), true);
        });
        EXPECT_TRUE(service->WaitForRequest(Endpoint::SyncCheck, checks + 1));
        // Still unanswered after 50 ms, which shows the service is holding the check rather than
        // answering it.
        EXPECT_EQ(poll.wait_for(50ms), std::future_status::timeout); // held
        return poll;
    }

    struct HeldSession
    {
        json init;
        std::string key_text;
        std::future<std::optional<std::string>> poll;
    };
    // A session that holds its synccheck long, initialised, with a synccheck held.
    HeldSession StartWithAHeldSyncCheck()
    {
        Scenario scenario;
        // The 20 s hold keeps the check open until the test ends it; a test that waited for the
        // hold would run slowly.
        scenario.poll_hold = 20s;
        Start(scenario);
        HeldSession held;
        held.init = Init();
        // SyncKeyTextOf takes the whole answer text and reads its SyncKey.
        held.key_text = SyncKeyTextOf(held.init.dump());
        held.poll = HeldSyncCheck(held.key_text);
        return held;
    }

    std::string web() const { return service->Hosts().web; }
    std::string push() const { return service->Hosts().push; }

    std::unique_ptr<SimulatedService> service;
    std::unique_ptr<SimClient> client;
};

TEST_F(SimSession, InitAndContactsAnswerAsTheService)
{
    Scenario scenario;
    // Indices count from 0 over the whole list: contacts come at 0–2 and groups at 3–4 with "@@"
    // names. Index 1 loses both alias and head image. Groups have an empty Alias anyway, as the
    // check on alias shows.
    scenario.contact_count = 3;
    scenario.group_count = 2;
    scenario.without_alias = {1, 3};
    scenario.without_head_image = {1};
    Start(scenario);
    json init = Init();
    EXPECT_EQ(init["BaseResponse"]["Ret"], 0);
    EXPECT_EQ(init["User"]["UserName"], client->keys.own_user_name);
    EXPECT_EQ(init["User"]["NickName"], "澄岚测试号");
    // The SyncKey has four pairs, and Count agrees with the list.
    ASSERT_EQ(init["SyncKey"]["List"].size(), 4u);
    EXPECT_EQ(init["SyncKey"]["Count"], 4);

    auto contacts = Contacts();
    ASSERT_TRUE(contacts);
    json answer = json::parse(*contacts);
    EXPECT_EQ(answer["BaseResponse"]["Ret"], 0);
    ASSERT_EQ(answer["MemberCount"], 5);
    ASSERT_EQ(answer["MemberList"].size(), 5u);
    const json& list = answer["MemberList"];
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        std::string user = list[i]["UserName"];
        EXPECT_EQ(user.rfind("@@", 0) == 0, i >= 3);
        EXPECT_EQ(list[i]["Alias"] == "", i == 1 || i >= 3);
        EXPECT_EQ(list[i]["HeadImgUrl"] == "", i == 1);
        EXPECT_FALSE(list[i]["NickName"].get<std::string>().empty());
    }
    // Members() lists the same five members the answer served.
    EXPECT_EQ(service->Members().size(), 5u);
    EXPECT_TRUE(service->Problems().empty()) << ProblemList(*service);
}

TEST_F(SimSession, TheContactAnswerIsTheSameAtEveryRequestAndRefusedOnceTheSessionEnds)
{
    // The answer is written once: a later request gets the same bytes, and an ended session
    // still gets no list.
    Start();
    auto first = Contacts();
    auto second = Contacts();
    ASSERT_TRUE(first && second);
    // The default scenario serves eight members.
    EXPECT_EQ(json::parse(*first)["MemberCount"], 8);
    EXPECT_EQ(*second, *first);
    // The requests stay well formed, so an ended session gives Ret 1101 with an empty list but
    // records no problem.
    service->EndSession();
    auto ended = Contacts();
    ASSERT_TRUE(ended);
    const json answer = json::parse(*ended);
    EXPECT_EQ(answer["BaseResponse"]["Ret"], 1101);
    EXPECT_EQ(answer["MemberCount"], 0);
    EXPECT_TRUE(answer["MemberList"].empty());
    EXPECT_TRUE(service->Problems().empty()) << ProblemList(*service);
}

TEST_F(SimSession, TheContactAnswerIsWrittenAsTheServiceWritesIt)
{
    // Byte for byte: the entries of a kind share their keys and their order, only the names
    // differ, escaped as JSON texts.
    Scenario scenario;
    // A member is given as user name, nick name, alias and head image URL, in that order, as
    // GivenMembersAreServedAsTheyAre also shows.
    scenario.members = {{"@a", "甲 😀", "alias_a", "/h/a"}, {"@@g", "群\"引号\"", "", ""}};
    Start(scenario);
    auto contacts = Contacts();
    ASSERT_TRUE(contacts);
    // A contact entry gets fixed profile values, and a group entry gets zeros and empty texts. The
    // quotes in the group name come back escaped as \".
    EXPECT_EQ(
        *contacts,
        R"({"BaseResponse":{"Ret":0,"ErrMsg":""},"MemberCount":2,"MemberList":[)"
        R"({"Uin":0,"UserName":"@a","NickName":"甲 😀","HeadImgUrl":"/h/a","ContactFlag":3,)"
        R"("MemberCount":0,"MemberList":[],"RemarkName":"","HideInputBarFlag":0,"Sex":1,)"
        R"("Signature":"一切都会好起来的 ✨","VerifyFlag":0,"OwnerUin":0,"PYInitial":"",)"
        R"("PYQuanPin":"","RemarkPYInitial":"","RemarkPYQuanPin":"","StarFriend":0,)"
        R"("AppAccountFlag":0,"Statues":0,"AttrStatus":33656933,"Province":"浙江",)"
        R"("City":"杭州","Alias":"alias_a","SnsFlag":17,"UniFriend":0,"DisplayName":"",)"
        R"("ChatRoomId":0,"KeyWord":"","EncryChatRoomId":"","IsOwner":0},)"
        R"({"Uin":0,"UserName":"@@g","NickName":"群\"引号\"","HeadImgUrl":"","ContactFlag":2,)"
        R"("MemberCount":0,"MemberList":[],"RemarkName":"","HideInputBarFlag":0,"Sex":0,)"
        R"("Signature":"","VerifyFlag":0,"OwnerUin":0,"PYInitial":"","PYQuanPin":"",)"
        R"("RemarkPYInitial":"","RemarkPYQuanPin":"","StarFriend":0,"AppAccountFlag":0,)"
        R"("Statues":1,"AttrStatus":0,"Province":"","City":"","Alias":"","SnsFlag":0,)"
        R"("UniFriend":0,"DisplayName":"","ChatRoomId":0,"KeyWord":"","EncryChatRoomId":"",)"
        R"("IsOwner":0}],"Seq":0})");
}

TEST_F(SimSession, WrongBaseRequestsAreFlagged)
{
    Start();
    struct Row
    {
        const char* name;
        std::string base_request;
        int ret;
        std::string problem;
    };
    // Each row builds a BaseRequest from the live keys and changes one thing.
    const SessionKeys& k = client->keys;
    // The first three rows break only the form, so they are answered with Ret 0 but leave a
    // problem. The last two name another session and are refused with 1101.
    const Row rows[] = {
        {"Uin as a number",
         R"({"Uin":)" + k.uin + R"(,"Sid":")" + k.sid + R"(","Skey":")" + k.skey +
             R"(","DeviceID":"e123456789012345"})",
         0, "BaseRequest.Uin is not a JSON string"},
        {"a short DeviceID",
         R"({"Uin":")" + k.uin + R"(","Sid":")" + k.sid + R"(","Skey":")" + k.skey +
             R"(","DeviceID":"e12345"})",
         0, "DeviceID e12345 is not"},
        {"members out of order",
         R"({"Sid":")" + k.sid + R"(","Uin":")" + k.uin + R"(","Skey":")" + k.skey +
             R"(","DeviceID":"e123456789012345"})",
         0, "BaseRequest has the members [Sid,Uin,Skey,DeviceID]"},
        {"a wrong Skey",
         R"({"Uin":")" + k.uin + R"(","Sid":")" + k.sid +
             R"(","Skey":"@crypt_0","DeviceID":"e123456789012345"})",
         1101, "skey \"@crypt_0\" is not the session's"},
        {"an unknown Sid",
         R"({"Uin":")" + k.uin + R"(","Sid":"nobody","Skey":")" + k.skey +
             R"(","DeviceID":"e123456789012345"})",
         1101, "no session has the sid \"nobody\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto answer = client->Post(web(), client->InitTarget(),
                                   R"({"BaseRequest":)" + row.base_request + "}");
        ASSERT_TRUE(answer);
        EXPECT_EQ(json::parse(*answer)["BaseResponse"]["Ret"], row.ret);
        EXPECT_TRUE(HasProblem(*service, row.problem)) << ProblemList(*service);
    }
}

TEST_F(SimSession, MissingCookiesAreRefused)
{
    Start();
    // Removes wxsid from the client's jar, so the next request goes without that cookie.
    client->Cookies().erase("wxsid");
    json init = Init();
    EXPECT_EQ(init["BaseResponse"]["Ret"], 1101);
    EXPECT_TRUE(HasProblem(*service, "the cookie wxsid is missing"));
}

TEST_F(SimSession, SyncCheckHoldsThenReturnsOnNews)
{
    auto [init, key_text, poll] = StartWithAHeldSyncCheck();
    ScenarioMessage message;
    message.from_member = 1;
    message.content = "你好 👋";
    message.create_time = 1700000000;
    // A delivered message ends the held check at once with selector 2.
    service->DeliverMessage(message);
    EXPECT_EQ(poll.get(),
              std::optional<std::string>(R"(window.synccheck={retcode:"0",selector:"2"})"));

    auto sync = client->Post(web(), client->SyncTarget(), SyncBody(init["SyncKey"]));
    ASSERT_TRUE(sync);
    json answer = json::parse(*sync);
    EXPECT_EQ(answer["BaseResponse"]["Ret"], 0);
    ASSERT_EQ(answer["AddMsgCount"], 1);
    ASSERT_EQ(answer["AddMsgList"].size(), 1u);
    const json& added = answer["AddMsgList"][0];
    EXPECT_EQ(added["MsgType"], 1);
    EXPECT_EQ(added["Content"], "你好 👋");
    EXPECT_EQ(added["CreateTime"], 1700000000);
    EXPECT_EQ(added["FromUserName"], service->Members()[1].user_name);
    EXPECT_EQ(added["ToUserName"], client->keys.own_user_name);
    // The sync answer carries the message and a new SyncKey, and also a SyncCheckKey.
    EXPECT_NE(answer["SyncKey"], init["SyncKey"]);
    EXPECT_TRUE(answer.contains("SyncCheckKey"));
    EXPECT_TRUE(service->Problems().empty()) << ProblemList(*service);

    // The old key is flagged; the new one is what the next poll must echo.
    service->DeliverMessage(message);
    client->Get(push(), client->SyncCheckTarget(key_text), true);
    EXPECT_TRUE(HasProblem(*service, "synckey " + key_text + ", expected"))
        << ProblemList(*service);
    EXPECT_EQ(service->Problems().size(), 1u);
    client->Post(web(), client->SyncTarget(), SyncBody(init["SyncKey"]));
    EXPECT_TRUE(HasProblem(*service, "is not the one given out last"));
}

TEST_F(SimSession, SyncCheckWithoutNewsAnswersSelectorZeroAfterTheHold)
{
    Scenario scenario;
    // A short hold lets the empty wait run out quickly and answer selector 0.
    scenario.poll_hold = 50ms;
    Start(scenario);
    json init = Init();
    auto answer = client->Get(push(), client->SyncCheckTarget(SyncKeyTextOf(init.dump())), true);
    EXPECT_EQ(answer, std::optional<std::string>(R"(window.synccheck={retcode:"0",selector:"0"})"));
    EXPECT_TRUE(service->Problems().empty()) << ProblemList(*service);
}

TEST_F(SimSession, ScriptedSyncCheckAnswersComeInOrderAndEndAHeldCheck)
{
    auto [init, key, poll] = StartWithAHeldSyncCheck();
    // Scripted answers queue in order. The first ends the held check, and the second answers the
    // next check at once.
    service->ScriptSyncCheck("0", "7");
    service->ScriptSyncCheck("1100", "0");
    EXPECT_EQ(poll.get(),
              std::optional<std::string>(R"(window.synccheck={retcode:"0",selector:"7"})"));
    EXPECT_EQ(client->Get(push(), client->SyncCheckTarget(key), true),
              std::optional<std::string>(R"(window.synccheck={retcode:"1100",selector:"0"})"));
    // The script used up, the session answers as before: it is still live.
    service->DeliverMessage(ScenarioMessage::Text(0, "news"));
    EXPECT_EQ(client->Get(push(), client->SyncCheckTarget(key), true),
              std::optional<std::string>(R"(window.synccheck={retcode:"0",selector:"2"})"));
    EXPECT_TRUE(service->Problems().empty()) << ProblemList(*service);
}

TEST_F(SimSession, ScenarioMessagesComeOnTheirCycle)
{
    Scenario scenario;
    scenario.poll_hold = 10ms;
    // The message comes from member 0 on cycle 3, so the first two checks answer 0 and the third
    // answers 2.
    scenario.messages = {ScenarioMessage::Text(0, "third", 3)};
    Start(scenario);
    json init = Init();
    std::string key = SyncKeyTextOf(init.dump());
    std::vector<std::string> selectors;
    for (int cycle = 0; cycle < 3; ++cycle) {
        auto answer = client->Get(push(), client->SyncCheckTarget(key), true);
        ASSERT_TRUE(answer);
        // The offset 10 skips "selector:" (9 characters) and the opening quote, then takes the
        // one-character value.
        selectors.push_back(answer->substr(answer->find("selector:") + 10, 1));
    }
    EXPECT_EQ(selectors, (std::vector<std::string>{"0", "0", "2"}));
}

TEST_F(SimSession, AnEndedSessionGets1101)
{
    auto [init, key, poll] = StartWithAHeldSyncCheck();
    // Ending the session answers the held check with 1101, and the later sync is refused with 1101
    // too.
    service->EndSession();
    EXPECT_EQ(poll.get(),
              std::optional<std::string>(R"(window.synccheck={retcode:"1101",selector:"0"})"));
    auto sync = client->Post(web(), client->SyncTarget(), SyncBody(init["SyncKey"]));
    ASSERT_TRUE(sync);
    EXPECT_EQ(json::parse(*sync)["BaseResponse"]["Ret"], 1101);
    EXPECT_FALSE(service->CurrentSession().live);
    // A robot that has not noticed yet is no problem of its requests.
    EXPECT_TRUE(service->Problems().empty()) << ProblemList(*service);
}

TEST_F(SimSession, SessionEndsAtTheScenarioCycle)
{
    Scenario scenario;
    scenario.poll_hold = 10ms;
    // The session ends at the second synccheck: the first answers 0, and the second answers 1101.
    scenario.end_at_sync_check = 2;
    Start(scenario);
    std::string key = SyncKeyTextOf(Init().dump());
    EXPECT_EQ(client->Get(push(), client->SyncCheckTarget(key), true),
              std::optional<std::string>(R"(window.synccheck={retcode:"0",selector:"0"})"));
    EXPECT_EQ(client->Get(push(), client->SyncCheckTarget(key), true),
              std::optional<std::string>(R"(window.synccheck={retcode:"1101",selector:"0"})"));
}

TEST_F(SimSession, SendMessageAnswersPerReceiver)
{
    Scenario scenario;
    // Member index 2 (from 0) is answered with Ret 1205 when it receives a message.
    scenario.send_ret_by_member = {{2, 1205}};
    Start(scenario);
    Init();
    std::vector<ScenarioMember> members = service->Members();
    struct Row
    {
        const char* name;
        std::string to;
        std::string id;
        int ret;
        std::string problem; // empty: none
    };
    // Ids are 17 digits. A 16-digit id is still sent but flagged, an unknown receiver gets 1204,
    // and a repeated id is answered 0 but flagged.
    const Row rows[] = {
        {"a contact", members[0].user_name, "17000000000001234", 0, ""},
        {"a group", members.back().user_name, "17000000000001235", 0, ""},
        {"a receiver the scenario refuses", members[2].user_name, "17000000000001236", 1205, ""},
        {"a 16-digit id", members[0].user_name, "1700000000000123", 0, "is not 17 digits"},
        {"nobody", "@nobody", "17000000000001237", 1204, "is no contact"},
        {"an id sent before", members[1].user_name, "17000000000001234", 0,
         "repeats an earlier message's id"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t problems_before = service->Problems().size();
        // Content holds a quote, a backslash and a newline, escaped in the JSON. sent[0].content
        // compares the unescaped text.
        std::string body = R"({"BaseRequest":)" + client->BaseRequest() +
                           R"(,"Msg":{"Type":"1","Content":"你好\"\\\n","FromUserName":")" +
                           client->keys.own_user_name + R"(","ToUserName":")" + row.to +
                           R"(","LocalID":")" + row.id + R"(","ClientMsgId":")" + row.id +
                           R"("},"Scene":"0"})";
        auto answer = client->Post(web(), client->SendTarget(), body);
        ASSERT_TRUE(answer);
        json parsed = json::parse(*answer);
        EXPECT_EQ(parsed["BaseResponse"]["Ret"], row.ret);
        if (row.ret == 0) {
            EXPECT_EQ(parsed["LocalID"], row.id);
            // A sent message's MsgID is 19 characters.
            EXPECT_EQ(parsed["MsgID"].get<std::string>().size(), 19u);
        }
        if (row.problem.empty()) {
            EXPECT_EQ(service->Problems().size(), problems_before) << ProblemList(*service);
        } else {
            EXPECT_TRUE(HasProblem(*service, row.problem)) << ProblemList(*service);
        }
    }
    std::vector<SentMessage> sent = service->SentMessages();
    // All six requests are recorded, including the refused and flagged ones; sent[2] is the
    // receiver that got 1205.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].content, "你好\"\\\n");
    EXPECT_EQ(sent[2].ret, 1205);
}

TEST_F(SimSession, LogoutEndsTheSessionAndTheStartPageIsPlainHttp)
{
    Start();
    Init();
    const SessionKeys keys = client->keys;
    // Logout sends sid and uin as a form body, with skey in the query; afterwards the session is
    // not live and the client's wxsid cookie reads "deleted".
    auto answer =
        client->Post(web(), "/cgi-bin/mmwebwx-bin/webwxlogout?redirect=1&type=0&skey=" + keys.skey,
                     "sid=" + keys.sid + "&uin=" + keys.uin);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(service->CurrentSession().live);
    EXPECT_EQ(client->Cookies()["wxsid"], "deleted");

    // A plain HTTP client on HttpPort, with the Host header set by hand; the request is recorded
    // with tls false.
    httplib::Client plain("127.0.0.1", service->HttpPort());
    auto page = plain.Get("/?&lang=zh_CN", httplib::Headers{{"Host", "wx.test"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    auto starts = service->Requests(Endpoint::StartPage);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_FALSE(starts[0].tls);
    EXPECT_EQ(starts[0].target, "/?&lang=zh_CN");
    EXPECT_TRUE(service->Problems().empty()) << ProblemList(*service);
}

TEST_F(SimSession, RequestsAreRecordedWithHeadersBodyAndAnswer)
{
    Start();
    Init();
    auto inits = service->Requests(Endpoint::WebInit);
    ASSERT_EQ(inits.size(), 1u);
    const RecordedRequest& init = inits[0];
    EXPECT_EQ(init.method, "POST");
    EXPECT_EQ(init.host, "wx.test");
    EXPECT_EQ(init.target, client->InitTarget());
    // InitTarget carries r=12345678, and Query reads it from the recorded target.
    EXPECT_EQ(init.Query("r"), "12345678");
    EXPECT_EQ(init.Header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(init.Header("Cookie"), client->CookieHeader());
    EXPECT_EQ(init.body, R"({"BaseRequest":)" + client->BaseRequest() + "}");
    EXPECT_TRUE(init.answered);
    EXPECT_EQ(init.status, 200);
    EXPECT_NE(init.answer.find(R"("BaseResponse":{"Ret":0)"), std::string::npos);
    auto all = service->Requests();
    // Login alone sends several requests before webinit; each record's index equals its position,
    // and the first is the jslogin request.
    ASSERT_GE(all.size(), 5u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].index, i);
    }
    EXPECT_EQ(all.front().endpoint, Endpoint::JsLogin);
}

TEST_F(SimSession, ChatterEndsAHeldPollWhenItIsDue)
{
    Scenario scenario;
    scenario.poll_hold = 20s;
    // Chatter comes every 30 ms and cycles through the list, so three rounds give one, two, one.
    scenario.chatter_every = 30ms;
    scenario.chatter = {ScenarioMessage::Text(0, "one"), ScenarioMessage::Text(1, "two")};
    Start(scenario);
    json init = Init();
    json key = init["SyncKey"];
    std::vector<std::string> contents;
    for (int round = 0; round < 3; ++round) {
        // The key is wrapped as {"SyncKey": …} because SyncKeyTextOf reads an answer-like text.
        auto check = client->Get(
            push(), client->SyncCheckTarget(SyncKeyTextOf(json{{"SyncKey", key}}.dump())), true);
        ASSERT_EQ(check,
                  std::optional<std::string>(R"(window.synccheck={retcode:"0",selector:"2"})"));
        auto sync = client->Post(web(), client->SyncTarget(), SyncBody(key));
        ASSERT_TRUE(sync);
        json answer = json::parse(*sync);
        ASSERT_EQ(answer["AddMsgList"].size(), 1u);
        contents.push_back(answer["AddMsgList"][0]["Content"]);
        // Each round carries forward the SyncKey from the last sync, so no stale-key problem is
        // recorded.
        key = answer["SyncKey"];
    }
    EXPECT_EQ(contents, (std::vector<std::string>{"one", "two", "one"}));
    EXPECT_TRUE(service->Problems().empty()) << ProblemList(*service);
}

TEST_F(SimSession, ANewLoginEndsTheOldSessionsPoll)
{
    Scenario scenario;
    scenario.poll_hold = 20s;
    Start(scenario);
    const std::string key = SyncKeyTextOf(Init().dump());
    // The held check belongs to the first client's session.
    auto poll = HeldSyncCheck(key);
    SimClient second(*service);
    // A second login ends the first session's held check with 1101. It leaves a new live session
    // with another sid.
    second.LogIn();
    EXPECT_EQ(poll.get(),
              std::optional<std::string>(R"(window.synccheck={retcode:"1101",selector:"0"})"));
    EXPECT_NE(service->CurrentSession().sid, client->keys.sid);
    EXPECT_TRUE(service->CurrentSession().live);
    // Within a second, one synccheck has to be recorded as answered.
    EXPECT_TRUE(service->WaitForAnswer(Endpoint::SyncCheck, 1, 1s));
}

TEST(SimService, RobotSettingsPointEveryHostAtTheService)
{
    ServiceHosts hosts;
    hosts.login = "login.example.test";
    hosts.qr = "qr.example.test";
    hosts.web = "example.test";
    hosts.push = "push.example.test";
    // RobotSettings gives name and value pairs that point the robot's hosts at the service's local
    // ports.
    SimulatedService service({}, hosts);
    std::map<std::string, std::string> settings;
    for (const auto& [name, value] : service.RobotSettings()) {
        settings[name] = value;
    }
    const std::string https = ":443:127.0.0.1:" + std::to_string(service.HttpsPort());
    EXPECT_EQ(settings["CHENGLAN_CONNECT_TO"],
              "example.test" + https + ",login.example.test" + https + ",push.example.test" +
                  https + ",qr.example.test" + https +
                  ",example.test:80:127.0.0.1:" + std::to_string(service.HttpPort()));
    // The push prefix is the push host with the web host taken off: "push.example.test" less
    // "example.test".
    EXPECT_EQ(settings["CHENGLAN_PUSH_PREFIX"], "push.");
    EXPECT_EQ(settings["CHENGLAN_LOGIN_HOST"], "login.example.test");
    EXPECT_EQ(settings["CHENGLAN_QR_HOST"], "qr.example.test");
    EXPECT_EQ(settings["CHENGLAN_CA_FILE"], service.CaFile());
    EXPECT_TRUE(std::filesystem::exists(service.CaFile()));
}

TEST_F(SimSession, GivenMembersAreServedAsTheyAre)
{
    Scenario scenario;
    // Given members are served unchanged, including the empty head image on "@a" and the icon on
    // the group.
    scenario.members = {{"@a", "甲", "alias_a", ""}, {"@@g", "群 🎉", "", "/icon"}};
    Start(scenario);
    auto contacts = Contacts();
    ASSERT_TRUE(contacts);
    json list = json::parse(*contacts)["MemberList"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["UserName"], "@a");
    EXPECT_EQ(list[0]["Alias"], "alias_a");
    EXPECT_EQ(list[0]["HeadImgUrl"], "");
    EXPECT_EQ(list[1]["NickName"], "群 🎉");
}

} // namespace
} // namespace chenglan::sim
