/*
 * Times the reading of a webwxgetcontact answer of at least 5 MiB. The answer is built once in
 * UTF-8 and converted to GBK. Then the session start's reader, a reader that copies out each
 * member, the whole-document parse, nlohmann's parse and the conversion itself are each timed as
 * the best of five rounds. Milliseconds and MB/s go out as figures for the driver.
 */
#include "bench_cases.h"
#include "documents/json_document.h"
#include "figures.h"
#include "robot/session_start.h"
#include "sim/contact_member.h"
#include "text/encoding.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace chenglan::bench {

namespace {

constexpr std::size_t kAnswerBytes = 5 * 1024 * 1024;
constexpr int kRounds = 5;

// A webwxgetcontact answer of at least kAnswerBytes of UTF-8, its members as the service
// writes them: Chinese names, emoji, the usual thirty-odd members each.
std::string ContactAnswer()
{
    const char* nicks[] = {"张伟", "王芳🌸", "李娜",   "刘洋 Leo", "陈静😊",
                           "杨磊", "赵敏",  "黄晓明", "周杰",     "吴桐🎵"};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::size_t size = 0;
    // The loop stops once the summed member sizes reach kAnswerBytes; the +1 counts each
    // separating comma, so the answer ends at least that large.
    for (int i = 0; size < kAnswerBytes; ++i) {
        std::string id = std::to_string(i);
        // Every tenth member (i = 9, 19, …) is a group with an "@@" prefix. The name is padded
        // with 'a' to 64 characters, so id "123" gives "@" followed by 61 'a' and "123".
        bool group = i % 10 == 9;
        sim::ScenarioMember scenarioMember;
        scenarioMember.user_name = (group ? "@@" : "@") + std::string(64 - id.size(), 'a') + id;
        scenarioMember.nick_name = std::string(nicks[i % 10]) + id;
        // The alias is empty when i % 5 == 3 and the image URL when i % 7 == 3; both are empty
        // when i % 35 == 3 (i = 3, 38, …), and ReadCopyingMembers skips those members.
        scenarioMember.alias = i % 5 == 3 ? "" : "wxid_" + id;
        scenarioMember.head_img_url = i % 7 == 3 ? ""
                                                 : "/cgi-bin/mmwebwx-bin/webwxgeticon?seq=" + id +
                                                       "&username=@" + id + "&skey=@crypt_0_" + id;
        nlohmann::ordered_json member = sim::ContactMemberJson(scenarioMember);
        size += member.dump().size() + 1;
        list.push_back(std::move(member));
    }
    nlohmann::ordered_json answer{{"BaseResponse", {{"Ret", 0}, {"ErrMsg", ""}}},
                                  {"MemberCount", list.size()},
                                  {"MemberList", list},
                                  {"Seq", 0}};
    // The dump is compact, without whitespace, and its UTF-8 size is the base of every UTF-8 rate.
    return answer.dump();
}

// Each member taken out as a document of its own, then read: the way the session start read
// the answer before it read in place. For comparison.
std::size_t ReadCopyingMembers(const GbkText& answer)
{
    JsonDocument contacts;
    contacts.Parse(answer);
    TextArray names;
    contacts.GetKeys(names, "MemberList");
    std::size_t rows = 0;
    // Counts members whose nick and user name are both non-empty, skipping those with neither an
    // alias nor a head image.
    for (std::size_t i = 1; i <= names.size(); ++i) {
        JsonDocument member = contacts.GetElementObject(static_cast<int>(i - 1), "MemberList");
        GbkText alias = member.GetText("Alias");
        GbkText headImage = member.GetText("HeadImgUrl");
        if (alias.empty() && headImage.empty()) {
            continue;
        }
        GbkText nick = member.GetText("NickName");
        GbkText user = member.GetText("UserName");
        rows += !nick.empty() && !user.empty();
    }
    return rows;
}

template <class F> double BestMs(F&& work)
{
    // The huge start is replaced by the first round; the minimum keeps a busy spell of the machine
    // out of the figure.
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        auto start = BenchClock::now();
        work();
        best = std::min(best, MillisecondsBetween(start, BenchClock::now()));
    }
    return best;
}

double MegabytesPerSecond(std::size_t bytes, double ms)
{
    // 5 MiB in 50 ms gives 100 MB/s.
    return static_cast<double>(bytes) / (1024.0 * 1024.0) / (ms / 1000.0);
}

} // namespace

int RunDocumentsCase()
{
    const std::string utf8 = ContactAnswer();
    GbkText answer;
    // The GBK copy feeds the GBK readers below, and their rates divide its own size, which can
    // differ from the UTF-8 size.
    double convertMs = BestMs([&] { answer = Utf8ToGbk(utf8); });
    std::size_t rows = 0;
    double readMs = BestMs([&] { rows = ContactRowsFromAnswer(utf8).size(); });
    // Only the time counts; the row count is discarded.
    double copyingMs = BestMs([&] { ReadCopyingMembers(answer); });
    double parseMs = BestMs([&] {
        JsonDocument contacts;
        contacts.Parse(answer);
    });
    // The yardstick: nlohmann's own parser over the same answer as the service sends it.
    std::size_t nlohmannMembers = 0;
    double nlohmannMs =
        BestMs([&] { nlohmannMembers = nlohmann::json::parse(utf8)["MemberList"].size(); });

    Report("doc_answer_bytes", static_cast<double>(utf8.size()));
    Report("doc_rows", static_cast<double>(rows));
    Report("doc_read_ms", readMs);
    Report("doc_read_mb_s", MegabytesPerSecond(utf8.size(), readMs));
    Report("doc_read_copying_mb_s", MegabytesPerSecond(answer.size(), copyingMs));
    Report("doc_parse_mb_s", MegabytesPerSecond(answer.size(), parseMs));
    Report("doc_nlohmann_parse_ms", nlohmannMs);
    Report("doc_nlohmann_parse_mb_s", MegabytesPerSecond(utf8.size(), nlohmannMs));
    Report("doc_nlohmann_members", static_cast<double>(nlohmannMembers));
    // The conversion rate is measured against its UTF-8 input size.
    Report("doc_convert_mb_s", MegabytesPerSecond(utf8.size(), convertMs));
    return 0;
}

} // namespace chenglan::bench
