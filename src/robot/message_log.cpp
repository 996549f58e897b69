/*
 * Turns the first message of a sync answer into a log line. The message fields are read on the
 * worker, then the sender's nickname lookup and the append run together on the UI thread.
 */
#include "robot/message_log.h"

#include "documents/json_document.h"
#include "robot/controls.h"
#include "robot/protocol/service_texts.h"
#include "robot/robot.h"
#include "robot/worker_context.h"

namespace chenglan {

void ShowFirstReceivedMessage(WorkerContext& worker, const JsonDocument& syncAnswer)
{
    JsonDocument message;
    // Only element 0 of AddMsgList is parsed, so any later messages in the same answer are not
    // logged.
    message.Parse(syncAnswer.GetElementText(0, "AddMsgList", true));
    if (message.GetText("MsgType") != "1") {
        return;
    }
    GbkText time = ReceivedTimeText(message.GetText("CreateTime"));
    GbkText sender = message.GetText("FromUserName");
    GbkText content = message.GetText("Content");

    gui::Runtime& gui = worker.robot().Gui();
    // The lookup runs where the rows live, so a message costs no round trip per row.
    gui.RunOnUiThread([&gui, time = std::move(time), sender = std::move(sender),
                       content = std::move(content)] {
        GbkText peer = texts::UnknownUser();
        int rows = gui.ListViewGetItemCount(controls::kContactList);
        // A linear scan where the first matching row wins; with no match, the unknown-user text
        // stays as the peer.
        for (int row = 0; row < rows; ++row) {
            if (gui.ListViewGetItemText(controls::kContactList, row, controls::kColumnUserName) ==
                sender) {
                peer =
                    gui.ListViewGetItemText(controls::kContactList, row, controls::kColumnNickName);
                break;
            }
        }
        gui.EditBoxAppendText(controls::kMessageLog,
                              MessageLogLine(time, MessageDirection::Received, peer, content));
    });
}

} // namespace chenglan
