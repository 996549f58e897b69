#pragma once

#include "text/gbk_text.h"

#include <string_view>
#include <vector>

namespace chenglan {

class WorkerContext;

// The session start on the login worker, once the login page has been read: webwxinit keeps
// the account's names and the first sync key, LoadContacts fills the contact list and shows the
// session as logged in. Both return false when the worker was stopped.
bool WebInit(WorkerContext& worker);
bool LoadContacts(WorkerContext& worker);

// The ContactRows of a webwxgetcontact answer as the service sends it (UTF-8), cells from 编号
// to 状态: one per member of MemberList with an Alias or a HeadImgUrl, numbered by its 1-based
// place in the list.
std::vector<TextArray> ContactRowsFromAnswer(std::string_view answer);

} // namespace chenglan
