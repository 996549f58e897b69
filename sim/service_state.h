#pragma once

#include "sim/request_checks.h"
#include "sim/simulated_service.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <httplib.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace chenglan::sim {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// A QR code given out by jslogin, and how far its login got.
struct LoginCode
{
    std::string uuid;
    Clock::time_point issued;
    int polls = 0;
    int polls_at_scan_report = 0;
    bool scanned = false;
    bool scan_reported = false;
    Clock::time_point scan_time;
    bool confirmed = false;
    bool expired = false;
    std::string ticket; // of the redirect, once confirmed
    bool ticket_used = false;
};

// A web session, opened by the login page.
struct Session
{
    SessionKeys keys;
    std::string auth_ticket;
    std::string uvid;
    Json sync_key;             // the SyncKey object given out last
    std::string sync_key_text; // what synccheck must echo: Key_Val|Key_Val...
    std::uint32_t sync_generation = 0;
    int sync_checks = 0;
    std::vector<ScenarioMessage> waiting; // scenario messages not yet due
    std::deque<ScenarioMessage> pending;  // due, not yet fetched by webwxsync
    Clock::time_point next_chatter;
    std::size_t chatter_position = 0;
};

// One answer as a handler makes it.
struct Answer
{
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// An answer with status 200.
Answer MakeAnswer(std::string content_type, std::string body = {});

// The request a handler works on.
struct Call
{
    const httplib::Request& request;
    std::size_t index;
    Endpoint endpoint;
    bool cut = false; // the answer goes out cut half way: the client never gets it whole
};

// The whole state of the simulated service behind one mutex. Held polls wait on the condition
// variable; every change that can end a hold (news, live controls, stop) notifies it.
class SimulatedService::State
{
public:
    State(Scenario scenario, ServiceHosts hosts);

    // Under m_mutex.
    void AddProblem(const Call& call, std::string text);
    void AddProblems(const Call& call, const std::vector<std::string>& texts);
    // The request must have been sent to this host with this method.
    void CheckHost(const Call& call, const std::string& expected);
    void CheckMethod(const Call& call, const std::string& expected);
    // The request's query, after the checks every endpoint makes first: the host it was sent
    // to, and the query's keys in this order (a finding of each goes to problems, with
    // whatever else the handler finds before it adds them).
    QueryItems CheckedQuery(const Call& call, const std::string& host,
                            const std::vector<std::string>& keys,
                            std::vector<std::string>& problems);
    LoginCode* FindLogin(const std::string& uuid);
    LoginCode* CurrentLogin();
    Session* LiveSession();
    // The session that owns sid, live or ended; nullptr when none ever had it.
    Session* SessionBySid(const std::string& sid);
    // Waits until notified or the deadline; false when the service stops.
    bool WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline);
    std::string RandomText(std::string_view alphabet, std::size_t length);
    std::string RandomDigits(std::size_t length);
    std::string RandomHex(std::size_t length);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    std::uint64_t m_releases = 0; // ReleaseHeld calls so far

    Scenario m_scenario;
    ServiceHosts m_hosts;
    std::vector<ScenarioMember> m_members;          // made at the start, never changed after
    std::unordered_set<std::string> m_member_names; // their user names, for the send checks
    std::vector<std::uint8_t> m_avatar;
    std::map<std::string, int> m_send_ret;

    std::deque<LoginCode> m_logins; // deques: held polls keep references across growth
    std::deque<Session> m_sessions;
    std::vector<ScenarioMessage> m_undelivered; // delivered live while no session was open

    std::vector<RecordedRequest> m_requests;
    std::vector<Problem> m_problems;
    std::vector<SentMessage> m_sent;
    // The ids of m_sent: a send is checked against every earlier one without a walk through
    // them all, so a long run's answers come as fast as its first.
    std::unordered_set<std::string> m_sent_ids;
    std::map<Endpoint, std::deque<Fault>> m_faults;
    std::deque<std::pair<std::string, std::string>> m_scripted_sync_checks; // retcode, selector
    std::function<void(const RecordedRequest&)> m_observer;
    // TLS connections by socket and client port, so that Stop can end idle keep-alive ones.
    std::set<std::pair<int, int>> m_connections;

    std::mt19937_64 m_random;

    // Not under m_mutex: the contact answer of the members, which never change, written once
    // at its first request.
    std::once_flag m_contact_answer_written;
    std::string m_contact_answer;
};

std::string HostWithoutPort(std::string_view host);

// Handlers; each takes m_mutex itself.
Answer HandleJsLogin(SimulatedService::State& state, const Call& call);
Answer HandleQrCode(SimulatedService::State& state, const Call& call);
Answer HandleLoginPoll(SimulatedService::State& state, const Call& call);
Answer HandleLoginPage(SimulatedService::State& state, const Call& call);
Answer HandleWebInit(SimulatedService::State& state, const Call& call);
Answer HandleGetContact(SimulatedService::State& state, const Call& call);
Answer HandleSyncCheck(SimulatedService::State& state, const Call& call);
Answer HandleWebSync(SimulatedService::State& state, const Call& call);
Answer HandleSendMsg(SimulatedService::State& state, const Call& call);
Answer HandleLogout(SimulatedService::State& state, const Call& call);
Answer HandleStartPage(SimulatedService::State& state, const Call& call);

} // namespace chenglan::sim
