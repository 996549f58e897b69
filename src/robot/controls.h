/*
 * Names the robot's two windows and their controls by template name. Handlers and workers then
 * address a control as a gui::Unit made of a window name and a control name, not as scattered
 * literals. The menu and its items are bare names used with the main window, and the column
 * numbers index the contact list's columns.
 */
#pragma once

#include "platform/gui/unit.h"

#include <string_view>

// The robot's windows and controls by their template names.
namespace chenglan::controls {

inline constexpr std::string_view kMainWindow = "主窗口";
inline constexpr std::string_view kLoginWindow = "登陆窗口";

// Units for the windows themselves, with no control name; the handlers pass these to show or hide
// a whole window.
inline constexpr gui::Unit kMainWindowUnit{kMainWindow, {}};
inline constexpr gui::Unit kLoginWindowUnit{kLoginWindow, {}};

// Main window.
inline constexpr gui::Unit kAutoReplyButton{kMainWindow, "按钮3"};
inline constexpr gui::Unit kMessageAreaLabel{kMainWindow, "状态标签3"};
inline constexpr gui::Unit kClearButton{kMainWindow, "按钮2"};
inline constexpr gui::Unit kLoginButton{kMainWindow, "登陆按钮"};
inline constexpr gui::Unit kCurrentUserLabel{kMainWindow, "状态标签2"};
inline constexpr gui::Unit kSendContentLabel{kMainWindow, "状态标签1"};
inline constexpr gui::Unit kSendButton{kMainWindow, "发送按钮"};
inline constexpr gui::Unit kSendBox{kMainWindow, "发送编辑框"};
inline constexpr gui::Unit kMainStatusLabel{kMainWindow, "状态标签"};
inline constexpr gui::Unit kMessageLog{kMainWindow, "消息编辑框"};
inline constexpr gui::Unit kContactList{kMainWindow, "好友列表框"};
inline constexpr gui::Unit kHiddenButton{kMainWindow, "按钮1"};
// Menu and item names are plain strings, not units: ShowPopupMenu takes the window name and the
// menu name separately.
inline constexpr std::string_view kContactMenu = "菜单1";
inline constexpr std::string_view kSelectAllItem = "全选";
inline constexpr std::string_view kInvertSelectionItem = "反选";

// Login window.
inline constexpr gui::Unit kQrPicture{kLoginWindow, "图片框1"};
inline constexpr gui::Unit kLoginStatusLabel{kLoginWindow, "状态标签"};

// Columns of the contact list (ContactRow).
inline constexpr int kColumnNumber = 0;
inline constexpr int kColumnNickName = 1;
inline constexpr int kColumnAlias = 2;
// Received messages are matched on this column, and the log then shows the matching row's
// kColumnNickName.
inline constexpr int kColumnUserName = 3;
inline constexpr int kColumnStatus = 4;

} // namespace chenglan::controls
