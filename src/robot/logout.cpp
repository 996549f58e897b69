#include "robot/controls.h"
#include "robot/flows.h"
#include "robot/protocol/service_urls.h"
#include "robot/robot.h"
#include "robot/session_requests.h"
#include "robot/sync.h"
#include "robot/worker_context.h"
#include "web/http_request.h"

namespace chenglan {

namespace {

// Tells the service that the session ends, off the UI thread, then sets the windows back for
// a new login.
void LogoutSession(Robot& robot, std::stop_token stop)
{
    WorkerContext worker(robot, stop);
    SessionFields session = robot.Session().Snapshot();
    RequestWithSessionJar(worker, urls::Logout(session), HttpMethodPost, urls::LogoutBody(session));
    if (worker.Stopped()) {
        return;
    }
    HttpRequestParams startPage;
    startPage.Url = urls::StartPage(session);
    startPage.Stop = worker.Flag();
    HttpRequest(startPage);
    if (worker.Stopped()) {
        return;
    }
    RunLostSessionSteps(robot);
}

} // namespace

void LogoutBranch(Robot& robot)
{
    robot.Gui().ListViewDeleteAllItems(controls::kContactList);
    // The ended session's long poll stops at once (its request aborted), so it neither
    // reports the loss itself nor starts a second login worker.
    robot.Workers().StopLoginWorker();
    // The requests run on a worker of their own, as a send does: the UI thread never waits on
    // the network.
    robot.Workers().StartSendWorker([&robot](std::stop_token stop) { LogoutSession(robot, stop); });
}

} // namespace chenglan
