#pragma once

#include "text/gbk_text.h"

namespace chenglan {

// Where the documents show a message box: the GUI layer gives one, so that this library
// needs no GUI. Without one nothing is shown.
class MessageBoxSink
{
public:
    virtual ~MessageBoxSink() = default;
    // A box with one OK button.
    virtual void ShowMessageBox(const GbkText& text, const GbkText& title) = 0;
};

} // namespace chenglan
