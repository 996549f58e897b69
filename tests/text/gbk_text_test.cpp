/*
 * TextFromBytes keeps bytes up to the first zero, gives empty text for no bytes, and reverses
 * ToBytes.
 */
#include "text/gbk_text.h"

#include <gtest/gtest.h>

using namespace chenglan;

TEST(GbkText, BodyTextStopsAtFirstZeroByte)
{
    EXPECT_EQ(TextFromBytes(Bytes{'a', 'b', 0, 'c'}), "ab");
    EXPECT_EQ(TextFromBytes(Bytes{}), "");
    EXPECT_EQ(TextFromBytes(ToBytes("xyz")), "xyz");
}
