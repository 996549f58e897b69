/*
 * Keeps the calling thread's stop token in a thread-local slot; each scope swaps in its own and
 * restores the previous one, so scopes nest.
 */
#include "platform/gui/stop_token_scope.h"

#include <utility>

namespace chenglan::gui {

namespace {
thread_local std::stop_token t_stopToken;
} // namespace

StopTokenScope::StopTokenScope(std::stop_token token)
    : m_previous(std::exchange(t_stopToken, std::move(token)))
{
}

StopTokenScope::~StopTokenScope()
{
    t_stopToken = std::move(m_previous);
}

std::stop_token CurrentStopToken()
{
    return t_stopToken;
}

} // namespace chenglan::gui
