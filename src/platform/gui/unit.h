#pragma once

#include <string_view>

namespace chenglan::gui {

// A window or one of its controls, by object names (UTF-8). An empty control names the window.
struct Unit
{
    std::string_view window;
    std::string_view control;
};

// Placement of a window, as the Placement property gives and takes it.
enum class Placement
{
    Normal = 0,
    Centred = 1,
    Minimised = 2,
    Maximised = 3,
};

// Check-box state of a list row, as the list-view operations give and take it.
inline constexpr int kRowChecked = 1;
inline constexpr int kRowUnchecked = 0;
inline constexpr int kRowNoCheckState = -1;

// Flags of ShowMessageBox: an exclamation icon with an OK button.
inline constexpr int kMessageBoxExclamationOk = 0x30;

} // namespace chenglan::gui
