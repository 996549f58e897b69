/*
 * Builds the JSON for one contact member by copying one of two fixed templates and overwriting its
 * four name fields from the scenario member. The templates are built once, on the first call, as
 * function-local statics. A UserName beginning with "@@" selects the group template, and any other
 * selects the person template. Because nlohmann's ordered_json keeps insertion order, every member
 * comes out with its fields in the order that MemberOfKind lists them.
 */
#include "sim/contact_member.h"

namespace chenglan::sim {

namespace {

using Json = nlohmann::ordered_json;

// A member of the kind with empty names.
Json MemberOfKind(bool group)
{
    // The group template differs from the person template only in ContactFlag (2 vs 3), Sex,
    // Signature, Statues, AttrStatus, Province, City and SnsFlag; every name field starts empty so
    // ContactMemberJson can fill it.
    return Json{{"Uin", 0},
                {"UserName", ""},
                {"NickName", ""},
                {"HeadImgUrl", ""},
                {"ContactFlag", group ? 2 : 3},
                {"MemberCount", 0},
                {"MemberList", Json::array()},
                {"RemarkName", ""},
                {"HideInputBarFlag", 0},
                {"Sex", group ? 0 : 1},
                {"Signature", group ? "" : "一切都会好起来的 ✨"},
                {"VerifyFlag", 0},
                {"OwnerUin", 0},
                {"PYInitial", ""},
                {"PYQuanPin", ""},
                {"RemarkPYInitial", ""},
                {"RemarkPYQuanPin", ""},
                {"StarFriend", 0},
                {"AppAccountFlag", 0},
                {"Statues", group ? 1 : 0},
                {"AttrStatus", group ? 0 : 33656933},
                {"Province", group ? "" : "浙江"},
                {"City", group ? "" : "杭州"},
                {"Alias", ""},
                {"SnsFlag", group ? 0 : 17},
                {"UniFriend", 0},
                {"DisplayName", ""},
                {"ChatRoomId", 0},
                {"KeyWord", ""},
                {"EncryChatRoomId", ""},
                {"IsOwner", 0}};
}

} // namespace

Json ContactMemberJson(const ScenarioMember& member)
{
    // A copy of the kind's member costs far less than building thirty-odd members afresh, which
    // counts in lists of tens of thousands.
    static const Json person = MemberOfKind(false);
    static const Json group = MemberOfKind(true);
    // rfind with position 0 is a prefix test. "@@room" picks the group template and "@friend" the
    // person one; an empty name picks the person template.
    Json json = member.user_name.rfind("@@", 0) == 0 ? group : person;
    // These keys already exist in the template, so assigning to them keeps their place in the
    // ordered output.
    json["UserName"] = member.user_name;
    json["NickName"] = member.nick_name;
    json["HeadImgUrl"] = member.head_img_url;
    json["Alias"] = member.alias;
    return json;
}

} // namespace chenglan::sim
