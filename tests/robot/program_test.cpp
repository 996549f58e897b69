/*
 * Tests RunProgram's shutdown path. A login worker keeps reading a control and a send worker
 * blocks until its stop token fires, then the main window is closed after 50 ms. RunProgram must
 * return 0 only after both workers have ended, and each worker still sees the sid in the session.
 * Afterwards no worker runs, the sid is empty and the main window is gone.
 */
#include "robot/program.h"
#include "robot_fixture.h"

#include <QTimer>
#include <atomic>

namespace chenglan::testing {
namespace {

TEST_F(RobotFixture, ClosingTheMainWindowJoinsEveryWorkerBeforeTheRecordIsFreed)
{
    robot().Session().Set(&SessionFields::Sid, "sid");
    std::atomic<bool> loginEnded{false};
    std::atomic<bool> sendEnded{false};
    std::atomic<bool> sidAtEnd{false};
    // A login worker that keeps reading controls and a send worker blocked on its stop token:
    // neither may hold up the end.
    robot().Workers().StartLoginWorker([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            Gui().GetCaption(controls::kLoginButton);
        }
        // Recorded after the stop request, so it is true only if the session is cleared after the
        // workers are joined.
        sidAtEnd = robot().Session().Get(&SessionFields::Sid) == "sid";
        loginEnded = true;
    });
    robot().Workers().StartSendWorker([&](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is never true, so this wait returns only when a stop is requested on the
        // token.
        wake.wait(lock, stop, [] { return false; });
        sendEnded = true;
    });
    QTimer::singleShot(50, MainWindow(), &QWidget::close);
    EXPECT_EQ(RunProgram(robot()), 0);
    EXPECT_TRUE(loginEnded.load());
    EXPECT_TRUE(sendEnded.load());
    EXPECT_TRUE(sidAtEnd.load());
    EXPECT_EQ(robot().Workers().RunningCount(), 0u);
    EXPECT_EQ(robot().Session().Get(&SessionFields::Sid), "");
    EXPECT_EQ(MainWindow(), nullptr);
}

} // namespace
} // namespace chenglan::testing
