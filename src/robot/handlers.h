#pragma once

namespace chenglan {

class Robot;

// Event handlers of the two windows; all run on the UI thread.
void OnMainWindowCreated(Robot& robot);
void OnMainWindowDestroying(Robot& robot);
void OnContactListRightButtonDown(Robot& robot, int x, int y, int keys);
void OnSelectAllMenu(Robot& robot);
void OnInvertSelectionMenu(Robot& robot);
void OnLoginButtonClicked(Robot& robot);
void OnClearButtonClicked(Robot& robot);
void OnButton1Clicked(Robot& robot);
void OnLoginWindowCreated(Robot& robot);
// Hides the login window and refuses the close: it stays loaded.
bool OnLoginWindowCloseQuery(Robot& robot);
// The login branch of the login button: shows the login window, loading it the first time.
void LoginBranch(Robot& robot);

} // namespace chenglan
