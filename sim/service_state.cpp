/*
 * Builds the shared state of the simulated service and the small helpers that handlers call while
 * holding its mutex. The constructor takes the scenario's members, or makes them from a fixed seed
 * so that made user names and icon links repeat from run to run. It then reseeds the generator
 * from the system, so later ids and tickets differ between runs. The checks turn a wrong host,
 * method or query into Problem records tagged with the call's index and endpoint, and WaitUntil is
 * what held polls block on.
 */
#include "sim/service_state.h"

#include "sim/pictures.h"

#include <algorithm>
#include <array>

namespace chenglan::sim {

namespace {

constexpr std::array<const char*, 10> kPeopleNames = {
    "张伟", "李娜🌸", "王芳", "刘洋 😀", "陈静", "Mike 杨", "赵磊", "孙丽 ☕", "周杰", "吴敏👍"};
constexpr std::array<const char*, 5> kGroupNames = {"家人群👨‍👩‍👧", "项目组",
                                                    "周末羽毛球🏸", "同学会", "读书会📚"};

// Contacts come first, then groups, so an index in without_alias or without_head_image counts
// across both: with 3 contacts, index 3 is the first group. Every value is drawn from one
// generator in this order, so reordering the loops changes all made names and links.
std::vector<ScenarioMember> MakeMembers(const Scenario& scenario, std::mt19937_64& random)
{
    auto hex = [&](std::size_t length) {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += digits[random() % 16];
        }
        return text;
    };
    std::vector<ScenarioMember> members;
    // Past the name table the names repeat with the index appended: the eleventh contact (i = 10)
    // takes the first name plus "10".
    for (int i = 0; i < scenario.contact_count; ++i) {
        ScenarioMember member;
        // Contact user names are "@" and 32 hex digits, and group names are "@@" and 64; aliases
        // count from wxid_demo1, and groups get none.
        member.user_name = std::string("@").append(hex(32));
        member.nick_name = kPeopleNames[i % kPeopleNames.size()];
        if (i >= static_cast<int>(kPeopleNames.size())) {
            member.nick_name += std::to_string(i);
        }
        member.alias = "wxid_demo" + std::to_string(i + 1);
        members.push_back(member);
    }
    for (int i = 0; i < scenario.group_count; ++i) {
        ScenarioMember member;
        member.user_name = std::string("@@").append(hex(64));
        member.nick_name = kGroupNames[i % kGroupNames.size()];
        if (i >= static_cast<int>(kGroupNames.size())) {
            member.nick_name += std::to_string(i);
        }
        members.push_back(member);
    }
    for (auto& member : members) {
        // The seq is 600000000 plus a value below 99999999, so it always has nine digits; the skey
        // stays empty.
        member.head_img_url = "/cgi-bin/mmwebwx-bin/webwxgeticon?seq=" +
                              std::to_string(600000000 + random() % 99999999) +
                              "&username=" + member.user_name + "&skey=";
    }
    for (std::size_t at : scenario.without_alias) {
        if (at < members.size()) {
            members[at].alias.clear();
        }
    }
    for (std::size_t at : scenario.without_head_image) {
        if (at < members.size()) {
            members[at].head_img_url.clear();
        }
    }
    return members;
}

} // namespace

Answer MakeAnswer(std::string content_type, std::string body)
{
    Answer answer;
    answer.content_type = std::move(content_type);
    answer.body = std::move(body);
    return answer;
}

// Strips only a trailing port: "host:443" gives "host", and "[::1]:8443" gives "[::1]"; "[::1]" is
// kept whole because a ']' follows its last colon.
std::string HostWithoutPort(std::string_view host)
{
    std::size_t colon = host.rfind(':');
    if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
        host = host.substr(0, colon);
    }
    return std::string(host);
}

SimulatedService::State::State(Scenario scenario, ServiceHosts hosts)
    : m_scenario(std::move(scenario)), m_hosts(std::move(hosts)), m_random(20260417)
{
    // Only an empty scenario list makes members, and it draws from the fixed seed before the
    // reseed below.
    m_members = m_scenario.members.empty() ? MakeMembers(m_scenario, m_random) : m_scenario.members;
    for (const ScenarioMember& member : m_members) {
        m_member_names.insert(member.user_name);
    }
    m_avatar = m_scenario.avatar.empty() ? AvatarJpeg() : m_scenario.avatar;
    // Keyed by user name so the send handler finds them by ToUserName; indices past the member
    // list are dropped.
    for (const auto& [at, ret] : m_scenario.send_ret_by_member) {
        if (at < m_members.size()) {
            m_send_ret[m_members[at].user_name] = ret;
        }
    }
    m_random.seed(std::random_device{}());
}

void SimulatedService::State::AddProblem(const Call& call, std::string text)
{
    m_problems.push_back(Problem{call.index, call.endpoint, std::move(text)});
}

void SimulatedService::State::AddProblems(const Call& call, const std::vector<std::string>& texts)
{
    for (const auto& text : texts) {
        AddProblem(call, text);
    }
}

void SimulatedService::State::CheckHost(const Call& call, const std::string& expected)
{
    std::string host = HostWithoutPort(call.request.get_header_value("Host"));
    if (host != expected) {
        AddProblem(call, "sent to the host " + host + ", expected " + expected);
    }
}

QueryItems SimulatedService::State::CheckedQuery(const Call& call, const std::string& host,
                                                 const std::vector<std::string>& keys,
                                                 std::vector<std::string>& problems)
{
    CheckHost(call, host);
    QueryItems query = ParseQuery(call.request.target);
    CheckQueryKeys(query, keys, problems);
    return query;
}

void SimulatedService::State::CheckMethod(const Call& call, const std::string& expected)
{
    if (call.request.method != expected) {
        AddProblem(call, "sent with " + call.request.method + ", expected " + expected);
    }
}

LoginCode* SimulatedService::State::FindLogin(const std::string& uuid)
{
    auto found = std::find_if(m_logins.begin(), m_logins.end(),
                              [&](const LoginCode& login) { return login.uuid == uuid; });
    return found == m_logins.end() ? nullptr : &*found;
}

LoginCode* SimulatedService::State::CurrentLogin()
{
    return m_logins.empty() ? nullptr : &m_logins.back();
}

// Only the newest session counts: once it has ended, an older live one is never returned.
Session* SimulatedService::State::LiveSession()
{
    if (m_sessions.empty() || !m_sessions.back().keys.live) {
        return nullptr;
    }
    return &m_sessions.back();
}

// Ended sessions are searched too; an empty sid gives nullptr without a search.
Session* SimulatedService::State::SessionBySid(const std::string& sid)
{
    if (sid.empty()) {
        return nullptr;
    }
    for (auto& session : m_sessions) {
        if (session.keys.sid == sid) {
            return &session;
        }
    }
    return nullptr;
}

// m_stopping is checked first so that a stop made before the wait does not block until the
// deadline; a wake without news also returns true, so callers recheck in a loop.
bool SimulatedService::State::WaitUntil(std::unique_lock<std::mutex>& lock,
                                        Clock::time_point deadline)
{
    if (!m_stopping) {
        m_changed.wait_until(lock, deadline);
    }
    return !m_stopping;
}

// The alphabet must not be empty, since each draw is taken modulo its size.
std::string SimulatedService::State::RandomText(std::string_view alphabet, std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += alphabet[m_random() % alphabet.size()];
    }
    return text;
}

std::string SimulatedService::State::RandomDigits(std::size_t length)
{
    return RandomText("0123456789", length);
}

std::string SimulatedService::State::RandomHex(std::size_t length)
{
    return RandomText("0123456789abcdef", length);
}

} // namespace chenglan::sim
