#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chenglan::sim {

// The host names the simulated service answers for. The certificate names all of them; the
// robot reaches them through its connection overrides.
struct ServiceHosts
{
    std::string login = "login.wx.test";  // jslogin and the login poll
    std::string qr = "qr.wx.test";        // QR images
    std::string web = "wx.test";          // the session's host, named in the login redirect
    std::string push = "webpush.wx.test"; // synccheck; the robot's push prefix put before web
};

// A message the service hands out in a webwxsync answer.
struct ScenarioMessage
{
    // The synccheck of the session (1-based, counted per session) from which on the message
    // is due; 0 or 1: the first one.
    int cycle = 0;
    // Sender: the member at this position of the contact answer's MemberList ...
    std::size_t from_member = 0;
    // ... unless a UserName is given here (it may name no member at all).
    std::string from_user_name;
    std::string content;
    int msg_type = 1;
    // Unix seconds; the moment of delivery when not given.
    std::optional<std::int64_t> create_time;

    // A text message from the member at that position, due from the given synccheck on.
    static ScenarioMessage Text(std::size_t from_member, std::string content, int cycle = 0)
    {
        ScenarioMessage message;
        message.cycle = cycle;
        message.from_member = from_member;
        message.content = std::move(content);
        return message;
    }
};

// One member of the contact answer. Group UserNames begin with "@@".
struct ScenarioMember
{
    std::string user_name;
    std::string nick_name;
    std::string alias;
    std::string head_img_url;
};

// Everything a run of the simulated service does by itself. Tests keep the hold time short;
// the demo uses the service's own ~25 seconds.
struct Scenario
{
    // The web client's identifier the service expects in jslogin.
    std::string appid = "wx782c26e4c19acffb";

    // Login. A poll answers 408 when nothing happened within the hold time. The scan happens at
    // the first poll after polls_before_scan polls, once scan_after has passed since the uuid was
    // given out; the confirmation likewise after the poll that reported the scan. nullopt: only
    // the live controls scan or confirm.
    std::optional<int> polls_before_scan = 0;
    std::chrono::milliseconds scan_after{0};
    std::optional<int> polls_before_confirm = 0;
    std::chrono::milliseconds confirm_after{0};
    // The code expires (answer 400) at this poll of a uuid when it is not confirmed by then.
    std::optional<int> expire_at_poll;
    // The confirmation (answer 200) names no redirect address.
    bool confirm_without_redirect = false;
    // The host that the confirmation's redirect address names; the web host when empty.
    std::string redirect_host;
    // The picture sent with the scan (JPEG); a generated one when empty.
    std::vector<std::uint8_t> avatar;

    // The account.
    std::string uin = "2187654321";
    std::string own_nick_name = "澄岚测试号";

    // The contact answer: contact_count people then group_count groups with generated names
    // (Chinese and emoji among them), unless members is given, which is then served as it is.
    int contact_count = 6;
    int group_count = 2;
    std::vector<std::size_t> without_alias;      // positions in MemberList (0-based)
    std::vector<std::size_t> without_head_image; // positions in MemberList (0-based)
    std::vector<ScenarioMember> members;

    // Messages and the long poll.
    std::vector<ScenarioMessage> messages;
    // Every chatter_every, the next of chatter (in turn, endlessly) becomes due; 0: never.
    std::chrono::milliseconds chatter_every{0};
    std::vector<ScenarioMessage> chatter;
    // The session ends (synccheck retcode "1101") at this synccheck of the session.
    std::optional<int> end_at_sync_check;
    // The SyncKey values of keys 1, 2, 3 and 1000 when a session opens; random when empty.
    std::vector<std::uint64_t> sync_key_values;
    // Every webwxsync answer sets a new webwx_data_ticket cookie, which the session's later
    // requests must carry, as the service does now and then.
    bool new_data_ticket_at_sync = false;
    // How long the login poll and synccheck are held when there is no news.
    std::chrono::milliseconds poll_hold{200};

    // Ret of webwxsendmsg per receiver's position in MemberList; 0 for the others.
    std::map<std::size_t, int> send_ret_by_member;
};

} // namespace chenglan::sim
