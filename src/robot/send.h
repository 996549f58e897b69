#pragma once

#include "text/gbk_text.h"

#include <stop_token>
#include <string_view>

namespace chenglan {

class Robot;
class WorkerContext;

// Body of a send worker: sends the send box's text to every ticked row in list order, writes
// each row's status and logs each success. No ticked row: the message box, and no request.
void SendToCheckedRows(Robot& robot, std::stop_token stop);

// Posts one message (its text already UTF-8) to the user name; ret receives BaseResponse.Ret
// of the answer, empty when there is none.
void WebSendMessage(const WorkerContext& worker, int type, const GbkText& to,
                    std::string_view utf8Content, GbkText& ret);

} // namespace chenglan
