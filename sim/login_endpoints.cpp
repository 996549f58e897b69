/*
 * Simulates the service's QR login on one shared State guarded by m_mutex. HandleJsLogin issues a
 * uuid and records a LoginCode. HandleQrCode serves the JPEG for that uuid, and HandleLoginPoll
 * long-polls it through scanned, scan reported and confirmed, as the scenario's counts and delays
 * dictate, until it answers with a redirect carrying a ticket. HandleLoginPage trades that
 * confirmed ticket for a new Session plus its cookies. Handlers mostly record deviations in the
 * request as problems and still answer; only an unknown uuid or ticket changes the answer itself.
 */
#include "sim/pictures.h"
#include "sim/request_checks.h"
#include "sim/service_state.h"
#include "sim/wire_text.h"

namespace chenglan::sim {

namespace {

// Letters and digits only, so generated ids, sids and tickets need no escaping in queries, scripts
// or XML.
constexpr char kIdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Every login answer is a JavaScript snippet such as "window.code=408;", which the client cuts
// apart rather than executing.
Answer Script(std::string body)
{
    return MakeAnswer("text/javascript", std::move(body));
}

// A new web session for a confirmed login; the account has one web session at a time.
Session& OpenSession(SimulatedService::State& state)
{
    // Callers must hold m_mutex. The previous live session is marked dead, so after this call only
    // the new session is live.
    if (Session* old = state.LiveSession()) {
        old->keys.live = false;
    }
    Session session;
    session.keys.uin = state.m_scenario.uin;
    session.keys.sid = state.RandomText(kIdAlphabet, 16);
    session.keys.skey = "@crypt_" + state.RandomHex(8) + "_" + state.RandomHex(32);
    session.keys.pass_ticket =
        state.RandomText(kIdAlphabet, 20) + "%2F" + state.RandomText(kIdAlphabet, 20);
    session.keys.data_ticket = state.RandomText(kIdAlphabet, 30) + "+/=";
    session.keys.own_user_name = "@" + state.RandomHex(32);
    session.keys.own_nick_name = state.m_scenario.own_nick_name;
    session.keys.live = true;
    session.auth_ticket = state.RandomText(kIdAlphabet, 40);
    session.uvid = state.RandomHex(32);
    Json list = Json::array();
    const std::vector<std::uint64_t>& given = state.m_scenario.sync_key_values;
    // Key 1000 gets a value in [1700000000, 1799999998] and keys 1, 2 and 3 get values in
    // [600000000, 699999998]. The random draw happens on every pass, even when a scenario value
    // replaces it, so the generator always advances four times. With two given values, keys 1 and
    // 2 take them and keys 3 and 1000 stay random.
    for (int key : {1, 2, 3, 1000}) {
        std::uint64_t value = key == 1000 ? 1700000000 + state.m_random() % 99999999
                                          : 600000000 + state.m_random() % 99999999;
        if (list.size() < given.size()) {
            value = given[list.size()];
        }
        list.push_back(Json{{"Key", key}, {"Val", value}});
    }
    session.sync_key = Json{{"Count", list.size()}, {"List", list}};
    session.sync_key_text = SyncKeyText(session.sync_key);
    session.waiting = state.m_scenario.messages;
    // Messages not yet delivered to an earlier session move into the new one, and the store is
    // cleared so that no message is handed over twice.
    for (auto& message : state.m_undelivered) {
        session.pending.push_back(std::move(message));
    }
    state.m_undelivered.clear();
    session.next_chatter = Clock::now() + state.m_scenario.chatter_every;
    state.m_sessions.push_back(std::move(session));
    // Wakes threads that wait on the state, such as a long poll, so they see the new session.
    state.m_changed.notify_all();
    return state.m_sessions.back();
}

} // namespace

Answer HandleJsLogin(SimulatedService::State& state, const Call& call)
{
    std::lock_guard lock(state.m_mutex);
    std::vector<std::string> problems;
    QueryItems query = state.CheckedQuery(call, state.m_hosts.login,
                                          {"appid", "redirect_uri", "fun", "lang", "_"}, problems);
    CheckValue(query, "appid", state.m_scenario.appid, problems);
    std::string redirect = QueryValue(query, "redirect_uri");
    const std::string page = "/cgi-bin/mmwebwx-bin/webwxnewloginpage";
    // The size test comes before compare, because redirect.size() - page.size() would otherwise
    // wrap around and compare would throw. A redirect_uri ending in "...webwxnewloginpage?x=1" is
    // reported as a problem.
    if (redirect.rfind("https://", 0) != 0 || redirect.size() < page.size() ||
        redirect.compare(redirect.size() - page.size(), page.size(), page) != 0) {
        problems.push_back("redirect_uri " + redirect + " is not https://<host>" + page);
    }
    CheckValue(query, "fun", "new", problems);
    CheckValue(query, "lang", "zh_CN", problems);
    CheckDigits(query, "_", 13, problems);
    state.AddProblems(call, problems);

    LoginCode login;
    // A uuid is ten alphabet characters followed by "==". Its issued time is the base for the
    // scenario's scan_after delay.
    login.uuid = state.RandomText(kIdAlphabet, 10) + "==";
    login.issued = Clock::now();
    state.m_logins.push_back(login);
    return Script("window.QRLogin.code = 200; window.QRLogin.uuid = \"" + login.uuid + "\";");
}

Answer HandleQrCode(SimulatedService::State& state, const Call& call)
{
    // The lock covers only the checks, so the JPEG is rendered without holding m_mutex. An unknown
    // uuid is reported but still gets a picture.
    std::string uuid = call.request.path.substr(std::string("/qrcode/").size());
    {
        std::lock_guard lock(state.m_mutex);
        state.CheckHost(call, state.m_hosts.qr);
        if (!ParseQuery(call.request.target).empty()) {
            state.AddProblem(call, "the QR image request carries a query");
        }
        if (state.FindLogin(uuid) == nullptr) {
            state.AddProblem(call, "QR image of the unknown uuid \"" + uuid + "\"");
        }
    }
    std::vector<std::uint8_t> picture = QrCodeJpeg("https://" + state.m_hosts.login + "/l/" + uuid);
    return MakeAnswer("image/jpeg", std::string(picture.begin(), picture.end()));
}

Answer HandleLoginPoll(SimulatedService::State& state, const Call& call)
{
    // This is a unique_lock because WaitUntil needs a lock it can release while the poll sleeps.
    std::unique_lock lock(state.m_mutex);
    std::vector<std::string> problems;
    QueryItems query = state.CheckedQuery(call, state.m_hosts.login,
                                          {"loginicon", "uuid", "tip", "r", "_"}, problems);
    CheckValue(query, "loginicon", "true", problems);
    CheckValue(query, "tip", "0", problems);
    CheckValue(query, "r", "120752632", problems);
    CheckDigits(query, "_", 13, problems);
    state.AddProblems(call, problems);

    const std::string uuid = QueryValue(query, "uuid");
    if (state.FindLogin(uuid) == nullptr) {
        state.AddProblem(call, "login poll for the unknown uuid \"" + uuid + "\"");
        return Script("window.code=400;");
    }
    const Scenario& scenario = state.m_scenario;
    const auto hold_until = Clock::now() + scenario.poll_hold;
    // A request counts as one poll, however many times the loop below passes.
    state.FindLogin(uuid)->polls++;
    while (true) {
        // The vector may grow while we wait: look the code up anew each time.
        LoginCode& login = *state.FindLogin(uuid);
        const auto now = Clock::now();
        auto wake = hold_until;
        // With expire_at_poll set to 3, an unconfirmed code expires on its third poll. Once
        // expired, it answers 400 on every later poll.
        if (scenario.expire_at_poll && !login.confirmed &&
            login.polls >= *scenario.expire_at_poll) {
            login.expired = true;
        }
        if (login.expired) {
            return Script("window.code=400;");
        }
        if (login.confirmed) {
            if (scenario.confirm_without_redirect) {
                return Script("window.code=200;");
            }
            // The ticket is made once, so a repeated poll after confirmation returns the same
            // redirect.
            if (login.ticket.empty()) {
                login.ticket = state.RandomText(kIdAlphabet, 28) + "@qrticket_0";
            }
            const std::string& host =
                scenario.redirect_host.empty() ? state.m_hosts.web : scenario.redirect_host;
            return Script("window.code=200;\nwindow.redirect_uri=\"https://" + host +
                          "/cgi-bin/mmwebwx-bin/webwxnewloginpage?ticket=" + login.ticket +
                          "&uuid=" + login.uuid +
                          "&lang=zh_CN&scan=" + std::to_string(UnixSeconds()) + "\";");
        }
        // The scan is reported once, with the avatar, and the poll count at that moment becomes
        // the base for counting polls before confirmation.
        if (login.scanned && !login.scan_reported) {
            login.scan_reported = true;
            login.polls_at_scan_report = login.polls;
            return Script("window.code=201;window.userAvatar = 'data:img/jpg;base64," +
                          Base64Encode(state.m_avatar) + "';");
        }
        // With polls_before_scan set to 2, scanning can start from the third poll, and only once
        // issued + scan_after has passed. If that time has already passed, the loop continues so
        // the same request answers 201; otherwise the wait shortens to the due time.
        if (!login.scanned && scenario.polls_before_scan &&
            login.polls > *scenario.polls_before_scan) {
            auto due = login.issued + scenario.scan_after;
            if (now >= due) {
                login.scanned = true;
                login.scan_time = now;
                continue;
            }
            wake = std::min(wake, due);
        }
        // This counts polls after the one that reported the scan. With polls_before_confirm set to
        // 1 and the scan reported on poll 4, confirmation can come on poll 6 once scan_time +
        // confirm_after has passed, and that same request then gets the redirect.
        if (login.scan_reported && scenario.polls_before_confirm &&
            login.polls - login.polls_at_scan_report > *scenario.polls_before_confirm) {
            auto due = login.scan_time + scenario.confirm_after;
            if (now >= due) {
                login.confirmed = true;
                continue;
            }
            wake = std::min(wake, due);
        }
        // The hold deadline is fixed at entry, so waking early for a due time never extends the
        // poll past hold_until. A false from WaitUntil also ends the poll with 408.
        if (now >= hold_until || !state.WaitUntil(lock, wake)) {
            return Script("window.code=408;");
        }
    }
}

Answer HandleLoginPage(SimulatedService::State& state, const Call& call)
{
    std::lock_guard lock(state.m_mutex);
    std::vector<std::string> problems;
    QueryItems query =
        state.CheckedQuery(call, state.m_hosts.web,
                           {"ticket", "uuid", "lang", "scan", "fun", "version", "lang"}, problems);
    CheckValue(query, "fun", "new", problems);
    CheckValue(query, "version", "v2", problems);
    state.AddProblems(call, problems);

    Answer answer = MakeAnswer("text/plain");
    LoginCode* login = state.FindLogin(QueryValue(query, "uuid"));
    const std::string ticket = QueryValue(query, "ticket");
    // Only an unknown or mismatched ticket is recorded as a problem. A reused ticket gets the 1203
    // error answer without one.
    if (login == nullptr || !login->confirmed || login->ticket != ticket) {
        state.AddProblem(call, "login page with an unknown ticket " + ticket);
    }
    if (login == nullptr || !login->confirmed || login->ticket != ticket || login->ticket_used) {
        answer.body =
            "<error><ret>1203</ret><message>登录已失效，请重新扫码登录。</message></error>";
        return answer;
    }
    // A page that never arrives whole may be asked for again; it then opens a new session.
    login->ticket_used = !call.cut;
    const Session& session = OpenSession(state);
    answer.body = "<error><ret>0</ret><message></message><skey>" + session.keys.skey +
                  "</skey><wxsid>" + session.keys.sid + "</wxsid><wxuin>" + session.keys.uin +
                  "</wxuin><pass_ticket>" + session.keys.pass_ticket +
                  "</pass_ticket><isgrayscale>1</isgrayscale></error>";
    const auto now = std::chrono::system_clock::now();
    // The wxuin, wxsid, wxloadtime, mm_lang and data-ticket cookies expire in a day, and the uvid
    // and auth-ticket cookies in a year. All are Secure and scoped to the web host; only the auth
    // ticket is HttpOnly.
    const std::string attributes = "; Domain=" + state.m_hosts.web + "; Path=/; Expires=";
    const std::string day = CookieDate(now + std::chrono::hours(24));
    const std::string year = CookieDate(now + std::chrono::hours(24 * 365));
    auto cookie = [&](const std::string& pair, const std::string& expires, bool http_only) {
        answer.headers.emplace_back("Set-Cookie", pair + attributes + expires + "; Secure" +
                                                      (http_only ? "; HttpOnly" : ""));
    };
    cookie("wxuin=" + session.keys.uin, day, false);
    cookie("wxsid=" + session.keys.sid, day, false);
    cookie("wxloadtime=" + std::to_string(UnixSeconds()), day, false);
    cookie("mm_lang=zh_CN", day, false);
    cookie("webwx_data_ticket=" + session.keys.data_ticket, day, false);
    cookie("webwxuvid=" + session.uvid, year, false);
    cookie("webwx_auth_ticket=" + session.auth_ticket, year, true);
    return answer;
}

} // namespace chenglan::sim
