/*
 * Window event handlers run on the UI thread, changing controls through robot.Gui() and passing
 * network work to the robot's flows or its login worker. The login button chooses logging in or
 * out by its caption alone. The login window is hidden rather than closed, and its creation starts
 * a login worker.
 */
#include "robot/handlers.h"

#include "robot/controls.h"
#include "robot/protocol/service_texts.h"
#include "robot/robot.h"
#include "robot/skins/skin.h"

namespace chenglan {

void OnMainWindowCreated(Robot&)
{
    ApplyEmbeddedSkin(9);
    EnableSkinAero();
}

void OnMainWindowDestroying(Robot&) {}

void OnContactListRightButtonDown(Robot& robot, int, int, int)
{
    robot.Gui().ShowPopupMenu(controls::kMainWindow, controls::kContactMenu);
}

void OnSelectAllMenu(Robot& robot)
{
    gui::Runtime& gui = robot.Gui();
    int rows = gui.ListViewGetItemCount(controls::kContactList);
    for (int row = 0; row < rows; ++row) {
        gui.ListViewSetStateImage(controls::kContactList, row, gui::kRowChecked);
    }
}

void OnInvertSelectionMenu(Robot& robot)
{
    gui::Runtime& gui = robot.Gui();
    int rows = gui.ListViewGetItemCount(controls::kContactList);
    for (int row = 0; row < rows; ++row) {
        int state = gui.ListViewGetStateImage(controls::kContactList, row);
        // Any state other than unchecked becomes unchecked, so a row in some third state also ends
        // up unchecked.
        gui.ListViewSetStateImage(controls::kContactList, row,
                                  state == gui::kRowUnchecked ? gui::kRowChecked
                                                              : gui::kRowUnchecked);
    }
}

void OnLoginButtonClicked(Robot& robot)
{
    // The caption is the only record of whether a session runs.
    GbkText caption = robot.Gui().GetCaption(controls::kLoginButton);
    if (caption == texts::LogoutCaption()) {
        // Logout goes through the flow set, so tests of the windows alone can supply their own
        // branch.
        robot.Flows().logoutBranch(robot);
    } else {
        LoginBranch(robot);
    }
}

void LoginBranch(Robot& robot)
{
    gui::Runtime& gui = robot.Gui();
    gui.LoadWindow(controls::kLoginWindow, controls::kMainWindow, false);
    gui.SetVisible(controls::kLoginWindowUnit, true);
    gui.SetPlacement(controls::kMainWindow, static_cast<int>(gui::Placement::Normal));
}

void OnClearButtonClicked(Robot& robot)
{
    robot.Gui().SetContent(controls::kMessageLog, GbkText());
}

void OnButton1Clicked(Robot&) {}

void OnLoginWindowCreated(Robot& robot)
{
    robot.StartLoginWorker();
}

bool OnLoginWindowCloseQuery(Robot& robot)
{
    robot.Gui().SetVisible(controls::kLoginWindowUnit, false);
    // Returning false refuses the close, so the window stays loaded and the next LoginBranch only
    // has to show it again.
    return false;
}

} // namespace chenglan
