#pragma once

#include "documents/json_document.h"
#include "robot/core/session_state.h"
#include "text/gbk_text.h"

#include <string>
#include <string_view>

// The JSON bodies of the session's requests, compact and in the service's member order.
namespace chenglan::bodies {

// "e" and 15 random digits.
GbkText NewDeviceId();

// {"Uin":…,"Sid":…,"Skey":…,"DeviceID":…}, every value a JSON string.
GbkText BaseRequest(const SessionFields& session);

// {"BaseRequest":{…}}
GbkText WebInit(const SessionFields& session);

// {"BaseRequest":{…},"SyncKey":<the SyncKey of SyncJson>,"rr":"<8 digits>"}; no SyncKey member
// when SyncJson has none.
GbkText WebSync(const SessionFields& session, const GbkText& rr);

// {"BaseRequest":{…},"Msg":{"Type","Content","FromUserName","ToUserName","LocalID",
// "ClientMsgId"},"Scene":"0"} with the UTF-8 message text put in as an escaped JSON string.
// The result is the GbkText of the document with the UTF-8 message bytes inside it.
std::string SendMessage(const SessionFields& session, int type, const GbkText& toUserName,
                        std::string_view utf8Content, const GbkText& messageId);

// The contents of a JSON string for the text: quote, reverse solidus and U+0000 to U+001F
// escaped, every other byte as it is.
std::string EscapeJsonStringContents(std::string_view text);

// The SyncKeyString of a SyncKey object: "Key_Val" items of its List joined by "|".
GbkText SyncKeyString(const JsonDocument& syncKey);

} // namespace chenglan::bodies
