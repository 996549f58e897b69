#include "platform/gui/gbk_qstring.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace chenglan::gui {

QString ToQString(const GbkText& text)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

GbkText ToGbkText(const QString& text)
{
    QStringEncoder encoder("GB18030");
    QByteArray bytes = encoder.encode(text);
    return GbkText(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace chenglan::gui
