/*
 * Holds the robot's fixed texts. Each is an accessor that converts its UTF-8 literal to GbkText on
 * the first call and then returns a reference to that stored copy.
 */
#include "robot/protocol/service_texts.h"

#include "text/encoding.h"

namespace chenglan::texts {

GbkText Gbk(std::string_view utf8)
{
    return Utf8ToGbk(utf8);
}

// Each expansion defines one accessor with a function-local static. The conversion therefore runs
// at first use, and concurrent first calls initialise it once, as C++ requires for local statics.
#define CHENGLAN_TEXT(name, utf8)                                                                  \
    const GbkText& name()                                                                          \
    {                                                                                              \
        static const GbkText text = Gbk(utf8);                                                     \
        return text;                                                                               \
    }

CHENGLAN_TEXT(LoginCaption, "登陆")
CHENGLAN_TEXT(LogoutCaption, "注销")
CHENGLAN_TEXT(ScanPrompt, "请扫描二维码登陆，")
CHENGLAN_TEXT(ScanSucceeded, "扫描成功！")
CHENGLAN_TEXT(LoginSucceededSuffix, "  登陆成功！")
CHENGLAN_TEXT(SessionLost, "登陆失败！请重新扫描二维码登陆，")
CHENGLAN_TEXT(ServiceUnreachable, "无法连接服务器，正在重试……")
CHENGLAN_TEXT(SendSucceeded, "发送成功")
CHENGLAN_TEXT(SendFailedPrefix, "发送失败 ")
CHENGLAN_TEXT(NoTargetTicked, "未选中目标群！请检查！")
CHENGLAN_TEXT(UnknownUser, "未知用户")
CHENGLAN_TEXT(MessagePlaceholder, "消息内容")

#undef CHENGLAN_TEXT

} // namespace chenglan::texts
