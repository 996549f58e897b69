/*
 * Pins down Base64Decode with a table of inputs, a flag that strips the zero bytes a short final
 * group leaves, and the expected bytes. The table covers padding, skipped white space and
 * characters outside the alphabet. Two more tests check that the decoder writes the text back
 * without the skipped spaces and line breaks, and that its callback runs once per group.
 * TrimTrailingZeroBytes is checked on its own.
 */
#include "text/base64.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace chenglan;

TEST(Base64Decode, Table)
{
    struct Row
    {
        const char* name;
        std::string text;
        bool strip;
        Bytes expected;
    };
    // Without padding, a final group still gives three bytes unless strip is set: "QUI" gives 41
    // 42 00, and with strip only 41 42.
    const std::vector<Row> table = {
        {"empty", "", false, {}},
        {"lone padding", "=", false, {}},
        {"only padding", "====", false, {}},
        {"full group", "QUJD", false, {0x41, 0x42, 0x43}},
        {"two padded", "QUJDRA==", false, {0x41, 0x42, 0x43, 0x44}},
        {"one padded", "QUI=", false, {0x41, 0x42}},
        {"short padded", "QQ==", false, {0x41}},
        {"unpadded three", "QUI", false, {0x41, 0x42, 0x00}},
        {"unpadded two", "QQ", false, {0x41, 0x00, 0x00}},
        {"unpadded one", "Q", false, {0x40, 0x00, 0x00}},
        {"unpadded three stripped", "QUI", true, {0x41, 0x42}},
        {"unpadded two stripped", "QQ", true, {0x41}},
        {"unpadded one stripped", "Q", true, {0x40}},
        {"padding after a full group", "QUJD=", false, {0x41, 0x42, 0x43}},
        {"lone LF after a full group", "QUJD\n", false, {0x41, 0x42, 0x43}},
        {"spaces and CR LF ignored", "QU JD\r\nRUZH", false, {0x41, 0x42, 0x43, 0x45, 0x46, 0x47}},
        {"full-width space ignored", "QU\xA1\xA1JD", false, {0x41, 0x42, 0x43}},
        {"outside the alphabet in the only group", "QU-D", false, {0x41}},
        {"outside the alphabet in an earlier group",
         "QU-DQUJD",
         false,
         {0x41, 0x4B, 0x40, 0x41, 0x42, 0x43}},
        {"lone LF reuses the values before",
         "QUJD\nRUZH",
         false,
         {0x41, 0x42, 0x43, 0x29, 0x42, 0x43, 0x1C, 0x00, 0x00}},
        {"double-byte character stops its group",
         "QUJD\xC4\xE3QUJD",
         false,
         {0x41, 0x42, 0x43, 0x11, 0x42, 0x43, 0x24, 0x30, 0x00}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        GbkText text = row.text;
        Bytes bytes = Base64Decode(text, row.strip);
        // Comparing sizes first ends a row early when the count differs, before the byte-by-byte
        // compare.
        ASSERT_EQ(bytes.size(), row.expected.size());
        EXPECT_EQ(bytes, row.expected);
    }
}

TEST(Base64Decode, WritesTheCleanedTextBack)
{
    GbkText text = "QU JD\r\nRU\xA1\xA1ZH\r";
    Base64Decode(text);
    // The spaces, the CR LF pair and the full-width space A1 A1 are taken out of the caller's
    // text. The lone CR at the end stays.
    EXPECT_EQ(text, "QUJDRUZH\r");
}

TEST(Base64Decode, LetsMessagesThroughAfterEveryGroup)
{
    GbkText text = "QUJDRUZHSQ";
    int calls = 0;
    // "QUJDRUZHSQ" holds two full groups and a two-character rest, so the callback runs three
    // times. The rest still yields three bytes, so the total is 3 times 3, which is 9.
    Bytes bytes = Base64Decode(text, false, [&calls] { ++calls; });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(bytes.size(), 9U);
}

TEST(TrimTrailingZeroBytes, Table)
{
    EXPECT_EQ(TrimTrailingZeroBytes({0x00, 0x00}), Bytes{});
    EXPECT_EQ(TrimTrailingZeroBytes({0x41, 0x00, 0x42}), (Bytes{0x41, 0x00, 0x42}));
    EXPECT_EQ(TrimTrailingZeroBytes({0x41, 0x00, 0x00}), Bytes{0x41});
    EXPECT_EQ(TrimTrailingZeroBytes({}), Bytes{});
}
