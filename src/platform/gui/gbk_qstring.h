#pragma once

#include "text/gbk_text.h"

#include <QString>

namespace chenglan::gui {

// The one crossing between GbkText (GB18030 bytes) and Qt's strings.
QString ToQString(const GbkText& text);
GbkText ToGbkText(const QString& text);

} // namespace chenglan::gui
