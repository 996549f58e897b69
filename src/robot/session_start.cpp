#include "robot/session_start.h"

#include "documents/json_document.h"
#include "platform/files/files.h"
#include "robot/controls.h"
#include "robot/protocol/request_bodies.h"
#include "robot/protocol/service_texts.h"
#include "robot/protocol/service_urls.h"
#include "robot/robot.h"
#include "robot/session_requests.h"
#include "robot/sync.h"
#include "robot/worker_context.h"
#include "text/encoding.h"
#include "text/random_digits.h"
#include "text/text_helpers.h"
#include "text/time_helpers.h"
#include "web/http_request.h"

#include <system_error>
#include <thread>
#include <vector>

namespace chenglan {

void WebInit(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    robot.Session().Set(&SessionFields::DeviceID, bodies::NewDeviceId());
    SessionFields session = robot.Session().Snapshot();

    Bytes reply = RequestWithSessionJar(worker, urls::WebInit(session, RandomDigits(8)),
                                        HttpMethodPost, bodies::WebInit(session));
    if (worker.Stopped()) {
        return;
    }

    JsonDocument answer;
    answer.Parse(Utf8ToGbk(TextFromBytes(reply)));
    JsonDocument user = answer.GetObject("User");
    GbkText syncKeyJson = answer.GetText("SyncKey", true);

    JsonDocument syncJson;
    syncJson.SetJson("SyncKey", syncKeyJson);
    JsonDocument syncKey;
    syncKey.Parse(syncKeyJson);

    GbkText ownUserName = user.GetText("UserName");
    GbkText ownNickName = user.GetText("NickName");
    GbkText syncJsonText = syncJson.ToJson();
    GbkText syncKeyString = bodies::SyncKeyString(syncKey);
    robot.Session().Update([&](SessionFields& fields) {
        fields.OwnUserName = std::move(ownUserName);
        fields.OwnNickName = std::move(ownNickName);
        fields.SyncJson = std::move(syncJsonText);
        fields.SyncKeyString = std::move(syncKeyString);
    });
    LoadContacts(worker);
}

void LoadContacts(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    SessionFields session = robot.Session().Snapshot();

    Bytes reply = RequestWithSessionJar(worker, urls::GetContact(session, UnixTimestampText()),
                                        HttpMethodGet);
    if (worker.Stopped()) {
        return;
    }
    GbkText answer = Utf8ToGbk(TextFromBytes(reply));
    // The file is written while the rows are read; the rows wait for it before they are shown.
    auto writeFile = [&answer] { WriteBytesToFile(GetRunDirectory() + "/1.txt", ToBytes(answer)); };
    std::jthread fileWriter;
    try {
        fileWriter = std::jthread(writeFile);
    } catch (const std::system_error&) {
        writeFile(); // no thread to be had: in turn
    }

    // The rows go to the list in one step: thousands of members must not mean thousands of
    // round trips to the UI thread.
    std::vector<TextArray> rows = ContactRowsFromAnswer(answer);
    if (fileWriter.joinable()) {
        fileWriter.join();
    }

    gui::Runtime& gui = robot.Gui();
    gui.ListViewInsertRows(controls::kContactList, std::move(rows));
    gui.SetCaption(controls::kLoginButton, texts::LogoutCaption());
    gui.SetCaption(controls::kMainStatusLabel, session.OwnNickName + texts::LoginSucceededSuffix());

    SyncCheckLoop(worker);
}

std::vector<TextArray> ContactRowsFromAnswer(const GbkText& answer)
{
    // Of the answer only the four members of each entry are read: the rest is not built.
    static const JsonSelection kRead{"MemberList", {"UserName", "NickName", "HeadImgUrl", "Alias"}};
    JsonDocument contacts;
    contacts.Parse(answer, kRead);
    TextArray names;
    contacts.GetKeys(names, "MemberList");

    std::vector<TextArray> rows;
    for (std::size_t i = 1; i <= names.size(); ++i) {
        // Read in place by path: a copy of every member would cost as much as the parse.
        const GbkText member = "MemberList[" + std::to_string(i - 1) + "].";
        GbkText alias = contacts.GetText(member + "Alias");
        GbkText headImage = contacts.GetText(member + "HeadImgUrl");
        // A member without alias and picture gets no row; its number stays a gap.
        if (alias.empty() && headImage.empty()) {
            continue;
        }
        rows.push_back({ToText(static_cast<int>(i)), contacts.GetText(member + "NickName"),
                        std::move(alias), contacts.GetText(member + "UserName"), GbkText()});
    }
    return rows;
}

} // namespace chenglan
