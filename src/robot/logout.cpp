#include "platform/inet/cookie_store.h"
#include "robot/network_flows.h"
#include "robot/protocol/service_urls.h"
#include "robot/robot.h"
#include "robot/sync.h"
#include "robot/worker_context.h"
#include "web/http_request.h"

#include <utility>

namespace chenglan {

namespace {

// What the logout's requests carry, taken at the press: the ended session's keys and jar, and
// the cookies that the system store would send with the start page.
struct EndedSession
{
    SessionFields fields;
    GbkText startPageCookies;
};

// Tells the service that the session ends, in order: the logout, then the start page. Both
// work on copies, so nothing they bring back, however late, reaches the new login: not its
// fields, not its jar, not the store that it cleared before its own requests.
void LogoutSession(Robot& robot, const EndedSession& ended, std::stop_token stop)
{
    WorkerContext worker(robot, stop);
    GbkText jar = ended.fields.Cookies;
    HttpRequestParams logout;
    logout.Url = urls::Logout(ended.fields);
    logout.Method = HttpMethodPost;
    logout.Body = urls::LogoutBody(ended.fields);
    logout.Cookies = &jar;
    logout.Stop = worker.Flag();
    HttpRequest(logout);
    if (worker.Stopped()) {
        return;
    }
    GbkText cookies = ended.startPageCookies;
    HttpRequestParams startPage;
    startPage.Url = urls::StartPage(ended.fields);
    startPage.Cookies = &cookies;
    startPage.Stop = worker.Flag();
    HttpRequest(startPage);
}

} // namespace

void LogoutBranch(Robot& robot)
{
    // Taken before the new login starts: it clears the store's cookies of the web host.
    EndedSession ended{robot.Session().Snapshot(), GbkText()};
    ended.startPageCookies = CookiesSentWith(urls::StartPage(ended.fields)).value_or("");
    // The lost-session steps, here and now: a send under way stops before the list or the
    // session changes (no message goes out with the next login's keys, no status lands in its
    // list), the list empties, the windows go back to the login state and the fresh QR login
    // starts, whatever the network does. Starting it ends the ended session's long poll (its
    // request aborted) before the service hears of the logout, so that poll neither reports
    // the loss itself nor starts a second login worker.
    RunLostSessionSteps(robot);
    // The requests run on a worker of their own: the UI thread never waits on the network, and
    // neither does the new login. Stopping the sends leaves it alone.
    robot.Workers().StartLogoutWorker([&robot, ended = std::move(ended)](std::stop_token stop) {
        LogoutSession(robot, ended, stop);
    });
}

} // namespace chenglan
