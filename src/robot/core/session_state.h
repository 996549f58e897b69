#pragma once

#include "text/gbk_text.h"

#include <functional>
#include <mutex>

namespace chenglan {

// The fields of the current login, in their declared order; all empty at start.
struct SessionFields
{
    GbkText Sid;
    GbkText Uin;
    GbkText WebHost;
    GbkText Skey;
    GbkText Cookies;
    GbkText LoginUuid;
    GbkText PassTicket;
    GbkText DeviceID;
    GbkText OwnUserName;
    GbkText OwnNickName;
    GbkText SyncJson;
    GbkText SyncKeyString;
};

// The one record of the current login, shared by the UI thread and the workers. Every access
// takes the lock; readers get copies, so no field is read half-way through a replacement.
class SessionState
{
public:
    using Field = GbkText SessionFields::*;

    SessionFields Snapshot() const;
    GbkText Get(Field field) const;
    void Set(Field field, GbkText value);
    // Several fields changed under one lock.
    void Update(const std::function<void(SessionFields&)>& change);
    // Merges a request's returned cookies into the jar as it stands now, e.g.
    // MergeIntoJar([&](const GbkText& jar) { return MergeCookies(jar, returned); }).
    void MergeIntoJar(const std::function<GbkText(const GbkText& jar)>& merge);
    // FreeSessionState: every field back to empty.
    void Clear();

private:
    mutable std::mutex m_mutex;
    SessionFields m_fields;
};

} // namespace chenglan
