/*
 * Tests the GUI-free protocol helpers: URL builders fed from Settings and SessionFields, device
 * ids, JSON request bodies, the sync key string, message log lines and the UTC+8 time texts.
 * SampleSession and SampleSettings supply fixed values so that every expected string can be
 * written out in full. Values are inserted into URLs exactly as stored, which is why the already
 * escaped pass ticket appears unchanged.
 */
#include "documents/json_document.h"
#include "robot/protocol/message_log_line.h"
#include "robot/protocol/request_bodies.h"
#include "robot/protocol/service_texts.h"
#include "robot/protocol/service_urls.h"
#include "tests/support/scoped_time_zone.h"
#include "text/encoding.h"

#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

using namespace chenglan;

namespace {

// Fixed session values; the pass ticket is stored already percent-escaped to show that the URL
// builders do not escape it again.
SessionFields SampleSession()
{
    SessionFields session;
    session.WebHost = "wx2.qq.com";
    session.Skey = "@crypt_1a2b";
    session.Sid = "sidSID";
    session.Uin = "123456";
    session.PassTicket = "pass%2Bticket";
    session.DeviceID = "e012345678901234";
    session.SyncKeyString = "1_11|2_22";
    session.OwnUserName = "@me";
    return session;
}

Settings SampleSettings()
{
    Settings settings;
    settings.loginHost = "login.example";
    settings.qrHost = "qr.example";
    settings.appId = "wxAPP";
    settings.pushPrefix = "webpush.";
    return settings;
}

} // namespace

// The expected strings fix both the order of query keys and the raw values. With an empty host,
// the jslogin redirect value has nothing between its scheme and its path.
TEST(ServiceUrls, BuildEveryAddressWithKeysInOrderAndValuesUnescaped)
{
    SessionFields session = SampleSession();
    Settings settings = SampleSettings();
    struct Case
    {
        const char* name;
        GbkText url;
        const char* expected;
    } cases[] = {
        {"jslogin at the first login", urls::JsLogin(settings, "", "1700000000123"),
         "https://login.example/jslogin?appid=wxAPP&redirect_uri=https:///cgi-bin/mmwebwx-bin/"
         "webwxnewloginpage&fun=new&lang=zh_CN&_=1700000000123"},
        {"jslogin after a session", urls::JsLogin(settings, "wx2.qq.com", "1"),
         "https://login.example/jslogin?appid=wxAPP&redirect_uri=https://wx2.qq.com/cgi-bin/"
         "mmwebwx-bin/webwxnewloginpage&fun=new&lang=zh_CN&_=1"},
        {"qr image", urls::QrImage(settings, "abc=="), "https://qr.example/qrcode/abc=="},
        {"qr image without uuid", urls::QrImage(settings, ""), "https://qr.example/qrcode/"},
        {"login poll", urls::LoginPoll(settings, "U1", "T1"),
         "https://login.example/cgi-bin/mmwebwx-bin/login?loginicon=true&uuid=U1&tip=0"
         "&r=120752632&_=T1"},
        {"login page", urls::LoginPage("https://wx.test/x?ticket=t&uuid=u&lang=zh_CN&scan=1"),
         "https://wx.test/x?ticket=t&uuid=u&lang=zh_CN&scan=1&fun=new&version=v2&lang=zh_CN"},
        {"webwxinit", urls::WebInit(session, "12345678"),
         "https://wx2.qq.com/cgi-bin/mmwebwx-bin/webwxinit?r=12345678&lang=zh_CN"
         "&pass_ticket=pass%2Bticket"},
        {"webwxgetcontact", urls::GetContact(session, "1700000000123"),
         "https://wx2.qq.com/cgi-bin/mmwebwx-bin/webwxgetcontact?lang=zh_CN"
         "&pass_ticket=pass%2Bticket&r=1700000000123&seq=0&skey=@crypt_1a2b"},
        {"synccheck", urls::SyncCheck(settings, session, "R", "T"),
         "https://webpush.wx2.qq.com/cgi-bin/mmwebwx-bin/synccheck?r=R&skey=@crypt_1a2b"
         "&sid=sidSID&uin=123456&deviceid=e012345678901234&synckey=1_11|2_22&_=T"},
        {"webwxsync", urls::WebSync(session),
         "https://wx2.qq.com/cgi-bin/mmwebwx-bin/webwxsync?sid=sidSID&skey=@crypt_1a2b"
         "&lang=zh_CN&pass_ticket=pass%2Bticket"},
        {"webwxsendmsg", urls::SendMessage(session),
         "https://wx2.qq.com/cgi-bin/mmwebwx-bin/webwxsendmsg?lang=zh_CN"
         "&pass_ticket=pass%2Bticket"},
        {"logout", urls::Logout(session),
         "https://wx2.qq.com/cgi-bin/mmwebwx-bin/webwxlogout?redirect=1&type=0&skey=@crypt_1a2b"},
        {"logout body", urls::LogoutBody(session), "sid=sidSID&uin=123456"},
        {"start page", urls::StartPage(session), "http://wx2.qq.com/?&lang=zh_CN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.url, c.expected);
    }
}

// An empty sync key still produces the synckey key, with an empty value, rather than dropping it.
TEST(ServiceUrls, EmptySyncKeyLeavesAnEmptyValue)
{
    SessionFields session = SampleSession();
    session.SyncKeyString.clear();
    GbkText url = urls::SyncCheck(SampleSettings(), session, "R", "T");
    EXPECT_NE(url.find("&synckey=&_=T"), GbkText::npos) << url;
}

// Draws 10,000 device ids, each 'e' followed by 15 digits with no id repeated, and counts how
// often each digit occurs.
TEST(RequestBodies, DeviceIdsAreELetterAndFifteenEvenlySpreadDigitsNoTwoAlike)
{
    constexpr int kIds = 10000;
    std::set<GbkText> seen;
    std::array<int, 10> counts{};
    for (int i = 0; i < kIds; ++i) {
        GbkText id = bodies::NewDeviceId();
        ASSERT_EQ(id.size(), 16u) << id;
        ASSERT_EQ(id[0], 'e') << id;
        ASSERT_EQ(id.find_first_not_of("0123456789", 1), GbkText::npos) << id;
        EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
        for (std::size_t k = 1; k < id.size(); ++k) {
            // Safe index 0 to 9, because the assert above already checked that every character
            // after the first is a digit.
            ++counts[static_cast<std::size_t>(id[k] - '0')];
        }
    }
    // 15,000 of each digit on average; the bounds lie far outside chance.
    for (int digit = 0; digit < 10; ++digit) {
        // 10,000 ids × 15 digits = 150,000 digits, and each count must stay within 1,500 of its
        // share.
        EXPECT_GT(counts[digit], 13500) << "digit " << digit;
        EXPECT_LT(counts[digit], 16500) << "digit " << digit;
    }
}

// Uin, Sid, Skey and DeviceID appear in that order and all as JSON strings, even the numeric Uin;
// WebInit wraps the same object under BaseRequest.
TEST(RequestBodies, BaseRequestMembersAreStringsInOrder)
{
    EXPECT_EQ(
        bodies::BaseRequest(SampleSession()),
        R"({"Uin":"123456","Sid":"sidSID","Skey":"@crypt_1a2b","DeviceID":"e012345678901234"})");
    EXPECT_EQ(
        bodies::WebInit(SampleSession()),
        R"({"BaseRequest":{"Uin":"123456","Sid":"sidSID","Skey":"@crypt_1a2b","DeviceID":"e012345678901234"}})");
}

// WebSync copies the SyncKey object from the stored sync JSON verbatim, between BaseRequest and
// rr.
TEST(RequestBodies, WebSyncEchoesTheStoredSyncKey)
{
    SessionFields session = SampleSession();
    session.SyncJson =
        R"({"BaseResponse":{"Ret":0},"SyncKey":{"Count":2,"List":[{"Key":1,"Val":11},{"Key":2,"Val":22}]}})";
    EXPECT_EQ(
        bodies::WebSync(session, "00012345"),
        R"({"BaseRequest":{"Uin":"123456","Sid":"sidSID","Skey":"@crypt_1a2b","DeviceID":"e012345678901234"},)"
        R"("SyncKey":{"Count":2,"List":[{"Key":1,"Val":11},{"Key":2,"Val":22}]},"rr":"00012345"})");

    // Empty, unparsable, or parsed without a SyncKey: each leaves the SyncKey member out of the
    // body.
    for (const char* stored : {"", "not json", "{}"}) {
        SCOPED_TRACE(stored);
        session.SyncJson = stored;
        EXPECT_EQ(
            bodies::WebSync(session, "1"),
            R"({"BaseRequest":{"Uin":"123456","Sid":"sidSID","Skey":"@crypt_1a2b","DeviceID":"e012345678901234"},"rr":"1"})");
    }
}

// The message text is escaped as a JSON string inside Msg, with FromUserName taken from the
// session and one id used for both LocalID and ClientMsgId. Parsing the body back yields the
// original text.
TEST(RequestBodies, SendMessageCarriesTheUtf8TextEscapedAndStaysValidJson)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain", "hello", "hello"},
        {"quote, backslash, line break", "a\"b\\c\r\nd", "a\\\"b\\\\c\\r\\nd"},
        {"control characters", std::string("\x01\t\x1f", 3), "\\u0001\\t\\u001f"},
        {"chinese and emoji", "你好😀", "你好😀"},
        {"empty", "", ""},
    };
    SessionFields session = SampleSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = bodies::SendMessage(session, 1, "@friend", c.text, "17000000001230042");
        EXPECT_EQ(
            body,
            R"({"BaseRequest":{"Uin":"123456","Sid":"sidSID","Skey":"@crypt_1a2b","DeviceID":"e012345678901234"},)"
            R"("Msg":{"Type":"1","Content":")" +
                c.escaped +
                R"(","FromUserName":"@me","ToUserName":"@friend","LocalID":"17000000001230042",)"
                R"("ClientMsgId":"17000000001230042"},"Scene":"0"})");
        // nlohmann's parse throws on invalid JSON, so this also proves that every escaped body is
        // well formed.
        nlohmann::json parsed = nlohmann::json::parse(body);
        EXPECT_EQ(parsed["Msg"]["Content"].get<std::string>(), c.text);
    }
}

// Joins each list entry as Key_Val with '|' between entries, e.g. [{1, 11}, {2, 22}] gives
// 1_11|2_22. A missing or empty list, or an empty document, gives an empty string.
TEST(RequestBodies, SyncKeyStringJoinsThePairsOfTheList)
{
    struct Case
    {
        const char* name;
        const char* syncKey;
        const char* expected;
    } cases[] = {
        {"two pairs", R"({"Count":2,"List":[{"Key":1,"Val":11},{"Key":2,"Val":22}]})", "1_11|2_22"},
        {"one pair", R"({"List":[{"Key":1,"Val":11}]})", "1_11"},
        {"big values", R"({"List":[{"Key":1,"Val":680123456},{"Key":1000,"Val":1700000000}]})",
         "1_680123456|1000_1700000000"},
        {"empty list", R"({"Count":0,"List":[]})", ""},
        {"no list", R"({"Count":0})", ""},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDocument syncKey;
        syncKey.Parse(c.syncKey);
        EXPECT_EQ(bodies::SyncKeyString(syncKey), c.expected);
    }
}

// A log entry is the bracketed time on one line, then 我, an arrow pointing in for received and out
// for sent, the peer and the text, each line ending in CR LF; the result is GBK.
TEST(MessageLog, LinesOfBothDirections)
{
    using texts::Gbk;
    EXPECT_EQ(
        MessageLogLine("2023-11-15 06:13:20", MessageDirection::Received, Gbk("测试"), Gbk("你好")),
        Gbk("【2023-11-15 06:13:20】\r\n【我】<--【测试】：你好\r\n"));
    EXPECT_EQ(MessageLogLine("T", MessageDirection::Sent, "N", ""),
              Gbk("【T】\r\n【我】-->【N】：\r\n"));
    // GBK bytes of the brackets and the full-width colon.
    EXPECT_EQ(MessageLogLine("", MessageDirection::Received, "", "").substr(0, 2), "\xA1\xBE");
    EXPECT_NE(MessageLogLine("", MessageDirection::Received, "", "").find("\xA3\xBA"),
              GbkText::npos);
}

// The creation time is read as seconds, or as milliseconds when given in milliseconds, and shown
// at UTC+8 with any fraction dropped. Empty or non-numeric text reads as time zero, shown as eight
// o'clock.
TEST(MessageLog, CreateTimeShowsTheTimeAtUtcPlus8)
{
    struct Case
    {
        const char* createTime;
        const char* expected;
    } cases[] = {
        {"1700000000", "2023-11-15 06:13:20"},    {"", "1970-01-01 08:00:00"},
        {"1700000000123", "2023-11-15 06:13:20"}, // milliseconds are recognised
        {"86400.9", "1970-01-02 08:00:00"},       {"junk", "1970-01-01 08:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.createTime);
        EXPECT_EQ(ReceivedTimeText(c.createTime), c.expected);
    }
}

// Under each local zone set by ScopedTimeZone, sent and received times must read UTC+8. The zones
// cover negative, positive and half-hour offsets, summer time, and offsets a day away.
TEST(MessageLog, SentAndReceivedLinesReadOneClockInEveryZone)
{
    using namespace std::chrono_literals;
    // 2024-01-01 00:00:00 UTC: 2023-12-31 19:00:00 in New York, 08:00:00 in Beijing.
    constexpr std::int64_t kNewYear2024 = 1704067200;
    const SystemTime newYear{std::chrono::seconds(kNewYear2024)};
    const char* zones[] = {
        "<-05>5",                 // New York in winter
        "EST5EDT,M3.2.0,M11.1.0", // New York with its summer time
        "UTC0",
        "<+0530>-5:30",
        "<+08>-8",  // Beijing
        "<+14>-14", // a day ahead of Beijing
        "<-12>12",  // a day behind it
    };
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        ScopedTimeZone timeZone(zone);
        // The 999 ms are dropped, not rounded up to the next second.
        EXPECT_EQ(SentTimeText(newYear + 999ms), "2024-01-01 08:00:00");
        // 182 days and one second later, when the summer-time zone is in its summer offset, the
        // text still reads eight hours ahead of UTC.
        EXPECT_EQ(SentTimeText(newYear + 24h * 182 + 1s), "2024-07-01 08:00:01");
        EXPECT_EQ(ReceivedTimeText(std::to_string(kNewYear2024)), SentTimeText(newYear));

        // A message stamped now and a reply sent now show the same second, or the next one.
        const auto unixNow = [] {
            return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())
                .time_since_epoch()
                .count();
        };
        const GbkText before = ReceivedTimeText(std::to_string(unixNow()));
        const GbkText sent = SentTimeText();
        const GbkText after = ReceivedTimeText(std::to_string(unixNow()));
        // The sent text falls between two received stamps taken just before and just after it, so
        // it equals one of them even when the second changes in between.
        EXPECT_TRUE(sent == before || sent == after) << before << " " << sent << " " << after;
    }
}
