#pragma once

#include <stop_token>

namespace chenglan::gui {

// Tells the gui layer which stop token belongs to the calling thread, so that a read waited
// for on the UI thread gives up once that worker is asked to stop, and the writes it queued
// are dropped. Held for a worker's life.
class StopTokenScope
{
public:
    explicit StopTokenScope(std::stop_token token);
    ~StopTokenScope();
    StopTokenScope(const StopTokenScope&) = delete;
    StopTokenScope& operator=(const StopTokenScope&) = delete;

private:
    std::stop_token m_previous;
};

// The calling thread's stop token; one that can never be stopped outside a StopTokenScope.
std::stop_token CurrentStopToken();

} // namespace chenglan::gui
