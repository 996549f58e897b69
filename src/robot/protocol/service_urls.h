#pragma once

#include "robot/core/session_state.h"
#include "robot/core/settings.h"
#include "text/gbk_text.h"

// The service's addresses as the robot builds them. Values go in as they stand, without URL
// escaping, and the query keys keep the service's order. Time stamps and random digits are
// passed in, so every address is a pure function of its inputs.
namespace chenglan::urls {

GbkText JsLogin(const Settings& settings, const GbkText& webHost, const GbkText& timestamp);
GbkText QrImage(const Settings& settings, const GbkText& uuid);
GbkText LoginPoll(const Settings& settings, const GbkText& uuid, const GbkText& timestamp);
GbkText LoginPage(const GbkText& redirect);
GbkText WebInit(const SessionFields& session, const GbkText& random8);
GbkText GetContact(const SessionFields& session, const GbkText& timestamp);
GbkText PushHost(const Settings& settings, const SessionFields& session);
GbkText SyncCheck(const Settings& settings, const SessionFields& session, const GbkText& r,
                  const GbkText& timestamp);
GbkText WebSync(const SessionFields& session);
GbkText SendMessage(const SessionFields& session);
GbkText Logout(const SessionFields& session);
GbkText LogoutBody(const SessionFields& session);
GbkText StartPage(const SessionFields& session);

} // namespace chenglan::urls
