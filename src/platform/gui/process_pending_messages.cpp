/*
 * Calls QCoreApplication::processEvents only when an application object exists and the caller is
 * on its thread; otherwise it does nothing.
 */
#include "platform/gui/process_pending_messages.h"

#include <QCoreApplication>
#include <QThread>

namespace chenglan::gui {

void ProcessPendingMessages()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        QCoreApplication::processEvents();
    }
}

} // namespace chenglan::gui
