#include "platform/gui/gbk_qstring.h"

#include "text/encoding.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace chenglan::gui {

// Through the system's own conversion, so that a text shown and read back maps exactly as the
// texts sent to and received from the service do.

QString ToQString(const GbkText& text)
{
    // ASCII reads the same in every one of them; a list of thousands of rows is mostly ASCII.
    const std::string_view upToZero = std::string_view(text).substr(0, text.find('\0'));
    if (std::all_of(upToZero.begin(), upToZero.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return QString::fromLatin1(upToZero.data(), static_cast<qsizetype>(upToZero.size()));
    }
    std::string utf8 = GbkToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

GbkText ToGbkText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace chenglan::gui
