/*
 * Builds the session's JSON request bodies, each starting with the identity members written by
 * PutBaseRequest. WebSync copies the SyncKey object out of the stored SyncJson. SendMessage
 * serialises a document holding a placeholder, then swaps in the escaped UTF-8 text. SyncKeyString
 * turns a SyncKey object into the pipe-joined text used in query strings.
 */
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

namespace {

constexpr const char* kBaseRequest = "BaseRequest";

// Writes the session's identity, every member a string, under the member `under` (made here)
// or, when `under` is empty, at the document's top. Written in place, a body takes no trip
// through JSON text and back for it.
void PutBaseRequest(JsonDocument& document, const SessionFields& session, const GbkText& under = {})
{
    GbkText prefix;
    if (!under.empty()) {
        // The member is first made an empty object so the dotted names below land inside it. With
        // under = "BaseRequest", Uin is written as "BaseRequest.Uin".
        document.SetJson(under, "{}");
        prefix = under + ".";
    }
    document.SetMember(prefix + "Uin", session.Uin);
    document.SetMember(prefix + "Sid", session.Sid);
    document.SetMember(prefix + "Skey", session.Skey);
    document.SetMember(prefix + "DeviceID", session.DeviceID);
}

} // namespace

GbkText BaseRequest(const SessionFields& session)
{
    JsonDocument request;
    PutBaseRequest(request, session);
    return request.ToJson();
}

GbkText WebInit(const SessionFields& session)
{
    JsonDocument body;
    PutBaseRequest(body, session, kBaseRequest);
    return body.ToJson();
}

GbkText WebSync(const SessionFields& session, const GbkText& rr)
{
    JsonDocument sync;
    sync.Parse(session.SyncJson);
    // SyncKey is taken as JSON text so that SetJson below can put it back as an object and not as
    // a string.
    GbkText syncKey = sync.GetText("SyncKey", true);

    JsonDocument body;
    PutBaseRequest(body, session, kBaseRequest);
    body.SetJson("SyncKey", syncKey); // an empty text leaves the member out
    body.SetMember("rr", rr);
    return body.ToJson();
}

std::string SendMessage(const SessionFields& session, int type, const GbkText& toUserName,
                        std::string_view utf8Content, const GbkText& messageId)
{
    JsonDocument body;
    PutBaseRequest(body, session, kBaseRequest);
    // Msg is created as an empty object before its dotted members are set, as PutBaseRequest does
    // for BaseRequest.
    body.SetJson("Msg", "{}");
    body.SetMember("Msg.Type", ToText(type));
    body.SetMember("Msg.Content", texts::MessagePlaceholder());
    body.SetMember("Msg.FromUserName", session.OwnUserName);
    body.SetMember("Msg.ToUserName", toUserName);
    body.SetMember("Msg.LocalID", messageId);
    body.SetMember("Msg.ClientMsgId", messageId);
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
                // The six characters of the escape plus the terminator fit in the eight-byte
                // buffer.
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
    // Each List element is parsed on its own from its raw text. Elements with Key 1, Val 100 and
    // Key 2, Val 200 give "1_100|2_200".
    int count = syncKey.Count("List");
    for (int i = 0; i < count; ++i) {
        JsonDocument item;
        item.Parse(syncKey.GetElementText(i, "List", true));
        pairs += item.GetText("Key") + "_" + item.GetText("Val");
        // The separator goes only between items, so a count of zero gives an empty text.
        if (i + 1 < count) {
            pairs += "|";
        }
    }
    return pairs;
}

} // namespace chenglan::bodies
