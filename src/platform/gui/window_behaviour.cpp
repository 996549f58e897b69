/*
 * Gives Qt windows and controls extra behaviour by attaching event filters to them.
 * InstallWindowBehaviour makes a WindowFilter whose QObject parent is the window, so the window
 * owns it and deletes it when the window itself is deleted. That filter asks closeQuery on each
 * close request, drags the window when asked, and calls destroying from its destructor. Esc
 * becomes a shortcut on the window that calls close(), so it passes through the same close check.
 * OnRightButtonDown reports right presses in the control's own coordinates, with a bit for each
 * modifier key.
 */
#include "platform/gui/window_behaviour.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace chenglan::gui {

namespace {

class WindowFilter : public QObject
{
public:
    WindowFilter(QWidget* window, WindowBehaviour behaviour)
        : QObject(window), m_window(window), m_behaviour(std::move(behaviour))
    {
    }

    ~WindowFilter() override
    {
        // The filter is a child of the window, so this runs while the window deletes its children.
        if (m_behaviour.destroying) {
            m_behaviour.destroying();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window) {
            return false;
        }
        switch (event->type()) {
        case QEvent::Close:
            // Returning true with the event ignored refuses the close; with no closeQuery set, the
            // event passes through untouched.
            if (m_behaviour.closeQuery && !m_behaviour.closeQuery()) {
                event->ignore();
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
            return StartDrag(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return Drag(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            return false;
        default:
            return false;
        }
    }

private:
    bool StartDrag(QMouseEvent* event)
    {
        if (!m_behaviour.dragByBackground || event->button() != Qt::LeftButton) {
            return false;
        }
        QWindow* handle = m_window->windowHandle();
        // The window manager's own move comes first. When startSystemMove returns false, Drag
        // moves the window by hand instead.
        if (handle != nullptr && handle->startSystemMove()) {
            return true;
        }
        // No window manager move: follow the mouse ourselves.
        m_dragging = true;
        // For example, a press at global (500,300) on a frame whose top-left is (400,250) gives an
        // offset of (100,50). A later move to (520,310) then puts the frame at (420,260).
        m_grabOffset = event->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        return true;
    }

    bool Drag(QMouseEvent* event)
    {
        // Moves made without the left button held are ignored, so a release the filter never saw
        // cannot keep the window following the mouse.
        if (!m_dragging || !event->buttons().testFlag(Qt::LeftButton)) {
            return false;
        }
        m_window->move(event->globalPosition().toPoint() - m_grabOffset);
        return true;
    }

    QWidget* m_window;
    WindowBehaviour m_behaviour;
    bool m_dragging = false;
    QPoint m_grabOffset;
};

class RightButtonFilter : public QObject
{
public:
    RightButtonFilter(QWidget* control, std::function<void(int, int, int)> handler)
        : QObject(control), m_control(control), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton) {
            return false;
        }
        auto* source = qobject_cast<QWidget*>(watched);
        QPoint at = mouse->position().toPoint();
        // Presses on a scroll area's viewport arrive in viewport coordinates and are mapped into
        // the control's coordinates.
        if (source != nullptr && source != m_control) {
            at = source->mapTo(m_control, at);
        }
        int keys = 0;
        keys |= mouse->modifiers().testFlag(Qt::ControlModifier) ? 1 : 0;
        keys |= mouse->modifiers().testFlag(Qt::ShiftModifier) ? 2 : 0;
        keys |= mouse->modifiers().testFlag(Qt::AltModifier) ? 4 : 0;
        m_handler(at.x(), at.y(), keys);
        // Returning false lets the press still reach the control.
        return false;
    }

private:
    QWidget* m_control;
    std::function<void(int, int, int)> m_handler;
};

} // namespace

void InstallWindowBehaviour(QWidget* window, WindowBehaviour behaviour)
{
    // This is read before the move, because the filter takes behaviour over.
    bool escapeCloses = behaviour.escapeCloses;
    auto* filter = new WindowFilter(window, std::move(behaviour));
    window->installEventFilter(filter);
    if (escapeCloses) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        escape->setContext(Qt::WindowShortcut);
        // close() sends a Close event to the window, so WindowFilter's closeQuery check decides
        // this close as well.
        QObject::connect(escape, &QShortcut::activated, window, [window] { window->close(); });
    }
}

void OnRightButtonDown(QWidget* control, std::function<void(int x, int y, int keys)> handler)
{
    auto* filter = new RightButtonFilter(control, std::move(handler));
    control->installEventFilter(filter);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) {
        // Mouse presses on a scroll area land on its viewport. The same filter object watches
        // both.
        area->viewport()->installEventFilter(filter);
    }
}

} // namespace chenglan::gui
