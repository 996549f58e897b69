#pragma once

#include "text/gbk_text.h"

#include <string_view>

// The robot's own texts as GbkText: captions, status texts and log pieces. Written here in
// UTF-8 and converted once.
namespace chenglan::texts {

// Converts UTF-8 source text to GbkText.
GbkText Gbk(std::string_view utf8);

const GbkText& LoginCaption();         // "登陆"
const GbkText& LogoutCaption();        // "注销"
const GbkText& ScanPrompt();           // "请扫描二维码登陆，"
const GbkText& ScanSucceeded();        // "扫描成功！"
const GbkText& LoginSucceededSuffix(); // "  登陆成功！"
const GbkText& SessionLost();          // "登陆失败！请重新扫描二维码登陆，"
const GbkText& ServiceUnreachable();   // shown while no answer comes at all
const GbkText& SendSucceeded();        // "发送成功"
const GbkText& SendFailedPrefix();     // "发送失败 "
const GbkText& NoTargetTicked();       // "未选中目标群！请检查！"
const GbkText& UnknownUser();          // "未知用户"
const GbkText& MessagePlaceholder();   // "消息内容"

} // namespace chenglan::texts
