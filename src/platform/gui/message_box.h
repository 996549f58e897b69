#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace chenglan::gui {

// Opens a message box modal to the program's windows without blocking: flags are the icon
// (0x10 stop, 0x20 question, 0x30 exclamation, 0x40 information) plus the button set (0 OK,
// 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel). done gets the
// button pressed (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No) when the box closes.
void OpenMessageBox(QWidget* owner, const QString& content, int flags, const QString& title,
                    std::function<void(int)> done);

// The title shown when the caller gives none.
QString DefaultMessageBoxTitle();

} // namespace chenglan::gui
