/*
 * Unit tests for the request-check helpers: query splitting, device id and digit checks, cookie
 * parsing, UTF-8 validation and sync key text. Each helper is called directly on fixed inputs.
 */
#include "sim/request_checks.h"

#include <gtest/gtest.h>

namespace chenglan::sim {
namespace {

TEST(SimChecks, QueryIsSplitInOrderWithoutDecoding)
{
    // Five items result. The empty pair from "&&" is dropped, a bare key gets an empty value, and
    // only the first '=' splits, so "d=x=y" keeps "x=y". Order is kept and %2F is not decoded.
    QueryItems items = ParseQuery("/x?b=1&a=%2F&&c&synckey=1_11|2_22&d=x=y");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"b", "1"}));
    EXPECT_EQ(items[1], (std::pair<std::string, std::string>{"a", "%2F"}));
    EXPECT_EQ(items[2], (std::pair<std::string, std::string>{"c", ""}));
    EXPECT_EQ(items[3], (std::pair<std::string, std::string>{"synckey", "1_11|2_22"}));
    EXPECT_EQ(items[4], (std::pair<std::string, std::string>{"d", "x=y"}));
    // The empty item between '?' and '&' is skipped, leaving only lang.
    EXPECT_TRUE(ParseQuery("/?&lang=zh_CN").size() == 1);
    // Without a '?' there is no query and no items.
    EXPECT_TRUE(ParseQuery("/plain").empty());
}

TEST(SimChecks, DeviceIdsAndDigits)
{
    struct Row
    {
        const char* text;
        bool device_id;
    };
    // Only a lowercase 'e' followed by exactly 15 digits passes; a short id, a long id, an
    // uppercase E, a non-digit and an empty text all fail.
    const Row rows[] = {{"e123456789012345", true},   {"e12345678901234", false},
                        {"e1234567890123456", false}, {"E123456789012345", false},
                        {"e12345678901234x", false},  {"", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IsDeviceId(row.text), row.device_id);
    }
    // IsDigits needs exactly the given length: seven digits fail a length of 8.
    EXPECT_TRUE(IsDigits("01234567", 8));
    EXPECT_FALSE(IsDigits("0123456", 8));
}

TEST(SimChecks, CookiesAndUtf8)
{
    // The repeated wxuin keeps its first value. "bare" has no '=' and is dropped, and the value
    // keeps '+', '/' and '='. The space after ';' is optional.
    auto cookies = ParseCookies("wxuin=1; wxsid=a+b/=; wxuin=2;bare");
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies["wxuin"], "1");
    EXPECT_EQ(cookies["wxsid"], "a+b/=");
    EXPECT_TRUE(IsValidUtf8("你好 👋"));
    EXPECT_FALSE(IsValidUtf8("\xC3\x28"));
    // A three-byte sequence cut short after two bytes.
    EXPECT_FALSE(IsValidUtf8("\xE4\xBD"));
    // An overlong two-byte encoding of NUL, which UTF-8 forbids.
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));
}

TEST(SimChecks, SyncKeyTextJoinsThePairs)
{
    auto key = nlohmann::ordered_json::parse(
        R"({"Count":2,"List":[{"Key":1,"Val":11},{"Key":2,"Val":22}]})");
    // Each pair is written Key_Val and pairs are joined with '|'; an empty list gives an empty
    // text.
    EXPECT_EQ(SyncKeyText(key), "1_11|2_22");
    EXPECT_EQ(SyncKeyText(nlohmann::ordered_json::parse(R"({"Count":0,"List":[]})")), "");
}

} // namespace
} // namespace chenglan::sim
