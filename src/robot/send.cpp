#include "robot/send.h"

#include "documents/json_document.h"
#include "robot/controls.h"
#include "robot/message_log.h"
#include "robot/network_flows.h"
#include "robot/protocol/request_bodies.h"
#include "robot/protocol/service_texts.h"
#include "robot/protocol/service_urls.h"
#include "robot/robot.h"
#include "robot/session_requests.h"
#include "robot/worker_context.h"
#include "text/encoding.h"
#include "web/http_request.h"

namespace chenglan {

void OnSendButtonClicked(Robot& robot)
{
    robot.Workers().StartSendWorker(
        [&robot](std::stop_token stop) { SendToCheckedRows(robot, stop); });
}

void SendToCheckedRows(Robot& robot, std::stop_token stop)
{
    WorkerContext worker(robot, stop);
    gui::Runtime& gui = robot.Gui();
    std::string message = GbkToUtf8(gui.GetContent(controls::kSendBox));

    // The rows are read in one step; a row ticked after that is not sent to, as one ticked
    // after the walk has passed it.
    std::vector<gui::ListRow> rows = gui.ListViewGetRows(controls::kContactList);
    int ticked = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const gui::ListRow& item = rows[row];
        if (item.state != gui::kRowChecked) {
            continue;
        }
        ++ticked;
        GbkText to = item.cells.size() > controls::kColumnUserName
                         ? item.cells[controls::kColumnUserName]
                         : GbkText();
        GbkText nick = item.cells.size() > controls::kColumnNickName
                           ? item.cells[controls::kColumnNickName]
                           : GbkText();

        GbkText ret;
        WebSendMessage(worker, 1, to, message, ret);
        if (worker.Stopped()) {
            return;
        }
        int index = static_cast<int>(row);
        if (ret != "0") {
            gui.ListViewSetItemText(controls::kContactList, index, controls::kColumnStatus,
                                    texts::SendFailedPrefix() + ret);
            continue;
        }
        // The status and the log line go to the UI thread in one step; the log shows the
        // send box as it reads when the line is made.
        GbkText time = SentTimeText();
        gui.RunOnUiThread([&gui, index, time = std::move(time), nick = std::move(nick)] {
            gui.ListViewSetItemText(controls::kContactList, index, controls::kColumnStatus,
                                    texts::SendSucceeded());
            gui.EditBoxAppendText(controls::kMessageLog,
                                  MessageLogLine(time, MessageDirection::Sent, nick,
                                                 gui.GetContent(controls::kSendBox)));
        });
    }
    if (ticked == 0) {
        gui.ShowMessageBox(texts::NoTargetTicked(), gui::kMessageBoxExclamationOk, std::nullopt,
                           controls::kMainWindow);
    }
}

void WebSendMessage(const WorkerContext& worker, int type, const GbkText& to,
                    std::string_view utf8Content, GbkText& ret)
{
    GbkText id = worker.robot().MessageIds().Next();
    SessionFields session = worker.robot().Session().Snapshot();
    Bytes reply = RequestWithSessionJar(worker, urls::SendMessage(session), HttpMethodPost,
                                        bodies::SendMessage(session, type, to, utf8Content, id));
    // The answer is read as it arrives; only BaseResponse.Ret is used.
    JsonDocument answer;
    answer.Parse(TextFromBytes(reply));
    ret = answer.GetObject("BaseResponse").GetText("Ret");
}

} // namespace chenglan
