/*
 * Each accessor holds the one mutex for its whole body, so reads return copies taken under the
 * lock and writes replace fields whole.
 */
#include "robot/core/session_state.h"

#include <utility>

namespace chenglan {

SessionFields SessionState::Snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_fields;
}

GbkText SessionState::Get(Field field) const
{
    std::lock_guard lock(m_mutex);
    // The pointer-to-member picks the field, and the copy is made before the lock is released.
    return m_fields.*field;
}

void SessionState::Set(Field field, GbkText value)
{
    std::lock_guard lock(m_mutex);
    m_fields.*field = std::move(value);
}

void SessionState::Update(const std::function<void(SessionFields&)>& change)
{
    std::lock_guard lock(m_mutex);
    // The callback runs under the non-recursive lock, so calling back into this SessionState from
    // it deadlocks.
    change(m_fields);
}

void SessionState::MergeIntoJar(const std::function<GbkText(const GbkText& jar)>& merge)
{
    std::lock_guard lock(m_mutex);
    m_fields.Cookies = merge(m_fields.Cookies);
}

void SessionState::Clear()
{
    std::lock_guard lock(m_mutex);
    m_fields = SessionFields();
}

} // namespace chenglan
