/*
 * Answers the session endpoints of the simulated service: init, contact list, sync check, sync,
 * send, logout and the start page. Each handler takes the state's mutex, collects what is wrong
 * with the host, query and body into a list and records it. It then asks CheckSession for the live
 * session the request names, and without one it answers with Ret 1101. A sync check is held on the
 * condition variable until messages are pending, a scripted answer is queued, the session ends or
 * poll_hold passes. webwxsync then hands out the pending messages and moves the sync key on, and
 * the next check must echo that key.
 */
#include "sim/contact_member.h"
#include "sim/request_checks.h"
#include "sim/service_state.h"
#include "sim/wire_text.h"

namespace chenglan::sim {

namespace {

// Even JSON answers go out as text/plain.
Answer JsonTextAnswer(std::string text)
{
    return MakeAnswer("text/plain; charset=utf-8", std::move(text));
}

Answer JsonAnswer(const Json& value)
{
    return JsonTextAnswer(value.dump());
}

Json BaseResponse(int ret)
{
    return Json{{"Ret", ret}, {"ErrMsg", ""}};
}

Answer Refused()
{
    return JsonAnswer(Json{{"BaseResponse", BaseResponse(1101)}});
}

// Parsing does not throw: bad JSON gives a discarded value, which fails every is_object test in
// the handlers, and only its first 200 bytes go into the problem.
Json ParseBody(SimulatedService::State& state, const Call& call)
{
    Json body = Json::parse(call.request.body, nullptr, false);
    if (body.is_discarded()) {
        state.AddProblem(call, "the body is not JSON: " + call.request.body.substr(0, 200));
    }
    return body;
}

// Every Cookie header is joined with "; " first, so cookies spread over several headers are read
// as one list.
std::map<std::string, std::string> RequestCookies(const httplib::Request& request)
{
    std::string joined;
    for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i) {
        joined += request.get_header_value("Cookie", i) + "; ";
    }
    return ParseCookies(joined);
}

// The session that the request names by sid when it is live and every other key and cookie
// matches it; nullptr otherwise, and then the service answers 1101. A session that has ended
// is the usual case of a robot that has not noticed it yet, not a problem of the request.
Session* CheckSession(SimulatedService::State& state, const Call& call, const std::string& sid,
                      const std::vector<std::pair<std::string, std::string>>& given)
{
    Session* session = state.SessionBySid(sid);
    if (session == nullptr) {
        state.AddProblem(call, "no session has the sid \"" + sid + "\"");
        return nullptr;
    }
    if (!session->keys.live) {
        return nullptr;
    }
    // Every mismatch is reported, not just the first, so one request shows all of its wrong keys.
    bool matches = true;
    const SessionKeys& keys = session->keys;
    for (const auto& [name, value] : given) {
        // Any name other than uin, skey and pass_ticket is compared with the sid; HandleWebSync
        // uses this for its query's sid.
        const std::string& expected = name == "uin"           ? keys.uin
                                      : name == "skey"        ? keys.skey
                                      : name == "pass_ticket" ? keys.pass_ticket
                                                              : keys.sid;
        if (value != expected) {
            state.AddProblem(call,
                             name + " \"" + value + "\" is not the session's \"" + expected + "\"");
            matches = false;
        }
    }
    auto cookies = RequestCookies(call.request);
    // The three cookies are checked on every request, whatever keys the caller passes in.
    for (const auto& [name, expected] : {std::pair{"wxuin", keys.uin},
                                         {"wxsid", keys.sid},
                                         {"webwx_data_ticket", keys.data_ticket}}) {
        auto found = cookies.find(name);
        if (found == cookies.end() || found->second != expected) {
            state.AddProblem(call,
                             std::string("the cookie ") + name +
                                 (found == cookies.end() ? " is missing" : " is " + found->second) +
                                 ", expected " + expected);
            matches = false;
        }
    }
    return matches ? session : nullptr;
}

// CheckSession for a request that names its session in its BaseRequest and its pass_ticket.
Session* CheckBodySession(SimulatedService::State& state, const Call& call,
                          const BaseRequestValues& base, const QueryItems& query)
{
    return CheckSession(state, call, base.sid,
                        {{"uin", base.uin},
                         {"skey", base.skey},
                         {"pass_ticket", QueryValue(query, "pass_ticket")}});
}

Json MessageJson(SimulatedService::State& state, const Session& session,
                 const ScenarioMessage& message)
{
    // An explicit from_user_name wins; otherwise from_member picks a member, and an index past the
    // list leaves the sender empty.
    std::string from = message.from_user_name;
    if (from.empty() && message.from_member < state.m_members.size()) {
        from = state.m_members[message.from_member].user_name;
    }
    // A new 19-digit id starting with 1 on every call stays below the largest unsigned 64-bit
    // value, so NewMsgId holds the same number; a message sent out twice gets two ids, and
    // CreateTime falls back to now.
    std::string id = "1" + state.RandomDigits(18);
    return Json{{"MsgId", id},
                {"FromUserName", from},
                {"ToUserName", session.keys.own_user_name},
                {"MsgType", message.msg_type},
                {"Content", message.content},
                {"Status", 3},
                {"ImgStatus", 1},
                {"CreateTime", message.create_time.value_or(UnixSeconds())},
                {"VoiceLength", 0},
                {"PlayLength", 0},
                {"FileName", ""},
                {"FileSize", ""},
                {"MediaId", ""},
                {"Url", ""},
                {"AppMsgType", 0},
                {"StatusNotifyCode", 0},
                {"StatusNotifyUserName", ""},
                {"RecommendInfo", Json{{"UserName", ""},
                                       {"NickName", ""},
                                       {"QQNum", 0},
                                       {"Province", ""},
                                       {"City", ""},
                                       {"Content", ""},
                                       {"Signature", ""},
                                       {"Alias", ""},
                                       {"Scene", 0},
                                       {"VerifyFlag", 0},
                                       {"AttrStatus", 0},
                                       {"Sex", 0},
                                       {"Ticket", ""},
                                       {"OpCode", 0}}},
                {"ForwardFlag", 0},
                {"AppInfo", Json{{"AppID", ""}, {"Type", 0}}},
                {"HasProductId", 0},
                {"Ticket", ""},
                {"ImgHeight", 0},
                {"ImgWidth", 0},
                {"SubMsgType", 0},
                {"NewMsgId", std::stoull(id)},
                {"OriContent", ""},
                {"EncryFileName", ""}};
}

// Moves the scenario messages due by now into the session's pending ones.
void ReleaseDue(SimulatedService::State& state, Session& session)
{
    auto& waiting = session.waiting;
    // A waiting message is due once the session's sync checks reach its cycle: cycle 3 is released
    // by the third check or any later one. erase keeps the rest in their order.
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->cycle <= session.sync_checks) {
            session.pending.push_back(*it);
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
    const Scenario& scenario = state.m_scenario;
    if (scenario.chatter_every.count() > 0 && !scenario.chatter.empty() &&
        Clock::now() >= session.next_chatter) {
        session.pending.push_back(
            scenario.chatter[session.chatter_position++ % scenario.chatter.size()]);
        session.next_chatter = Clock::now() + scenario.chatter_every;
    }
}

// The members never change once the service runs: their answer is written once, at its first
// request and outside the state's lock, so that no request waits while a large list is written
// (seconds under a sanitizer on a busy machine).
const std::string& ContactListAnswer(SimulatedService::State& state)
{
    // Concurrent first requests block in call_once until the one writer is done; reading m_members
    // without the mutex relies on the list never changing after construction.
    std::call_once(state.m_contact_answer_written, [&state] {
        Json list = Json::array();
        for (const auto& member : state.m_members) {
            list.push_back(ContactMemberJson(member));
        }
        // The count is read before the list is moved into the answer.
        const std::size_t count = list.size();
        state.m_contact_answer = Json{
            {"BaseResponse", BaseResponse(0)},
            {"MemberCount", count},
            {"MemberList", std::move(list)},
            {"Seq", 0}}.dump();
    });
    return state.m_contact_answer;
}

std::string SyncCheckAnswer(const std::string& retcode, const std::string& selector)
{
    // For example, retcode "0" and selector "2" give window.synccheck={retcode:"0",selector:"2"}.
    return "window.synccheck={retcode:\"" + retcode + "\",selector:\"" + selector + "\"}";
}

} // namespace

Answer HandleWebInit(SimulatedService::State& state, const Call& call)
{
    std::lock_guard lock(state.m_mutex);
    std::vector<std::string> problems;
    QueryItems query =
        state.CheckedQuery(call, state.m_hosts.web, {"r", "lang", "pass_ticket"}, problems);
    CheckDigits(query, "r", 8, problems);
    CheckValue(query, "lang", "zh_CN", problems);
    Json body = ParseBody(state, call);
    CheckMembers(body, "the body", {"BaseRequest"}, problems);
    BaseRequestValues base = CheckBaseRequest(body, problems);
    // Findings are recorded before the session check, so they stay on record even when the request
    // is refused.
    state.AddProblems(call, problems);
    Session* session = CheckBodySession(state, call, base, query);
    if (session == nullptr) {
        return Refused();
    }
    const SessionKeys& keys = session->keys;
    Json chats = Json::array();
    // ContactList and ChatSet hold at most the first three members; ChatSet is their user names,
    // each followed by a comma, as in "@a,@b,@c,".
    for (std::size_t i = 0; i < state.m_members.size() && i < 3; ++i) {
        chats.push_back(ContactMemberJson(state.m_members[i]));
    }
    // The uin text is read as a number here, so it must be digits for the answer to be made.
    Json user{{"Uin", std::stoll(keys.uin)},
              {"UserName", keys.own_user_name},
              {"NickName", keys.own_nick_name},
              {"HeadImgUrl", "/cgi-bin/mmwebwx-bin/webwxgeticon?seq=1&username=" +
                                 keys.own_user_name + "&skey=" + keys.skey},
              {"RemarkName", ""},
              {"PYInitial", ""},
              {"PYQuanPin", ""},
              {"RemarkPYInitial", ""},
              {"RemarkPYQuanPin", ""},
              {"HideInputBarFlag", 0},
              {"StarFriend", 0},
              {"Sex", 1},
              {"Signature", "测试账号 🤖"},
              {"AppAccountFlag", 0},
              {"VerifyFlag", 0},
              {"ContactFlag", 0},
              {"WebWxPluginSwitch", 0},
              {"HeadImgFlag", 1},
              {"SnsFlag", 17}};
    std::string chat_set;
    for (const auto& chat : chats) {
        chat_set += chat["UserName"].get<std::string>() + ",";
    }
    // The SyncKey handed out is the session's current one, which webwxsync compares its body
    // against.
    return JsonAnswer(Json{{"BaseResponse", BaseResponse(0)},
                           {"Count", chats.size()},
                           {"ContactList", chats},
                           {"SyncKey", session->sync_key},
                           {"User", user},
                           {"ChatSet", chat_set},
                           {"SKey", keys.skey},
                           {"ClientVersion", 637863988},
                           {"SystemTime", UnixSeconds()},
                           {"GrayScale", 1},
                           {"InviteStartCount", 40},
                           {"MPSubscribeMsgCount", 0},
                           {"MPSubscribeMsgList", Json::array()},
                           {"ClickReportInterval", 600000}});
}

Answer HandleGetContact(SimulatedService::State& state, const Call& call)
{
    std::unique_lock lock(state.m_mutex);
    std::vector<std::string> problems;
    QueryItems query = state.CheckedQuery(call, state.m_hosts.web,
                                          {"lang", "pass_ticket", "r", "seq", "skey"}, problems);
    CheckValue(query, "lang", "zh_CN", problems);
    CheckDigits(query, "r", 13, problems);
    CheckValue(query, "seq", "0", problems);
    state.AddProblems(call, problems);
    // This request carries no sid, so the wxsid cookie names the session; the wxsid cookie check
    // inside CheckSession then always matches.
    Session* session = CheckSession(
        state, call, RequestCookies(call.request)["wxsid"],
        {{"skey", QueryValue(query, "skey")}, {"pass_ticket", QueryValue(query, "pass_ticket")}});
    if (session == nullptr) {
        // A refused request still gets the list's shape, with the list empty.
        return JsonAnswer(Json{{"BaseResponse", BaseResponse(1101)},
                               {"MemberCount", 0},
                               {"MemberList", Json::array()},
                               {"Seq", 0}});
    }
    // The mutex is released before the list is fetched, so the slow first writing of it holds up
    // no other request.
    lock.unlock();
    return JsonTextAnswer(ContactListAnswer(state));
}

Answer HandleSyncCheck(SimulatedService::State& state, const Call& call)
{
    std::unique_lock lock(state.m_mutex);
    std::vector<std::string> problems;
    // Sync checks go to the push host, not the web host.
    QueryItems query =
        state.CheckedQuery(call, state.m_hosts.push,
                           {"r", "skey", "sid", "uin", "deviceid", "synckey", "_"}, problems);
    CheckDigits(query, "r", 13, problems);
    CheckDigits(query, "_", 13, problems);
    if (!IsDeviceId(QueryValue(query, "deviceid"))) {
        problems.push_back("deviceid " + QueryValue(query, "deviceid") +
                           " is not \"e\" and 15 digits");
    }
    state.AddProblems(call, problems);
    Answer answer = MakeAnswer("text/javascript");
    Session* session =
        CheckSession(state, call, QueryValue(query, "sid"),
                     {{"skey", QueryValue(query, "skey")}, {"uin", QueryValue(query, "uin")}});
    if (session == nullptr) {
        answer.body = SyncCheckAnswer("1101", "0");
        return answer;
    }
    // A stale synckey is recorded, but the check still goes on.
    if (QueryValue(query, "synckey") != session->sync_key_text) {
        state.AddProblem(call, "synckey " + QueryValue(query, "synckey") + ", expected " +
                                   session->sync_key_text);
    }
    // The counter goes up before the end check and the release below, so check number n releases
    // messages of cycle n.
    session->sync_checks++;
    const auto& end_at = state.m_scenario.end_at_sync_check;
    // With end_at_sync_check 5, the fifth check ends the session; notify_all wakes other held
    // checks so they answer 1101, and this one does too unless a scripted answer is queued.
    if (end_at && session->sync_checks >= *end_at) {
        session->keys.live = false;
        state.m_changed.notify_all();
    }
    // The hold ends at a fixed time: waking early and waiting again does not lengthen it.
    const auto hold_until = Clock::now() + state.m_scenario.poll_hold;
    while (true) {
        // A scripted answer also ends a check that is being held.
        if (!state.m_scripted_sync_checks.empty()) {
            auto [retcode, selector] = std::move(state.m_scripted_sync_checks.front());
            state.m_scripted_sync_checks.pop_front();
            answer.body = SyncCheckAnswer(retcode, selector);
            return answer;
        }
        if (!session->keys.live) {
            answer.body = SyncCheckAnswer("1101", "0");
            return answer;
        }
        // Releasing inside the loop lets chatter that falls due during the hold end it with
        // selector 2.
        ReleaseDue(state, *session);
        if (!session->pending.empty()) {
            answer.body = SyncCheckAnswer("0", "2");
            return answer;
        }
        auto wake = hold_until;
        // The wait is cut short at the next chatter time, so chatter is released when due rather
        // than at the end of the hold.
        if (state.m_scenario.chatter_every.count() > 0 && !state.m_scenario.chatter.empty()) {
            wake = std::min(wake, session->next_chatter);
        }
        // Once the hold is over, or the service stops, the check ends with nothing new; any other
        // wake goes round the loop again. A zero poll_hold answers after one pass.
        if (Clock::now() >= hold_until || !state.WaitUntil(lock, wake)) {
            answer.body = SyncCheckAnswer("0", "0");
            return answer;
        }
    }
}

Answer HandleWebSync(SimulatedService::State& state, const Call& call)
{
    std::lock_guard lock(state.m_mutex);
    std::vector<std::string> problems;
    QueryItems query = state.CheckedQuery(call, state.m_hosts.web,
                                          {"sid", "skey", "lang", "pass_ticket"}, problems);
    CheckValue(query, "lang", "zh_CN", problems);
    Json body = ParseBody(state, call);
    CheckMembers(body, "the body", {"BaseRequest", "SyncKey", "rr"}, problems);
    BaseRequestValues base = CheckBaseRequest(body, problems);
    // rr must be a JSON string of 8 digits, so a JSON number fails this check.
    if (body.is_object() && body.contains("rr") &&
        !(body["rr"].is_string() && IsDigits(body["rr"].get<std::string>(), 8))) {
        problems.push_back("rr " + body["rr"].dump() + " is not a string of 8 digits");
    }
    state.AddProblems(call, problems);
    // skey is passed twice, once from the body and once from the query, so each one is compared
    // with the session's.
    Session* session = CheckSession(state, call, base.sid,
                                    {{"uin", base.uin},
                                     {"skey", base.skey},
                                     {"sid", QueryValue(query, "sid")},
                                     {"skey", QueryValue(query, "skey")},
                                     {"pass_ticket", QueryValue(query, "pass_ticket")}});
    if (session == nullptr) {
        return Refused();
    }
    // A wrong SyncKey is only recorded; the messages still go out.
    if (!body.is_object() || !body.contains("SyncKey") || body["SyncKey"] != session->sync_key) {
        state.AddProblem(call, "SyncKey " +
                                   (body.is_object() && body.contains("SyncKey")
                                        ? body["SyncKey"].dump()
                                        : std::string("(none)")) +
                                   " is not the one given out last: " + session->sync_key.dump());
    }
    Json messages = Json::array();
    // Every pending message goes out in this one answer, in order, and pending is then emptied.
    for (const auto& message : session->pending) {
        messages.push_back(MessageJson(state, *session, message));
    }
    session->pending.clear();

    // A new key for every exchange, as the service moves its counters on.
    session->sync_generation++;
    // Every Val except that of key 1000 goes up by one: List 1:10, 2:20, 1000:5 becomes 1:11,
    // 2:21, 1000:5. sync_key_text is rebuilt, so the next sync check must echo the new key.
    for (auto& pair : session->sync_key["List"]) {
        if (pair["Key"] != 1000) {
            pair["Val"] = pair["Val"].get<std::uint64_t>() + 1;
        }
    }
    session->sync_key_text = SyncKeyText(session->sync_key);
    Json check_key = session->sync_key;
    // SyncCheckKey is the new key plus key 201 set to the current Unix time, with Count to match;
    // it is not kept in the session.
    check_key["List"].push_back(Json{{"Key", 201}, {"Val", UnixSeconds()}});
    check_key["Count"] = check_key["List"].size();
    Answer answer = JsonAnswer(Json{{"BaseResponse", BaseResponse(0)},
                                    {"AddMsgCount", messages.size()},
                                    {"AddMsgList", messages},
                                    {"ModContactCount", 0},
                                    {"ModContactList", Json::array()},
                                    {"DelContactCount", 0},
                                    {"DelContactList", Json::array()},
                                    {"ModChatRoomMemberCount", 0},
                                    {"ModChatRoomMemberList", Json::array()},
                                    {"Profile", Json{{"BitFlag", 0}}},
                                    {"ContinueFlag", 0},
                                    {"SyncKey", session->sync_key},
                                    {"SKey", ""},
                                    {"SyncCheckKey", check_key}});
    // The new data ticket, 30 hex digits followed by "+/=", replaces the old one at once, so from
    // the next request on CheckSession expects the cookie from this Set-Cookie header, which lasts
    // 24 hours.
    if (state.m_scenario.new_data_ticket_at_sync) {
        session->keys.data_ticket = state.RandomHex(30) + "+/=";
        answer.headers.emplace_back(
            "Set-Cookie",
            "webwx_data_ticket=" + session->keys.data_ticket + "; Domain=" + state.m_hosts.web +
                "; Path=/; Expires=" +
                CookieDate(std::chrono::system_clock::now() + std::chrono::hours(24)) + "; Secure");
    }
    return answer;
}

Answer HandleSendMsg(SimulatedService::State& state, const Call& call)
{
    std::lock_guard lock(state.m_mutex);
    std::vector<std::string> problems;
    QueryItems query =
        state.CheckedQuery(call, state.m_hosts.web, {"lang", "pass_ticket"}, problems);
    CheckValue(query, "lang", "zh_CN", problems);
    Json body = ParseBody(state, call);
    CheckMembers(body, "the body", {"BaseRequest", "Msg", "Scene"}, problems);
    BaseRequestValues base = CheckBaseRequest(body, problems);
    Json msg = body.is_object() && body.contains("Msg") ? body["Msg"] : Json();
    CheckMembers(msg, "Msg",
                 {"Type", "Content", "FromUserName", "ToUserName", "LocalID", "ClientMsgId"},
                 problems);
    // A missing member reads as empty. A non-string one is recorded and read as its JSON text, so
    // a numeric Type 1 reads "1" and passes the Type check below after its own problem.
    auto text = [&](const Json& object, const char* name) -> std::string {
        if (!object.is_object() || !object.contains(name)) {
            return {};
        }
        if (!object[name].is_string()) {
            problems.push_back(std::string(name) + " is not a JSON string: " + object[name].dump());
            return object[name].dump();
        }
        return object[name].get<std::string>();
    };
    SentMessage sent;
    sent.to_user_name = text(msg, "ToUserName");
    sent.content = text(msg, "Content");
    sent.local_id = text(msg, "LocalID");
    if (text(msg, "Type") != "1") {
        problems.push_back("Msg.Type is not \"1\"");
    }
    if (!IsDigits(sent.local_id, 17)) {
        problems.push_back("Msg.LocalID " + sent.local_id + " is not 17 digits");
    }
    if (text(msg, "ClientMsgId") != sent.local_id) {
        problems.push_back("Msg.ClientMsgId differs from Msg.LocalID");
    }
    // The service takes a repeated id for a message it already has.
    if (state.m_sent_ids.contains(sent.local_id)) {
        problems.push_back("Msg.LocalID " + sent.local_id + " repeats an earlier message's id");
    }
    if (text(body, "Scene") != "0") {
        problems.push_back("Scene is not \"0\"");
    }
    std::string from = text(msg, "FromUserName");
    // These findings are recorded before the session check; the FromUserName check needs the
    // session, so it comes after.
    state.AddProblems(call, problems);
    Session* session = CheckBodySession(state, call, base, query);
    if (session == nullptr) {
        return Refused();
    }
    if (from != session->keys.own_user_name) {
        state.AddProblem(call, "Msg.FromUserName " + from + " is not the account's " +
                                   session->keys.own_user_name);
    }
    // An unknown recipient gets Ret 1204; a known one gets the scenario's ret for it, or otherwise
    // keeps the SentMessage's own value.
    if (!state.m_member_names.contains(sent.to_user_name)) {
        state.AddProblem(call, "Msg.ToUserName " + sent.to_user_name + " is no contact");
        sent.ret = 1204;
    } else if (auto found = state.m_send_ret.find(sent.to_user_name);
               found != state.m_send_ret.end()) {
        sent.ret = found->second;
    }
    // Every send that passed the session check is kept, failed ones included; refused requests are
    // not.
    state.m_sent_ids.insert(sent.local_id);
    state.m_sent.push_back(sent);
    bool ok = sent.ret == 0;
    // MsgID and LocalID are empty in any answer whose Ret is not 0.
    return JsonAnswer(Json{{"BaseResponse", BaseResponse(sent.ret)},
                           {"MsgID", ok ? "1" + state.RandomDigits(18) : ""},
                           {"LocalID", ok ? sent.local_id : ""}});
}

Answer HandleLogout(SimulatedService::State& state, const Call& call)
{
    std::lock_guard lock(state.m_mutex);
    // sid and uin come from the form body, and skey from the query.
    QueryItems form = ParseForm(call.request.body);
    std::vector<std::string> problems;
    QueryItems query =
        state.CheckedQuery(call, state.m_hosts.web, {"redirect", "type", "skey"}, problems);
    CheckValue(query, "redirect", "1", problems);
    CheckValue(query, "type", "0", problems);
    CheckQueryKeys(form, {"sid", "uin"}, problems);
    state.AddProblems(call, problems);
    Session* session =
        CheckSession(state, call, QueryValue(form, "sid"),
                     {{"uin", QueryValue(form, "uin")}, {"skey", QueryValue(query, "skey")}});
    // Ending the session wakes every held sync check, so each answers 1101 instead of waiting out
    // its hold.
    if (session != nullptr) {
        session->keys.live = false;
        state.m_changed.notify_all();
    }
    // The cookies are cleared with a past expiry whether or not the session check passed.
    Answer answer = MakeAnswer("text/html");
    const std::string gone =
        "=deleted; Domain=" + state.m_hosts.web + "; Path=/; Expires=Thu, 01-Jan-1970 00:00:01 GMT";
    for (const char* name : {"wxuin", "wxsid", "webwx_data_ticket"}) {
        answer.headers.emplace_back("Set-Cookie", name + gone);
    }
    return answer;
}

Answer HandleStartPage(SimulatedService::State& state, const Call& call)
{
    std::lock_guard lock(state.m_mutex);
    state.CheckHost(call, state.m_hosts.web);
    // The target must match exactly, query included.
    if (call.request.target != "/?&lang=zh_CN") {
        state.AddProblem(call, "start page " + call.request.target + ", expected /?&lang=zh_CN");
    }
    Answer answer =
        MakeAnswer("text/html; charset=utf-8",
                   "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>微信网页版</title>"
                   "</head><body></body></html>");
    // A new 10-digit pgv_pvid is set on every visit.
    answer.headers.emplace_back("Set-Cookie", "pgv_pvid=" + state.RandomDigits(10) + "; Path=/");
    return answer;
}

} // namespace chenglan::sim
