#pragma once

#include <functional>

class QWidget;

namespace chenglan::gui {

// What a loaded window does besides showing its controls.
struct WindowBehaviour
{
    // CloseQuery: false refuses a close request (title bar, Esc, close()). None: always close.
    std::function<bool()> closeQuery;
    // Destroying: the window is about to go.
    std::function<void()> destroying;
    // Esc closes the window it is pressed in, whichever control has the focus.
    bool escapeCloses = true;
    // A left press on the window's background drags the window as its title bar would.
    bool dragByBackground = false;
};

void InstallWindowBehaviour(QWidget* window, WindowBehaviour behaviour);

// RightButtonDown over the control (for a scroll area, over its viewport too): x and y relative
// to the control, key state 1 Ctrl, 2 Shift, 4 Alt.
void OnRightButtonDown(QWidget* control, std::function<void(int x, int y, int keys)> handler);

} // namespace chenglan::gui
