/*
 * Tests the login window on a RobotFixture. It does not exist until the login button is pressed,
 * and its size, flags, owner and two controls follow a fixed layout. Closing it or pressing Escape
 * only hides it, and a second press shows the same window without another login worker. The press
 * also restores a minimised main window, the window can be dragged by its background, and it is
 * destroyed with the main window.
 */
#include "robot/handlers.h"
#include "robot_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <vector>

namespace chenglan::testing {
namespace {

class LoginWindowTest : public RobotFixture
{
protected:
    // Clicks the real button, so each test goes through the same handler a user's press does.
    void PressLoginButton() { Control<QPushButton>(controls::kLoginButton)->click(); }
};

TEST_F(LoginWindowTest, NotLoadedUntilTheLoginButtonIsPressed)
{
    EXPECT_EQ(LoginWindow(), nullptr);
    // The login worker starts only with the press, so none exists yet.
    EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 0u);
}

TEST_F(LoginWindowTest, HoldsThePictureBoxAndTheStatusLabel)
{
    PressLoginButton();
    QWidget* window = LoginWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("登陆窗口"));
    EXPECT_EQ(window->size(), QSize(400, 466));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Owned by the main window.
    EXPECT_EQ(window->parentWidget(), MainWindow());

    auto* picture = Control<QLabel>(controls::kQrPicture);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 400, 400));
    EXPECT_TRUE(picture->hasScaledContents());
    EXPECT_EQ(picture->frameShape(), QFrame::NoFrame);

    auto* label = Control<QLabel>(controls::kLoginStatusLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(16, 408, 360, 32));
    EXPECT_EQ(Gui().GetCaption(controls::kLoginStatusLabel), Gbk("透明标签"));
    // Polishing applies the widget's style first; without it the font and colour read below may
    // still be the defaults.
    label->ensurePolished();
    EXPECT_EQ(label->font().pixelSize(), 16);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Masks out other alignment flags, so only the centring on both axes is compared.
    EXPECT_EQ(label->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask),
              Qt::AlignHCenter | Qt::AlignVCenter);
    // The two status labels are different controls.
    EXPECT_NE(Gui().FindControl(controls::kMainStatusLabel), label);
}

TEST_F(LoginWindowTest, ClosingOrEscapeOnlyHidesItAndASecondPressStartsNoWorker)
{
    PressLoginButton();
    QWidget* window = LoginWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
    // A caption set before hiding must survive the second press, showing that the same window came
    // back.
    Gui().SetCaption(controls::kLoginStatusLabel, Gbk("扫描成功！"));

    struct Closer
    {
        const char* name;
        void (*close)(QWidget*);
    };
    const std::vector<Closer> closers = {
        {"title bar close", [](QWidget* w) { w->close(); }},
        {"Esc",
         [](QWidget* w) {
             w->activateWindow();
             // Escape goes to the active window, so the test waits for activation first; the
             // ASSERT here returns only from this lambda.
             ASSERT_TRUE(QTest::qWaitForWindowActive(w));
             QTest::keyClick(w, Qt::Key_Escape);
         }},
    };
    for (const Closer& closer : closers) {
        SCOPED_TRACE(closer.name);
        ASSERT_TRUE(window->isVisible());
        closer.close(window);
        // Lets the close or key event be handled before checking.
        QApplication::processEvents();
        EXPECT_EQ(LoginWindow(), window); // still loaded
        EXPECT_FALSE(window->isVisible());
        EXPECT_NE(MainWindow(), nullptr);
        // Hiding the login window must not start the shutdown that closing the main window starts.
        EXPECT_FALSE(Gui().IsShuttingDown());

        PressLoginButton();
        EXPECT_EQ(LoginWindow(), window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Gui().GetCaption(controls::kLoginStatusLabel), Gbk("扫描成功！"));
        // Still 1: showing the window again starts no second login worker.
        EXPECT_EQ(robot().Workers().LoginWorkersStarted(), 1u);
    }
}

TEST_F(LoginWindowTest, LoginBranchRestoresAMinimisedMainWindow)
{
    MainWindow()->showMinimized();
    // The press must move the placement from its minimised value 2 to 0 and leave the main window
    // shown.
    ASSERT_EQ(Gui().GetPlacement(controls::kMainWindow), 2);
    PressLoginButton();
    EXPECT_EQ(Gui().GetPlacement(controls::kMainWindow), 0);
    EXPECT_TRUE(MainWindow()->isVisible());
}

TEST_F(LoginWindowTest, DraggingTheBackgroundMovesTheWindow)
{
    PressLoginButton();
    QWidget* window = LoginWindow();
    ASSERT_NE(window, nullptr);
    QPoint before = window->pos();
    // (200, 450) is below the 400-pixel picture and below the label's bottom edge at 408 + 32 =
    // 440, so the press lands on the background; the move is then (30, 20).
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(200, 450));
    QTest::mouseMove(window, QPoint(230, 470));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(230, 470));
    EXPECT_NE(window->pos(), before);
}

TEST_F(LoginWindowTest, GoesWithTheMainWindow)
{
    PressLoginButton();
    // QPointer clears itself when the widget is deleted, so the wait can tell destruction apart
    // from hiding.
    QPointer<QWidget> window = LoginWindow();
    ASSERT_FALSE(window.isNull());
    MainWindow()->close();
    // Deletion may happen in a later pass of the event loop, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_TRUE(Gui().IsShuttingDown());
}

} // namespace
} // namespace chenglan::testing
