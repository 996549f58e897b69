#pragma once

namespace chenglan::gui {

// Lets the calling thread's pending window events through. Workers have no event queue of
// their own, so off the UI thread it returns at once.
void ProcessPendingMessages();

} // namespace chenglan::gui
