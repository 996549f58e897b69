/*
 * Runs two local httplib servers on loopback around one shared State: HTTPS serves the routed
 * protocol endpoints, and plain HTTP serves only the start page. Each request passes through
 * Serve, which records it under the State mutex, takes the next queued fault for its endpoint and
 * checks it. Serve then builds the answer from the handler or from the fault's substitute,
 * completes the record and hands a copy to the observer. The public controls and read-backs lock
 * the same mutex and notify m_changed, which wakes WaitUntil callers and held or hung requests.
 * The constructor returns only after both listen loops run, and Stop sets m_stopping before
 * stopping and joining the server threads.
 */
#include "sim/simulated_service.h"

#include "sim/request_checks.h"
#include "sim/service_state.h"
#include "sim/tls/test_certificates.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>

namespace chenglan::sim {

namespace {

using Handler = Answer (*)(SimulatedService::State&, const Call&);

// One row of the HTTPS routing table. AddRoutes registers the pattern for both GET and POST, so
// the method here is only checked by Serve and reported as a Problem when it differs.
struct Route
{
    Endpoint endpoint;
    const char* method;
    const char* pattern;
    Handler handler;
};

// Registered in this order, ahead of the catch-all that AddRoutes adds last, so a path matching
// one of these regular expressions never falls to Unknown.
constexpr Route kRoutes[] = {
    {Endpoint::JsLogin, "GET", "/jslogin", HandleJsLogin},
    {Endpoint::QrCode, "GET", "/qrcode/.*", HandleQrCode},
    {Endpoint::LoginPoll, "GET", "/cgi-bin/mmwebwx-bin/login", HandleLoginPoll},
    {Endpoint::LoginPage, "GET", "/cgi-bin/mmwebwx-bin/webwxnewloginpage", HandleLoginPage},
    {Endpoint::WebInit, "POST", "/cgi-bin/mmwebwx-bin/webwxinit", HandleWebInit},
    {Endpoint::GetContact, "GET", "/cgi-bin/mmwebwx-bin/webwxgetcontact", HandleGetContact},
    {Endpoint::SyncCheck, "GET", "/cgi-bin/mmwebwx-bin/synccheck", HandleSyncCheck},
    {Endpoint::WebSync, "POST", "/cgi-bin/mmwebwx-bin/webwxsync", HandleWebSync},
    {Endpoint::SendMsg, "POST", "/cgi-bin/mmwebwx-bin/webwxsendmsg", HandleSendMsg},
    {Endpoint::Logout, "POST", "/cgi-bin/mmwebwx-bin/webwxlogout", HandleLogout},
};

// Gives the text kept in RecordedRequest::fault; the empty string after the switch is reached only
// by a value outside the enum.
std::string_view FaultName(Fault fault)
{
    switch (fault) {
    case Fault::EmptyBody:
        return "empty body";
    case Fault::DropConnection:
        return "dropped connection";
    case Fault::Hang:
        return "hang";
    case Fault::HugeHeaders:
        return "huge headers";
    case Fault::InvalidUtf8:
        return "invalid UTF-8";
    case Fault::BadGateway:
        return "bad gateway";
    case Fault::Hold:
        return "held";
    case Fault::CutMidBody:
        return "cut mid-body";
    }
    return "";
}

// Puts bytes that are no UTF-8 at the start of a text the robot shows: a message's Content,
// else the first NickName, the login page's message or the uuid; else at the end.
void CorruptText(std::string& body)
{
    static const std::string bad = "\xC3\x28\xFF\xFE";
    // Markers are tried in this order and only the first one found is changed. For example, a body
    // holding both Content and NickName gets the bytes only in its first Content value.
    for (const char* marker : {"\"Content\":\"", "\"NickName\":\"", "<message>", "uuid = \""}) {
        std::size_t at = body.find(marker);
        if (at != std::string::npos) {
            // The bytes go right after the opening quote or tag, so the value starts with them
            // while the JSON or XML around it stays well formed.
            body.insert(at + std::string_view(marker).size(), bad);
            return;
        }
    }
    // With no marker found, the bytes are appended, so the body still carries them even though no
    // text value does.
    body += bad;
}

// Images are recorded as a size and type instead of their bytes. For example, a 2048-byte
// image/png answer becomes "(2048 bytes of image/png)"; every other answer is recorded as its
// body.
std::string AnswerForRecord(const Answer& answer)
{
    if (answer.content_type.rfind("image/", 0) == 0) {
        return "(" + std::to_string(answer.body.size()) + " bytes of " + answer.content_type + ")";
    }
    return answer.body;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // Strings of different lengths fail at once; otherwise bytes are compared after std::tolower,
    // so in the default C locale only ASCII letters fold.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::filesystem::path MakeTemporaryDirectory()
{
    // mkdtemp fills in the trailing XXXXXX in place and creates the directory, so the filled-in
    // pattern is the path returned.
    std::string pattern = (std::filesystem::temp_directory_path() / "chenglan-sim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        // This escapes through the constructor, which then never starts a server.
        throw std::runtime_error("cannot make a temporary directory");
    }
    return pattern;
}

} // namespace

std::string_view EndpointName(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::JsLogin:
        return "jslogin";
    case Endpoint::QrCode:
        return "qrcode";
    case Endpoint::LoginPoll:
        return "login";
    case Endpoint::LoginPage:
        return "webwxnewloginpage";
    case Endpoint::WebInit:
        return "webwxinit";
    case Endpoint::GetContact:
        return "webwxgetcontact";
    case Endpoint::SyncCheck:
        return "synccheck";
    case Endpoint::WebSync:
        return "webwxsync";
    case Endpoint::SendMsg:
        return "webwxsendmsg";
    case Endpoint::Logout:
        return "webwxlogout";
    case Endpoint::StartPage:
        return "start page";
    case Endpoint::Unknown:
        return "unknown";
    }
    return "unknown";
}

std::string RecordedRequest::Header(std::string_view name) const
{
    // Scans in stored order, so with repeated names the first wins; a missing header and an empty
    // value both give an empty string.
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoringCase(key, name)) {
            return value;
        }
    }
    return {};
}

std::string RecordedRequest::Query(std::string_view key) const
{
    // Parses the whole target again on every call.
    return QueryValue(ParseQuery(target), key);
}

// The servers and their threads around the protocol state.
struct SimulatedService::Servers
{
    // The certificate and its key go with the service, also when it fails to start.
    ~Servers()
    {
        std::error_code ignored;
        // Errors are ignored so that destruction never throws, also when the constructor failed
        // part way.
        std::filesystem::remove_all(certificate_directory, ignored);
    }

    std::filesystem::path certificate_directory;
    // The CA path as a string, returned by CaFile and exported in RobotSettings.
    std::string ca_file;
    std::unique_ptr<httplib::SSLServer> https;
    std::unique_ptr<httplib::Server> http;
    // Set from bind_to_any_port; the constructor throws unless both ports are positive.
    int https_port = 0;
    int http_port = 0;
    // Each runs listen_after_bind on its server; Stop joins them.
    std::thread https_thread;
    std::thread http_thread;
    bool stopped = false;
};

namespace {

// Makes the server's close of the socket a TCP reset, once the client has acknowledged what
// was written to it (a reset drops what is still unacknowledged). -1: a plain close.
void ResetOnClose(int socket)
{
    // -1 comes from requests without TLS, whose connection then ends with the library's ordinary
    // close.
    if (socket < 0) {
        return;
    }
    // Polls each millisecond for at most 10 s until SIOCOUTQ reports no unacknowledged bytes; an
    // ioctl failure ends the wait at once.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int unacknowledged = 0;
    while (::ioctl(socket, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Linger on with a zero timeout makes the server's later close of this socket send a reset
    // instead of a normal shutdown.
    linger abort{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// Waits for the next ReleaseHeld; false when the service stops first.
bool HeldUntilReleased(SimulatedService::State& state)
{
    std::unique_lock lock(state.m_mutex);
    // A counter snapshot rather than a flag: only a ReleaseHeld after this point wakes the wait,
    // and one release frees every request held at that moment.
    const std::uint64_t releases = state.m_releases;
    state.m_changed.wait(lock, [&] { return state.m_stopping || state.m_releases != releases; });
    // When stopping and a release coincide, stopping wins and the request is dropped.
    return !state.m_stopping;
}

// Runs on a server pool thread once per request. The record and fault are taken under the lock,
// the answer is built without it because handlers and waits can block, and the record is then
// completed under the lock again.
void Serve(SimulatedService::State& state, Endpoint endpoint, const char* method, Handler handler,
           bool tls, const httplib::Request& request, httplib::Response& response)
{
    std::optional<Fault> fault;
    std::size_t index = 0;
    {
        std::lock_guard lock(state.m_mutex);
        // m_requests only grows, so this index finds the same record again after the lock is
        // released.
        index = state.m_requests.size();
        RecordedRequest record;
        record.index = index;
        record.endpoint = endpoint;
        record.tls = tls;
        record.method = request.method;
        record.host = HostWithoutPort(request.get_header_value("Host"));
        record.target = request.target;
        record.headers.assign(request.headers.begin(), request.headers.end());
        record.body = request.body;
        record.time = std::chrono::system_clock::now();
        // operator[] creates an empty queue for an endpoint never faulted; queued faults are used
        // one per request, first in, first out.
        auto& queue = state.m_faults[endpoint];
        if (!queue.empty()) {
            fault = queue.front();
            queue.pop_front();
            record.fault = FaultName(*fault);
        }
        state.m_requests.push_back(std::move(record));
        // Only TLS connections are remembered, as descriptor and client port, for
        // EndIdleConnections; the set keeps each pair once.
        if (request.ssl != nullptr) {
            state.m_connections.emplace(SSL_get_fd(request.ssl), request.remote_port);
        }
        Call call{request, index, endpoint};
        if (endpoint == Endpoint::Unknown) {
            state.AddProblem(call, "no such endpoint: " + request.method + " " + request.target);
        } else {
            state.CheckMethod(call, method);
        }
        // Wakes WaitForRequest and WaitUntil callers as soon as the request is recorded, before
        // any answer exists.
        state.m_changed.notify_all();
    }

    // Rebuilt with the cut flag so the handler knows its answer will arrive only in part.
    Call call{request, index, endpoint, fault == Fault::CutMidBody};
    Answer answer;
    bool drop = false;
    // A released hold matches none of the branches below except the handler one, so it gets the
    // usual answer late; a hold ended by Stop is dropped.
    if (fault == Fault::Hold && !HeldUntilReleased(state)) {
        drop = true;
    } else if (fault == Fault::Hang) {
        std::unique_lock lock(state.m_mutex);
        // Only Stop ends a hang; ReleaseHeld does not.
        state.m_changed.wait(lock, [&] { return state.m_stopping; });
        drop = true;
    } else if (fault == Fault::DropConnection) {
        drop = true;
    } else if (fault == Fault::EmptyBody) {
        // The handler never runs, so the request leaves the protocol state untouched.
        answer.body.clear();
    } else if (fault == Fault::BadGateway) {
        answer.status = 502;
        answer.content_type = "text/html";
        answer.body = "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n"
                      "<center><h1>502 Bad Gateway</h1></center>\r\n</body>\r\n</html>\r\n";
    } else if (handler == nullptr) {
        // Only the catch-all route has no handler, so unknown paths get 404 unless a fault came
        // first.
        answer.status = 404;
        answer.body = "Not Found";
    } else {
        answer = handler(state, call);
        if (fault == Fault::HugeHeaders) {
            // The server writes headers in the order of their names: these come before
            // Set-Cookie, so the cookies lie past the first 5000 bytes of the block.
            for (int i = 0; i < 6; ++i) {
                // Each header adds about 1013 bytes with its name and line end, so six add about
                // 6078 bytes.
                answer.headers.emplace_back("Padding-" + std::to_string(i), std::string(1000, 'x'));
            }
        } else if (fault == Fault::InvalidUtf8) {
            CorruptText(answer.body);
        }
    }

    if (drop) {
        // The headers go out, then the connection closes with the body missing.
        response.set_content_provider(
            64, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    } else if (call.cut) {
        // Status and headers go out whole; only the body is shortened.
        response.status = answer.status;
        for (const auto& [name, value] : answer.headers) {
            response.headers.emplace(name, value);
        }
        // The whole answer's length is declared; half of it goes out (and is recorded).
        const std::size_t whole = std::max<std::size_t>(answer.body.size(), 1);
        answer.body.resize(answer.body.size() / 2);
        // Plain HTTP has no descriptor here, so a cut there ends with an ordinary close instead of
        // a reset.
        const int socket = request.ssl != nullptr ? SSL_get_fd(request.ssl) : -1;
        response.set_content_provider(
            whole, answer.content_type,
            [half = answer.body, socket](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write(half.data(), half.size());
                ResetOnClose(socket);
                return false;
            });
    } else {
        response.status = answer.status;
        for (const auto& [name, value] : answer.headers) {
            response.headers.emplace(name, value);
        }
        response.set_content(answer.body, answer.content_type.c_str());
    }

    // The observer is copied under the lock and called after releasing it, so it may call back
    // into the service without deadlocking on the same mutex.
    std::function<void(const RecordedRequest&)> observer;
    RecordedRequest finished;
    {
        std::lock_guard lock(state.m_mutex);
        RecordedRequest& record = state.m_requests[index];
        record.answered = true;
        // Dropped requests record status 0 and no answer. This runs before the library writes the
        // response, so answered means the answer was built, not that it was delivered.
        record.status = drop ? 0 : answer.status;
        record.answer = drop ? std::string() : AnswerForRecord(answer);
        observer = state.m_observer;
        if (observer) {
            // A copy is taken because the vector may reallocate once the lock is released.
            finished = record;
        }
        state.m_changed.notify_all();
    }
    if (observer) {
        observer(finished);
    }
}

void AddRoutes(SimulatedService::State& state, httplib::Server& server, bool tls)
{
    // Every pattern is registered for GET and POST, so a wrong method still reaches Serve and
    // becomes a Problem instead of a library rejection.
    auto add = [&](Endpoint endpoint, const char* method, const char* pattern, Handler handler) {
        // state is captured by reference, so it must stay alive until Stop has joined the server
        // threads.
        auto serve = [&state, endpoint, method, handler, tls](const httplib::Request& request,
                                                              httplib::Response& response) {
            Serve(state, endpoint, method, handler, tls, request, response);
        };
        server.Get(pattern, serve);
        server.Post(pattern, serve);
    };
    if (tls) {
        for (const Route& route : kRoutes) {
            add(route.endpoint, route.method, route.pattern, route.handler);
        }
    } else {
        add(Endpoint::StartPage, "GET", "/", HandleStartPage);
    }
    // Registered last so the routes above take precedence; on the HTTP server, anything other than
    // / becomes Unknown.
    add(Endpoint::Unknown, "", ".*", nullptr);
    // The start page is asked for once per logout; its connection need not stay.
    server.set_keep_alive_max_count(tls ? 1000 : 1);
    // Without it every answer written in two pieces waits for the peer's delayed ACK (~40 ms).
    server.set_tcp_nodelay(true);
    // A large answer to a slow reader (a sanitizer build on a busy machine) must not be cut
    // short by the library's 5 s default; the robot's own time-outs decide when to give up.
    server.set_write_timeout(120, 0);
    // Held polls, hangs and idle keep-alive connections each hold a thread.
    server.new_task_queue = [] { return std::make_unique<httplib::ThreadPool>(32).release(); };
}

} // namespace

SimulatedService::SimulatedService(Scenario scenario, ServiceHosts hosts)
    : m_state(std::make_unique<State>(std::move(scenario), std::move(hosts)))
{
    // The order matters: certificates come before the SSL server, routes before binding, and
    // binding before the threads. m_servers is set before the start wait, so Stop can reach the
    // servers on timeout.
    auto servers = std::make_unique<Servers>();
    // The key is made fresh and lives only in this directory, removed at the end.
    servers->certificate_directory = MakeTemporaryDirectory();
    const ServiceHosts& h = m_state->m_hosts;
    auto files =
        MakeTestCertificates(servers->certificate_directory, {h.login, h.qr, h.web, h.push});
    servers->ca_file = files.CaFile.string();
    servers->https =
        std::make_unique<httplib::SSLServer>(files.CertFile.c_str(), files.KeyFile.c_str());
    servers->http = std::make_unique<httplib::Server>();
    if (!servers->https->is_valid()) {
        throw std::runtime_error("the HTTPS server cannot use its certificate");
    }
    AddRoutes(*m_state, *servers->https, true);
    AddRoutes(*m_state, *servers->http, false);
    // Binds to loopback only, with the system choosing free ports; a failure gives a non-positive
    // value.
    servers->https_port = servers->https->bind_to_any_port("127.0.0.1");
    servers->http_port = servers->http->bind_to_any_port("127.0.0.1");
    if (servers->https_port <= 0 || servers->http_port <= 0) {
        throw std::runtime_error("cannot bind the simulated service to 127.0.0.1");
    }
    // Connections wait in the backlog until the threads accept them.
    servers->https_thread = std::thread([s = servers.get()] { s->https->listen_after_bind(); });
    servers->http_thread = std::thread([s = servers.get()] { s->http->listen_after_bind(); });
    m_servers = std::move(servers);
    // The server's stop() does nothing before its loop runs, and the loop would then never
    // end; the library offers no signal for that moment, so look for it here, once.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Polls each millisecond for at most 10 s; on timeout Stop runs before the exception leaves
    // the constructor.
    while (!m_servers->https->is_running() || !m_servers->http->is_running()) {
        if (Clock::now() > deadline) {
            Stop();
            throw std::runtime_error("the simulated service did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

SimulatedService::~SimulatedService()
{
    Stop();
}

// m_stopping comes first so that held, hung and waiting handlers return and free their pool
// threads. Then the loops stop, idle keep-alive connections end, and the threads are joined. A
// second call finds them no longer joinable and skips the joins.
void SimulatedService::Stop()
{
    {
        std::lock_guard lock(m_state->m_mutex);
        m_state->m_stopping = true;
        m_state->m_changed.notify_all();
    }
    Servers& servers = *m_servers;
    servers.https->stop();
    servers.http->stop();
    EndIdleConnections();
    if (servers.https_thread.joinable()) {
        servers.https_thread.join();
    }
    if (servers.http_thread.joinable()) {
        servers.http_thread.join();
    }
}

// The server waits for idle keep-alive connections until they time out; a client that keeps
// its connections (libcurl does) would hold Stop that long. Ends those of our own server only:
// a socket whose number was reused since is left alone unless it is still bound to our port
// and talks to the same client port.
void SimulatedService::EndIdleConnections()
{
    // The set is swapped out under the lock, so the socket calls run without it; connections
    // recorded afterwards are not ended.
    std::set<std::pair<int, int>> connections;
    {
        std::lock_guard lock(m_state->m_mutex);
        connections.swap(m_state->m_connections);
    }
    for (const auto& [socket, client_port] : connections) {
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t local_size = sizeof local;
        socklen_t peer_size = sizeof peer;
        if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_size) == 0 &&
            getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0 &&
            local.sin_family == AF_INET && ntohs(local.sin_port) == m_servers->https_port &&
            ntohs(peer.sin_port) == client_port) {
            // shutdown leaves the descriptor open for the server thread that owns it, which sees
            // the connection end and closes it.
            shutdown(socket, SHUT_RDWR);
        }
    }
}

int SimulatedService::HttpsPort() const
{
    return m_servers->https_port;
}

int SimulatedService::HttpPort() const
{
    return m_servers->http_port;
}

const ServiceHosts& SimulatedService::Hosts() const
{
    return m_state->m_hosts;
}

std::string SimulatedService::CaFile() const
{
    return m_servers->ca_file;
}

std::string SimulatedService::ConnectTo() const
{
    const ServiceHosts& h = m_state->m_hosts;
    const std::string https = ":443:127.0.0.1:" + std::to_string(HttpsPort());
    std::vector<std::string> hosts{h.login, h.qr, h.web, h.push};
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    std::string text;
    for (const auto& host : hosts) {
        text += host + https + ",";
    }
    return text + h.web + ":80:127.0.0.1:" + std::to_string(HttpPort());
}

std::vector<std::pair<std::string, std::string>> SimulatedService::RobotSettings() const
{
    const ServiceHosts& h = m_state->m_hosts;
    std::string push_prefix;
    // push_prefix is the part of the push host before a trailing web host name: push "push.w" and
    // web "w" give "push.". Otherwise it stays empty.
    if (h.push.size() > h.web.size() &&
        h.push.compare(h.push.size() - h.web.size(), h.web.size(), h.web) == 0) {
        push_prefix = h.push.substr(0, h.push.size() - h.web.size());
    }
    return {{"CHENGLAN_CA_FILE", CaFile()},        {"CHENGLAN_CONNECT_TO", ConnectTo()},
            {"CHENGLAN_LOGIN_HOST", h.login},      {"CHENGLAN_QR_HOST", h.qr},
            {"CHENGLAN_PUSH_PREFIX", push_prefix}, {"CHENGLAN_APPID", m_state->m_scenario.appid}};
}

void SimulatedService::ScanNow()
{
    std::lock_guard lock(m_state->m_mutex);
    // A login already scanned keeps its first scan_time; listeners are notified either way.
    if (LoginCode* login = m_state->CurrentLogin(); login != nullptr && !login->scanned) {
        login->scanned = true;
        login->scan_time = Clock::now();
    }
    m_state->m_changed.notify_all();
}

void SimulatedService::ConfirmNow()
{
    std::lock_guard lock(m_state->m_mutex);
    if (LoginCode* login = m_state->CurrentLogin()) {
        // scan_time is set only when the scan happens here.
        if (!login->scanned) {
            login->scanned = true;
            login->scan_time = Clock::now();
        }
        login->confirmed = true;
    }
    m_state->m_changed.notify_all();
}

void SimulatedService::ExpireQrCode()
{
    std::lock_guard lock(m_state->m_mutex);
    if (LoginCode* login = m_state->CurrentLogin()) {
        login->expired = true;
    }
    m_state->m_changed.notify_all();
}

void SimulatedService::DeliverMessage(ScenarioMessage message)
{
    std::lock_guard lock(m_state->m_mutex);
    // Without a live session, the message waits in m_undelivered instead.
    if (Session* session = m_state->LiveSession()) {
        session->pending.push_back(std::move(message));
    } else {
        m_state->m_undelivered.push_back(std::move(message));
    }
    m_state->m_changed.notify_all();
}

void SimulatedService::EndSession()
{
    std::lock_guard lock(m_state->m_mutex);
    if (Session* session = m_state->LiveSession()) {
        // Only the live flag changes: the session stays in m_sessions, so CurrentSession still
        // returns its keys with live false.
        session->keys.live = false;
    }
    m_state->m_changed.notify_all();
}

void SimulatedService::SetSendResult(std::string user_name, int ret)
{
    std::lock_guard lock(m_state->m_mutex);
    // A later call for the same user name replaces the earlier ret; nothing waits on this, so
    // there is no notify.
    m_state->m_send_ret[std::move(user_name)] = ret;
}

void SimulatedService::InjectFault(Endpoint endpoint, Fault fault, std::size_t times)
{
    std::lock_guard lock(m_state->m_mutex);
    // Appends times copies behind any faults already queued; times 0 adds nothing.
    m_state->m_faults[endpoint].insert(m_state->m_faults[endpoint].end(), times, fault);
}

void SimulatedService::ClearFaults(Endpoint endpoint)
{
    std::lock_guard lock(m_state->m_mutex);
    // A request that has already taken its fault in Serve keeps it.
    m_state->m_faults[endpoint].clear();
}

void SimulatedService::ReleaseHeld()
{
    std::lock_guard lock(m_state->m_mutex);
    // Counted rather than flagged; see HeldUntilReleased.
    m_state->m_releases++;
    m_state->m_changed.notify_all();
}

void SimulatedService::ScriptSyncCheck(std::string retcode, std::string selector)
{
    std::lock_guard lock(m_state->m_mutex);
    // Queued at the back, so answers come out in call order.
    m_state->m_scripted_sync_checks.emplace_back(std::move(retcode), std::move(selector));
    m_state->m_changed.notify_all();
}

std::vector<RecordedRequest> SimulatedService::Requests() const
{
    std::lock_guard lock(m_state->m_mutex);
    // Returns a copy, so the caller may read it without holding the lock.
    return m_state->m_requests;
}

std::vector<RecordedRequest> SimulatedService::Requests(Endpoint endpoint) const
{
    std::lock_guard lock(m_state->m_mutex);
    std::vector<RecordedRequest> found;
    std::copy_if(m_state->m_requests.begin(), m_state->m_requests.end(), std::back_inserter(found),
                 [&](const RecordedRequest& request) { return request.endpoint == endpoint; });
    return found;
}

std::size_t SimulatedService::RequestCount(Endpoint endpoint) const
{
    std::lock_guard lock(m_state->m_mutex);
    // Counts arrivals, answered or not.
    return static_cast<std::size_t>(std::count_if(
        m_state->m_requests.begin(), m_state->m_requests.end(),
        [&](const RecordedRequest& request) { return request.endpoint == endpoint; }));
}

std::vector<Problem> SimulatedService::Problems() const
{
    std::lock_guard lock(m_state->m_mutex);
    return m_state->m_problems;
}

std::vector<SentMessage> SimulatedService::SentMessages() const
{
    std::lock_guard lock(m_state->m_mutex);
    return m_state->m_sent;
}

std::vector<ScenarioMember> SimulatedService::Members() const
{
    std::lock_guard lock(m_state->m_mutex);
    return m_state->m_members;
}

SessionKeys SimulatedService::CurrentSession() const
{
    std::lock_guard lock(m_state->m_mutex);
    // The last session made, whether live or not; empty keys only before any session exists.
    return m_state->m_sessions.empty() ? SessionKeys{} : m_state->m_sessions.back().keys;
}

std::string SimulatedService::CurrentUuid() const
{
    std::lock_guard lock(m_state->m_mutex);
    // The uuid of the last login made, or empty before the first.
    return m_state->m_logins.empty() ? std::string() : m_state->m_logins.back().uuid;
}

bool SimulatedService::WaitUntil(
    const std::function<bool(const std::vector<RecordedRequest>&)>& predicate,
    std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->m_mutex);
    // The predicate is tested before sleeping and after each notify, all under the lock, so it
    // must not call members that lock. The result is its last value, so false means the timeout
    // passed.
    return m_state->m_changed.wait_for(lock, timeout,
                                       [&] { return predicate(m_state->m_requests); });
}

bool SimulatedService::WaitForRequest(Endpoint endpoint, std::size_t count,
                                      std::chrono::milliseconds timeout) const
{
    return WaitUntil(
        [&](const std::vector<RecordedRequest>& requests) {
            return static_cast<std::size_t>(std::count_if(
                       requests.begin(), requests.end(),
                       [&](const RecordedRequest& r) { return r.endpoint == endpoint; })) >= count;
        },
        timeout);
}

bool SimulatedService::WaitForAnswer(Endpoint endpoint, std::size_t count,
                                     std::chrono::milliseconds timeout) const
{
    return WaitUntil(
        [&](const std::vector<RecordedRequest>& requests) {
            return static_cast<std::size_t>(std::count_if(
                       requests.begin(), requests.end(), [&](const RecordedRequest& r) {
                           // answered is set once Serve has built the answer, which can be before
                           // the robot receives it.
                           return r.endpoint == endpoint && r.answered;
                       })) >= count;
        },
        timeout);
}

void SimulatedService::SetRequestObserver(std::function<void(const RecordedRequest&)> observer)
{
    std::lock_guard lock(m_state->m_mutex);
    // A request already past its copy of the observer in Serve still calls the previous one.
    m_state->m_observer = std::move(observer);
}

} // namespace chenglan::sim
