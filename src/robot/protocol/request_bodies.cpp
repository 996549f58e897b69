#include "robot/protocol/request_bodies.h"

#include "robot/protocol/service_texts.h"
#include "text/random_digits.h"
#include "text/text_helpers.h"

#include <cstdio>

namespace chenglan::bodies {

GbkText NewDeviceId()
{
    return "e" + RandomDigits(15);
}

GbkText BaseRequest(const SessionFields& session)
{
    JsonDocument request;
    request.SetMember("Uin", session.Uin);
    request.SetMember("Sid", session.Sid);
    request.SetMember("Skey", session.Skey);
    request.SetMember("DeviceID", session.DeviceID);
    return request.ToJson();
}

GbkText WebInit(const SessionFields& session)
{
    JsonDocument body;
    body.SetJson("BaseRequest", BaseRequest(session));
    return body.ToJson();
}

GbkText WebSync(const SessionFields& session, const GbkText& rr)
{
    JsonDocument sync;
    sync.Parse(session.SyncJson);
    GbkText syncKey = sync.GetText("SyncKey", true);

    JsonDocument body;
    body.SetJson("BaseRequest", BaseRequest(session));
    body.SetJson("SyncKey", syncKey); // an empty text leaves the member out
    body.SetMember("rr", rr);
    return body.ToJson();
}

std::string SendMessage(const SessionFields& session, int type, const GbkText& toUserName,
                        std::string_view utf8Content, const GbkText& messageId)
{
    JsonDocument message;
    message.SetMember("Type", ToText(type));
    message.SetMember("Content", texts::MessagePlaceholder());
    message.SetMember("FromUserName", session.OwnUserName);
    message.SetMember("ToUserName", toUserName);
    message.SetMember("LocalID", messageId);
    message.SetMember("ClientMsgId", messageId);

    JsonDocument body;
    body.SetJson("BaseRequest", BaseRequest(session));
    body.SetJson("Msg", message.ToJson());
    body.SetMember("Scene", "0");
    // The documents hold GbkText; the message goes in as UTF-8 only after serialisation.
    return ReplaceInText(body.ToJson(), texts::MessagePlaceholder(),
                         EscapeJsonStringContents(utf8Content), true);
}

std::string EscapeJsonStringContents(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\b':
            escaped += "\\b";
            break;
        case '\f':
            escaped += "\\f";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
                escaped += code;
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

GbkText SyncKeyString(const JsonDocument& syncKey)
{
    GbkText pairs;
    int count = syncKey.Count("List");
    for (int i = 0; i < count; ++i) {
        JsonDocument item;
        item.Parse(syncKey.GetElementText(i, "List", true));
        pairs += item.GetText("Key") + "_" + item.GetText("Val");
        if (i + 1 < count) {
            pairs += "|";
        }
    }
    return pairs;
}

} // namespace chenglan::bodies
