/*
 * Tests a gui::Runtime that worker threads drive while the UI thread keeps processing events. Each
 * worker wraps its calls in a gui::StopTokenScope built from its jthread's token, so a stop
 * request can end a call that is still waiting. The tests check that writes reach the Qt widgets
 * in the order they were made and that reads return their values. They also check that a modal
 * message box's own loop still runs worker writes. A read blocked on the UI thread returns an
 * empty or zero value on shutdown or on a stop request, and later calls do nothing. AtFirstWakeUp
 * hooks the runtime's first queued meta-call, so a test can act while a worker's read is still
 * pending.
 */
#include "platform/gui/stop_token_scope.h"
#include "robot_fixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace chenglan::testing {
namespace {

using namespace std::chrono_literals;

// Runs body on a thread of its own, as a worker does, while the UI thread keeps dispatching.
void RunOnWorker(gui::Runtime& gui, const std::function<void()>& body)
{
    // Set only after the final read returns, so the wait below ends only once every job the body
    // queued has run on the UI thread.
    std::atomic<bool> done{false};
    // If the assertion below fails and the function returns early, the jthread destructor requests
    // stop and joins, and the stop token lets a still-pending call end.
    std::jthread worker([&](std::stop_token stop) {
        gui::StopTokenScope scope(stop);
        body();
        // A read waits for every write made before it: none is left queued after this one.
        gui.GetVisible(controls::kMainWindowUnit);
        done = true;
    });
    // The UI thread must keep dispatching here, because the worker's reads wait for jobs that only
    // this thread runs; a plain join would never return. The wait gives up after 20 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
}

TEST_F(RobotFixture, WritesFromAWorkerReachTheWidgetsAndReadsReturnThem)
{
    // Mixes a character outside the basic plane with doubled spaces to check that the text comes
    // back unchanged after the round trip through a widget.
    const GbkText nick = Gbk("测试😀  登陆成功！");
    RunOnWorker(Gui(), [&] {
        Gui().SetCaption(controls::kMainStatusLabel, nick);
        Gui().SetCaption(controls::kLoginButton, Gbk("注销"));
        // The "\r\n" line break must come back the same from GetContent below.
        Gui().SetContent(controls::kSendBox, Gbk("你好\r\n世界"));
        // Reads made after writes on the same worker see those writes, because each read waits for
        // every job queued before it.
        EXPECT_EQ(Gui().GetCaption(controls::kMainStatusLabel), nick);
        EXPECT_EQ(Gui().GetCaption(controls::kLoginButton), Gbk("注销"));
        EXPECT_EQ(Gui().GetContent(controls::kSendBox), Gbk("你好\r\n世界"));
        EXPECT_TRUE(Gui().GetVisible(controls::kSendBox));
    });
    // Back on the UI thread, the widgets themselves hold the converted text, not only the
    // runtime's answers.
    EXPECT_EQ(Control<QLabel>(controls::kMainStatusLabel)->text(),
              QString::fromUtf8("测试😀  登陆成功！"));
    EXPECT_EQ(Control<QPushButton>(controls::kLoginButton)->text(), QStringLiteral("注销"));
}

TEST_F(RobotFixture, AWorkerFillsThousandsOfRowsInOneStep)
{
    // All 3000 rows go in through a single ListViewInsertRows call.
    constexpr int kRows = 3000;
    std::vector<TextArray> rows;
    for (int i = 0; i < kRows; ++i) {
        // Each row has four cells while ListViewGetRows reports five per row; the cell with no
        // value given, status among them, reads back empty.
        rows.push_back({std::to_string(i), Gbk("昵称") + std::to_string(i), "alias",
                        "@user" + std::to_string(i)});
    }
    RunOnWorker(Gui(), [&] {
        Gui().ListViewInsertRows(controls::kContactList, rows);
        Gui().ListViewSetItemText(controls::kContactList, 7, controls::kColumnStatus,
                                  Gbk("发送成功"));
        // Only row 5 is checked; row 6 reads unchecked by default.
        Gui().ListViewSetStateImage(controls::kContactList, 5, gui::kRowChecked);
        EXPECT_EQ(Gui().ListViewGetItemCount(controls::kContactList), kRows);
        EXPECT_EQ(Gui().ListViewGetStateImage(controls::kContactList, 5), gui::kRowChecked);
        EXPECT_EQ(Gui().ListViewGetStateImage(controls::kContactList, 6), gui::kRowUnchecked);
        // Row index kRows is one past the last row: the state read returns kRowNoCheckState and
        // the text read returns "" instead of failing.
        EXPECT_EQ(Gui().ListViewGetStateImage(controls::kContactList, kRows),
                  gui::kRowNoCheckState);
        EXPECT_EQ(Gui().ListViewGetItemText(controls::kContactList, 7, controls::kColumnStatus),
                  Gbk("发送成功"));
        EXPECT_EQ(Gui().ListViewGetItemText(controls::kContactList, 9, controls::kColumnNickName),
                  Gbk("昵称9"));
        EXPECT_EQ(Gui().ListViewGetItemText(controls::kContactList, kRows, 0), "");
        std::vector<gui::ListRow> copy = Gui().ListViewGetRows(controls::kContactList);
        ASSERT_EQ(copy.size(), static_cast<std::size_t>(kRows));
        ASSERT_EQ(copy[kRows - 1].cells.size(), 5u);
        // The last row is index 2999, so its user name cell holds "@user2999".
        EXPECT_EQ(copy[kRows - 1].cells[controls::kColumnUserName], "@user2999");
        EXPECT_EQ(copy[kRows - 1].cells[controls::kColumnStatus], "");
    });
    EXPECT_EQ(Control<QTableWidget>(controls::kContactList)->rowCount(), kRows);
}

TEST_F(RobotFixture, WorkerWritesArriveInTheOrderMade)
{
    RunOnWorker(Gui(), [&] {
        for (int i = 0; i < 200; ++i) {
            // 200 captions in a row: the final caption reading "199" shows that no older write
            // landed after a newer one.
            Gui().SetCaption(controls::kMainStatusLabel, std::to_string(i));
        }
        // ListViewInsertItem returns 0 only if the delete has already run, which checks the order
        // of a write followed by a write that returns a value.
        Gui().ListViewDeleteAllItems(controls::kContactList);
        int row = Gui().ListViewInsertItem(controls::kContactList);
        EXPECT_EQ(row, 0);
        Gui().ListViewSetItemText(controls::kContactList, row, controls::kColumnNumber, "0");
    });
    // RunOnWorker's last read already drained the queue, so the UI thread reads the final state
    // directly.
    EXPECT_EQ(Gui().GetCaption(controls::kMainStatusLabel), "199");
    EXPECT_EQ(Gui().ListViewGetItemText(controls::kContactList, 0, 0), "0");
}

TEST_F(RobotFixture, WritesFromAWorkerLandWhileAMessageBoxIsOpen)
{
    // -1 means ShowMessageBox has not returned yet.
    std::atomic<int> result{-1};
    std::jthread asker([&](std::stop_token stop) {
        gui::StopTokenScope scope(stop);
        result = Gui().ShowMessageBox(Gbk("未选中目标群！请检查！"), gui::kMessageBoxExclamationOk,
                                      std::nullopt, controls::kMainWindow);
    });
    // The box counts as open once it is the active modal widget.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }));
    // The writer starts only after the box is open, so its writes must be run by the box's own
    // event loop.
    std::jthread writer([&](std::stop_token stop) {
        gui::StopTokenScope scope(stop);
        for (int i = 0; i < 100; ++i) {
            Gui().SetCaption(controls::kMainStatusLabel, std::to_string(i));
        }
    });
    // The box's own loop runs the writes; nothing waits for it to close.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Control<QLabel>(controls::kMainStatusLabel)->text() == "99"; }));
    // The box is still open, so the asker is still blocked inside ShowMessageBox.
    EXPECT_EQ(result.load(), -1);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Answering lets the asker's call return, so its thread can be joined when the test ends.
    box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.load() != -1; }));
}

// Runs the action on the UI thread when the runtime is first woken to run a job of another
// thread, before that job runs: a worker's read is then queued and waiting for its answer.
class AtFirstWakeUp : public QObject
{
public:
    AtFirstWakeUp(QObject& runtime, std::function<void()> action)
        : m_runtime(runtime), m_action(std::move(action))
    {
        QApplication::processEvents(); // nothing queued earlier counts
        m_runtime.installEventFilter(this);
    }
    // Removes the filter, so a later event cannot run an action whose captured test locals are
    // gone.
    ~AtFirstWakeUp() override { m_runtime.removeEventFilter(this); }
    AtFirstWakeUp(const AtFirstWakeUp&) = delete;
    AtFirstWakeUp& operator=(const AtFirstWakeUp&) = delete;

    // Processes events for up to 10 s so the filter gets its chance; returns false if no meta-call
    // arrived in that time.
    bool Wait()
    {
        return QTest::qWaitFor([this] { return m_done; }, 10000);
    }

protected:
    // Sees every event sent to the runtime object. The first QEvent::MetaCall, the way a
    // cross-thread job arrives, fires the action once, before that event is delivered, so the job
    // has not run yet. The event still passes on afterwards.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::MetaCall) {
            m_done = true;
            m_action();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QObject& m_runtime;
    std::function<void()> m_action;
    // Set before the action runs, so a meta-call that arrives during the action cannot fire it a
    // second time.
    bool m_done = false;
};

TEST_F(RobotFixture, AReadFromAWorkerReturnsWhenTheRuntimeShutsDown)
{
    // Carries the worker's read result over to the action, which runs on the UI thread.
    std::promise<GbkText> read;
    std::future<GbkText> result = read.get_future();
    bool returned = false;
    // The UI thread does not run the read's job: only the shutdown can end the wait.
    AtFirstWakeUp shutdown(Gui(), [&] {
        // The read's job is held undelivered inside the filter, so only BeginShutdown can release
        // the worker.
        Gui().BeginShutdown();
        // Ready within 5 s only if the read returned without its job ever running.
        returned = result.wait_for(5s) == std::future_status::ready;
    });
    std::jthread worker([&](std::stop_token stop) {
        gui::StopTokenScope scope(stop);
        read.set_value(Gui().GetCaption(controls::kLoginButton));
    });
    ASSERT_TRUE(shutdown.Wait());
    ASSERT_TRUE(returned);
    // A read ended by shutdown yields empty text.
    EXPECT_EQ(result.get(), "");
    worker.join();
    // Later reads and writes from workers return at once too.
    GbkText late = "unset";
    std::jthread after([&](std::stop_token stop) {
        gui::StopTokenScope scope(stop);
        // After shutdown the write is dropped and the read returns "" at once, so neither call
        // blocks this thread.
        Gui().SetCaption(controls::kLoginButton, "x");
        late = Gui().GetCaption(controls::kLoginButton);
    });
    after.join();
    EXPECT_EQ(late, "");
    // Runs anything that might still be queued; the button must keep the caption it had before the
    // test.
    QApplication::processEvents();
    EXPECT_EQ(Control<QPushButton>(controls::kLoginButton)->text(), QStringLiteral("登陆"));
}

TEST_F(RobotFixture, AReadFromAWorkerReturnsWhenItsStopIsRequested)
{
    std::promise<int> read;
    std::future<int> result = read.get_future();
    bool returned = false;
    // Declared before the filter so its action can reach the thread; the thread is assigned after
    // the filter is installed.
    std::jthread worker;
    AtFirstWakeUp stopWorker(Gui(), [&] {
        // Requests stop on the jthread's own stop source, which the worker's StopTokenScope
        // exposes to the runtime.
        worker.request_stop();
        returned = result.wait_for(5s) == std::future_status::ready;
        if (!returned) {
            // If the stop did not end the read, the worker would stay blocked and joining it would
            // hang; shutting down releases it.
            Gui().BeginShutdown(); // lets the test end
        }
    });
    worker = std::jthread([&](std::stop_token stop) {
        gui::StopTokenScope scope(stop);
        read.set_value(Gui().ListViewGetItemCount(controls::kContactList));
        // A stopped worker writes nothing more.
        Gui().SetCaption(controls::kMainStatusLabel, "late");
    });
    ASSERT_TRUE(stopWorker.Wait());
    ASSERT_TRUE(returned);
    // A read ended by a stop reports zero items.
    EXPECT_EQ(result.get(), 0);
    worker.join();
    QApplication::processEvents();
    // The caption is unchanged after the queue is processed, so the "late" write made after the
    // stop never took effect.
    EXPECT_EQ(Gui().GetCaption(controls::kMainStatusLabel), Gbk("未登录"));
}

TEST_F(RobotFixture, MessageBoxFromAWorkerWaitsForTheUser)
{
    std::atomic<int> result{-1};
    std::jthread worker([&](std::stop_token stop) {
        gui::StopTokenScope scope(stop);
        result = Gui().ShowMessageBox(Gbk("未选中目标群！请检查！"), gui::kMessageBoxExclamationOk,
                                      std::nullopt, controls::kMainWindow);
    });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        box = MainWindow()->findChild<QMessageBox*>();
        return box != nullptr && box->isVisible();
    }));
    // The title, icon, modality and single OK button are what kMessageBoxExclamationOk and the
    // main window as owner produce.
    EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
    EXPECT_EQ(box->text(), QStringLiteral("未选中目标群！请检查！"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(result.load(), -1); // still waiting
    box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.load() != -1; }));
    // Answering with OK makes ShowMessageBox return 1.
    EXPECT_EQ(result.load(), 1);
}

TEST_F(RobotFixture, MessageBoxWaitEndsWhenTheMainWindowCloses)
{
    std::atomic<int> result{-1};
    std::jthread worker([&](std::stop_token stop) {
        gui::StopTokenScope scope(stop);
        // Called with only the text, so the box is shown without the main window passed as its
        // owner.
        result = Gui().ShowMessageBox(Gbk("未选中目标群！请检查！"));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }));
    // Closing the main window must end the worker's wait even though nobody answered the box.
    MainWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.load() != -1; }));
    // A wait that ends without an answer returns 0.
    EXPECT_EQ(result.load(), 0);
    // The box had no owner: close it ourselves.
    if (QWidget* box = QApplication::activeModalWidget()) {
        box->close();
    }
}

} // namespace
} // namespace chenglan::testing
