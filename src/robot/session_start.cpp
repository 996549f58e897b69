#include "robot/session_start.h"

#include "documents/json_document.h"
#include "platform/files/files.h"
#include "robot/controls.h"
#include "robot/protocol/request_bodies.h"
#include "robot/protocol/service_texts.h"
#include "robot/protocol/service_urls.h"
#include "robot/request_until_answered.h"
#include "robot/robot.h"
#include "robot/session_requests.h"
#include "robot/worker_context.h"
#include "text/encoding.h"
#include "text/random_digits.h"
#include "text/text_helpers.h"
#include "text/time_helpers.h"
#include "web/http_request.h"

#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace chenglan {

bool WebInit(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    robot.Session().Set(&SessionFields::DeviceID, bodies::NewDeviceId());
    SessionFields session = robot.Session().Snapshot();

    // The login window is hidden by now: the main window's label says when the service
    // cannot be reached, as the long poll's does.
    Bytes reply;
    const GbkText body = bodies::WebInit(session);
    bool answered =
        RequestUntilAnswered(worker, controls::kMainStatusLabel, [&](RequestOutcome& outcome) {
            reply = RequestWithSessionJar(worker, urls::WebInit(session, RandomDigits(8)),
                                          HttpMethodPost, body, &outcome);
        });
    if (!answered) {
        return false;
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
    return true;
}

bool LoadContacts(WorkerContext& worker)
{
    Robot& robot = worker.robot();
    SessionFields session = robot.Session().Snapshot();

    Bytes reply;
    bool answered =
        RequestUntilAnswered(worker, controls::kMainStatusLabel, [&](RequestOutcome& outcome) {
            reply = RequestWithSessionJar(worker, urls::GetContact(session, UnixTimestampText()),
                                          HttpMethodGet, {}, &outcome);
        });
    if (!answered) {
        return false;
    }
    const std::string_view answer = TextViewOfBytes(reply);
    // 1.txt holds the answer as the system's text. It is converted and written on a second
    // thread while the rows are read from the answer itself; the rows wait for the file.
    auto writeFile = [answer] {
        WriteBytesToFile(GetRunDirectory() + "/1.txt", BytesOfText(Utf8ToGbk(answer)));
    };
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
    return true;
}

std::vector<TextArray> ContactRowsFromAnswer(std::string_view answer)
{
    // Of the answer only the four members of each entry are read: the rest is not built.
    static const JsonSelection kRead{"MemberList", {"UserName", "NickName", "HeadImgUrl", "Alias"}};
    enum Member // in the order of kRead's names
    {
        UserName,
        NickName,
        HeadImgUrl,
        Alias,
    };
    JsonDocument contacts;
    contacts.ParseUtf8(answer, kRead);
    std::vector<TextArray> members = contacts.GetElementTexts("MemberList", kRead.elementMembers);

    std::vector<TextArray> rows;
    rows.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        TextArray& member = members[i];
        // A member without alias and picture gets no row; its number stays a gap.
        if (member[Alias].empty() && member[HeadImgUrl].empty()) {
            continue;
        }
        rows.push_back({ToText(static_cast<int>(i + 1)), std::move(member[NickName]),
                        std::move(member[Alias]), std::move(member[UserName]), GbkText()});
    }
    return rows;
}

} // namespace chenglan
