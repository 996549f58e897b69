/*
 * Builds the main and login windows from their designer forms and registers both with the robot's
 * gui runtime. Each registration gives a factory that takes the owner widget and a callback run
 * once the window is created. The main window's buttons, menu actions and contact-list right click
 * go to the robot's handlers, while the login window gets a close query. Every handler lambda
 * holds the Robot by reference, so the robot must outlive both windows.
 */
#include "robot/windows.h"

#include "platform/gui/window_behaviour.h"
#include "robot/controls.h"
#include "robot/handlers.h"
#include "robot/robot.h"
#include "ui_login_window.h"
#include "ui_main_window.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>

namespace chenglan {

namespace {

// One width per contact-list column, left to right. The loop below sets exactly five, so a new
// column needs both a width here and a larger loop bound.
constexpr int kContactColumnWidths[] = {50, 120, 120, 100, 80};

QWidget* CreateMainWindow(Robot& robot, QWidget* owner)
{
    // The form object only sets the window up: setupUi parents the widgets it creates to window,
    // so the form may go out of scope on return.
    auto* window = new QMainWindow(owner);
    Ui::MainWindowForm form;
    form.setupUi(window);
    // A fixed frame with minimise and close but no maximise.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
    window->setFixedSize(850, 661);
    // 菜单1 is only ever a pop-up: its menu bar never shows.
    form.菜单栏->hide();

    QHeaderView* header = form.好友列表框->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Interactive lets the user drag the column borders; the widths set below are only the
    // starting ones.
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < 5; ++column) {
        header->resizeSection(column, kContactColumnWidths[column]);
    }

    // Passing window as the context object ties each connection to the window's life: Qt drops the
    // connection when the window is destroyed.
    QObject::connect(form.按钮2, &QPushButton::clicked, window,
                     [&robot] { OnClearButtonClicked(robot); });
    QObject::connect(form.登陆按钮, &QPushButton::clicked, window,
                     [&robot] { OnLoginButtonClicked(robot); });
    QObject::connect(form.发送按钮, &QPushButton::clicked, window,
                     [&robot] { robot.Flows().sendButtonClicked(robot); });
    QObject::connect(form.按钮1, &QPushButton::clicked, window,
                     [&robot] { OnButton1Clicked(robot); });
    QObject::connect(form.全选, &QAction::triggered, window, [&robot] { OnSelectAllMenu(robot); });
    QObject::connect(form.反选, &QAction::triggered, window,
                     [&robot] { OnInvertSelectionMenu(robot); });
    gui::OnRightButtonDown(form.好友列表框, [&robot](int x, int y, int keys) {
        OnContactListRightButtonDown(robot, x, y, keys);
    });
    // The main window has no close query, Escape closes it, and it cannot be dragged by its
    // background.
    gui::InstallWindowBehaviour(
        window, gui::WindowBehaviour{.closeQuery = {},
                                     .destroying = [&robot] { OnMainWindowDestroying(robot); },
                                     .escapeCloses = true,
                                     .dragByBackground = false});
    return window;
}

QWidget* CreateLoginWindow(Robot& robot, QWidget* owner)
{
    // Owned by the main window, so it goes when the main window goes.
    auto* window = new QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                          Qt::WindowStaysOnTopHint);
    Ui::LoginWindowForm form;
    form.setupUi(window);
    window->setFixedSize(400, 466);
    // Unlike the main window, the login window can be dragged by its background, and its closing
    // first asks OnLoginWindowCloseQuery.
    gui::InstallWindowBehaviour(
        window,
        gui::WindowBehaviour{.closeQuery = [&robot] { return OnLoginWindowCloseQuery(robot); },
                             .destroying = {},
                             .escapeCloses = true,
                             .dragByBackground = true});
    return window;
}

} // namespace

void RegisterWindows(Robot& robot)
{
    gui::Runtime& gui = robot.Gui();
    gui.RegisterWindow(
        controls::kMainWindow, [&robot](QWidget* owner) { return CreateMainWindow(robot, owner); },
        [&robot] { OnMainWindowCreated(robot); });
    gui.RegisterWindow(
        controls::kLoginWindow,
        [&robot](QWidget* owner) { return CreateLoginWindow(robot, owner); },
        [&robot] { OnLoginWindowCreated(robot); });
}

} // namespace chenglan
