#pragma once

#include "robot/protocol/message_log_line.h"

namespace chenglan {

class JsonDocument;
class WorkerContext;

// Appends a line for the first entry of a webwxsync answer's AddMsgList when it is a text
// message, with the sender's nickname from the contact list (looked up on the UI thread).
void ShowFirstReceivedMessage(WorkerContext& worker, const JsonDocument& syncAnswer);

} // namespace chenglan
