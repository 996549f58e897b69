#pragma once

namespace chenglan {

class WorkerContext;

// The session start on the login worker, once the login page has been read: webwxinit keeps
// the account's names and the first sync key, LoadContacts fills the contact list and hands
// over to the long poll. Both return when the session has ended.
void WebInit(WorkerContext& worker);
void LoadContacts(WorkerContext& worker);

} // namespace chenglan
