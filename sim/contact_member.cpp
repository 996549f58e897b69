#include "sim/contact_member.h"

namespace chenglan::sim {

nlohmann::ordered_json ContactMemberJson(const ScenarioMember& member)
{
    bool group = member.user_name.rfind("@@", 0) == 0;
    using Json = nlohmann::ordered_json;
    return Json{{"Uin", 0},
                {"UserName", member.user_name},
                {"NickName", member.nick_name},
                {"HeadImgUrl", member.head_img_url},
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
                {"Alias", member.alias},
                {"SnsFlag", group ? 0 : 17},
                {"UniFriend", 0},
                {"DisplayName", ""},
                {"ChatRoomId", 0},
                {"KeyWord", ""},
                {"EncryChatRoomId", ""},
                {"IsOwner", 0}};
}

} // namespace chenglan::sim
