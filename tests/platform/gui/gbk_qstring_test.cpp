#include "platform/gui/gbk_qstring.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

using namespace chenglan;
using namespace std::string_literals;

// The system's texts become Qt's as the system converts them: ASCII takes a shorter way, which
// must end at the same place and give the same characters.
TEST(ToQString, GivesWhatTheSystemConversionGives)
{
    const struct
    {
        const char* name;
        GbkText text;
        QString expected;
    } table[] = {
        {"empty", "", QString()},
        {"ASCII", "@user 123", QStringLiteral("@user 123")},
        {"ASCII with control characters", "a\tb\r\n\x7F", QStringLiteral("a\tb\r\n\x7F")},
        {"ASCII ends at a zero byte", "ab\0cd"s, QStringLiteral("ab")},
        {"GB18030 ends at a zero byte", "\xC4\xE3\0cd"s, QString::fromUtf8("你")},
        {"GB18030 and ASCII",
         "\xC4\xE3"
         "a\x94\x39\xFC\x36",
         QString::fromUtf8("你a😀")},
        {"byte that is no GB18030", "a\xFF", QString::fromUtf8("a\xEF\xBF\xBD")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gui::ToQString(row.text), row.expected);
    }
}
