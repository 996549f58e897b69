#pragma once

#include "sim/scenario.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chenglan::sim {

// The endpoints of the service, as the simulator tells requests apart.
enum class Endpoint
{
    JsLogin,    // GET  https://<login>/jslogin
    QrCode,     // GET  https://<qr>/qrcode/<uuid>
    LoginPoll,  // GET  https://<login>/cgi-bin/mmwebwx-bin/login
    LoginPage,  // GET  https://<web>/cgi-bin/mmwebwx-bin/webwxnewloginpage
    WebInit,    // POST https://<web>/cgi-bin/mmwebwx-bin/webwxinit
    GetContact, // GET  https://<web>/cgi-bin/mmwebwx-bin/webwxgetcontact
    SyncCheck,  // GET  https://<push>/cgi-bin/mmwebwx-bin/synccheck
    WebSync,    // POST https://<web>/cgi-bin/mmwebwx-bin/webwxsync
    SendMsg,    // POST https://<web>/cgi-bin/mmwebwx-bin/webwxsendmsg
    Logout,     // POST https://<web>/cgi-bin/mmwebwx-bin/webwxlogout
    StartPage,  // GET  http://<web>/?&lang=zh_CN (plain HTTP)
    Unknown,    // anything else (answered 404)
};
std::string_view EndpointName(Endpoint endpoint);

// What the next request of an endpoint gets instead of (or on top of) its answer.
enum class Fault
{
    EmptyBody,      // status 200 and no body; the request is not acted on
    DropConnection, // headers sent, then the connection is closed before the body
    Hang,           // no answer until the simulator stops
    HugeHeaders,    // the usual answer under a header block of more than 5000 bytes
    InvalidUtf8,    // the usual answer with invalid UTF-8 bytes inside a text value
    BadGateway,     // a gateway's error page (status 502, HTML); the request is not acted on
    Hold,           // no answer until ReleaseHeld (then the usual one) or until the simulator stops
    CutMidBody,     // the usual answer's status line, headers and first half of its body, then a
                    // reset; a login page's ticket stays good, as its page never arrived whole
};

struct RecordedRequest
{
    std::size_t index = 0; // order of arrival over all endpoints, from 0
    Endpoint endpoint = Endpoint::Unknown;
    bool tls = true;
    std::string method;
    std::string host;   // the Host header without a port
    std::string target; // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::system_clock::time_point time;
    // Filled in once answered.
    bool answered = false;
    int status = 0;
    std::string answer;
    std::string fault; // the injected fault's name, or empty

    // The first header of that name (ASCII case ignored), or empty.
    std::string Header(std::string_view name) const;
    // The value of a query key as sent (not decoded), or empty.
    std::string Query(std::string_view key) const;
};

// Something the robot sent that the service would not have taken, or that differs from the
// protocol (a number where a string belongs, a wrong key, a malformed id ...).
struct Problem
{
    std::size_t request_index = 0;
    Endpoint endpoint = Endpoint::Unknown;
    std::string text;
};

// The keys of the session a confirmed login opened.
struct SessionKeys
{
    std::string uin, sid, skey, pass_ticket, data_ticket;
    std::string own_user_name, own_nick_name;
    bool live = false;
};

// What webwxsendmsg received.
struct SentMessage
{
    std::string to_user_name;
    std::string content; // UTF-8
    std::string local_id;
    int ret = 0;
};

// A local stand-in for the service: HTTPS on 127.0.0.1 for every host name of ServiceHosts
// (certificate from a throwaway CA made at start), and the web host's start page over plain
// HTTP on a second port. Robot settings that point at it: RobotSettings().
//
//   chenglan::sim::Scenario scenario;   // 200 ms holds; scanned at the first login poll,
//                                        // confirmed at the second
//   scenario.messages.push_back(chenglan::sim::ScenarioMessage::Text(1, "你好", 2));
//   chenglan::sim::SimulatedService service(scenario);
//   for (auto& [name, value] : service.RobotSettings()) setenv(name.c_str(), value.c_str(), 1);
//   ... start the robot ...
//   ASSERT_TRUE(service.WaitForRequest(Endpoint::WebSync, 1, 10s));
//   EXPECT_TRUE(service.Problems().empty());
//
// For a login under the test's control, set polls_before_scan to nullopt and call ScanNow and
// ConfirmNow. Faults: InjectFault(Endpoint::SyncCheck, Fault::DropConnection) and the like.
// The service checks what the robot sends (hosts, query keys in order, BaseRequest, DeviceID,
// cookies, sync keys, message ids) and records each deviation as a Problem; requests of a
// session that has ended get 1101 like the real service, without a Problem.
//
// Every member function is thread-safe. Stop (also run by the destructor) ends held polls and
// hung requests at once and closes the robot's idle connections.
class SimulatedService
{
public:
    // Starts both servers on free ports; throws std::runtime_error when that fails.
    explicit SimulatedService(Scenario scenario = {}, ServiceHosts hosts = {});
    ~SimulatedService();
    SimulatedService(const SimulatedService&) = delete;
    SimulatedService& operator=(const SimulatedService&) = delete;

    void Stop();

    int HttpsPort() const;
    int HttpPort() const;
    const ServiceHosts& Hosts() const;
    // The CA certificate (PEM) that the robot must trust.
    std::string CaFile() const;
    // Connection overrides in libcurl's CONNECT_TO form: every host's 443 to the HTTPS port,
    // the web host's 80 to the plain HTTP port.
    std::string ConnectTo() const;
    // CHENGLAN_CA_FILE, CHENGLAN_CONNECT_TO, CHENGLAN_LOGIN_HOST, CHENGLAN_QR_HOST,
    // CHENGLAN_PUSH_PREFIX and CHENGLAN_APPID as the robot needs them for this service.
    std::vector<std::pair<std::string, std::string>> RobotSettings() const;

    // Live controls. The login ones act on the uuid given out last.
    void ScanNow();
    void ConfirmNow(); // scans first when not yet scanned
    void ExpireQrCode();
    void DeliverMessage(ScenarioMessage message); // due at once (its cycle is ignored)
    void EndSession();                            // the live session gets 1101 from now on
    void SetSendResult(std::string user_name, int ret);
    // For the next request of that endpoint, or the next times requests.
    void InjectFault(Endpoint endpoint, Fault fault, std::size_t times = 1);
    void ClearFaults(Endpoint endpoint); // those not used yet
    void ReleaseHeld();                  // requests held by Fault::Hold get their answers now
    // The next synccheck of the live session is answered at once with this retcode and
    // selector, whatever the session holds; several calls queue their answers in order.
    void ScriptSyncCheck(std::string retcode, std::string selector);

    // Read back.
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> Requests(Endpoint endpoint) const;
    std::size_t RequestCount(Endpoint endpoint) const;
    std::vector<Problem> Problems() const;
    std::vector<SentMessage> SentMessages() const;
    std::vector<ScenarioMember> Members() const; // the MemberList that webwxgetcontact serves
    SessionKeys CurrentSession() const;          // empty when no login was confirmed yet
    std::string CurrentUuid() const;

    // Waits (without polling) until at least count requests of the endpoint have arrived.
    bool WaitForRequest(Endpoint endpoint, std::size_t count = 1,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until at least count requests of the endpoint have been answered.
    bool WaitForAnswer(Endpoint endpoint, std::size_t count = 1,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until the predicate holds for the recorded requests; it runs under the lock.
    bool WaitUntil(const std::function<bool(const std::vector<RecordedRequest>&)>& predicate,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Called with every request once answered (from a server thread), e.g. to print it.
    void SetRequestObserver(std::function<void(const RecordedRequest&)> observer);

    class State;

private:
    struct Servers;
    void EndIdleConnections();
    std::unique_ptr<State> m_state;
    std::unique_ptr<Servers> m_servers;
};

} // namespace chenglan::sim
