/*
 * Reads and writes control properties (caption, edit-box content, picture and window placement) by
 * testing the widget's Qt type in a fixed order. A type it does not handle is ignored on writes
 * and gives an empty value on reads. Edit boxes hold LF line ends while callers see CR LF, so
 * multi-line content is converted on the way in and out. A picture's raw bytes are kept on the
 * label as a dynamic property, so a read gives back exactly the bytes set, even when they did not
 * decode.
 */
#include "platform/gui/unit_properties.h"

#include "platform/gui/unit.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QVariant>

namespace chenglan::gui {

namespace {

// Dynamic property under which SetPictureOf stores the raw bytes that PictureOf returns; a widget
// never given a picture yields an empty array.
const char* const kPictureProperty = "chenglanPicture";

// CR LF is replaced before lone CR, or each pair would become two line ends: "a\r\nb\rc" becomes
// "a\nb\nc".
QString ToWidgetLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Every LF becomes CR LF: "a\nb" gives "a\r\nb".
QString ToRobotLines(QString text)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

// The window title is the fallback only for a top-level widget; any other control type gives an
// empty caption.
QString CaptionOf(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (auto* menu = qobject_cast<const QMenu*>(widget)) {
        return menu->title();
    }
    if (widget->isWindow()) {
        return widget->windowTitle();
    }
    return {};
}

// Same type order as CaptionOf, so a caption written is the one read back; other controls ignore
// the call.
void SetCaptionOf(QWidget* widget, const QString& caption)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(caption);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(caption);
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->setTitle(caption);
    } else if (widget->isWindow()) {
        widget->setWindowTitle(caption);
    }
}

// QPlainTextEdit and QTextEdit are unrelated types, so each is tested; a QLineEdit's single line
// goes out unconverted.
QString ContentOf(const QWidget* widget)
{
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return ToRobotLines(plain->toPlainText());
    }
    if (auto* rich = qobject_cast<const QTextEdit*>(widget)) {
        return ToRobotLines(rich->toPlainText());
    }
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return line->text();
    }
    return {};
}

void SetContentOf(QWidget* widget, const QString& content)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setPlainText(ToWidgetLines(content));
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        rich->setPlainText(ToWidgetLines(content));
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(content);
    }
}

// The cursor moves to the end before inserting, so text lands after the existing content wherever
// the user left the cursor. It moves there again afterwards, so the scroll reaches the new end. A
// line edit just has the text joined on.
void AppendToEditBox(QWidget* widget, const QString& text)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->moveCursor(QTextCursor::End);
        plain->insertPlainText(ToWidgetLines(text));
        plain->moveCursor(QTextCursor::End);
        plain->ensureCursorVisible();
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        rich->moveCursor(QTextCursor::End);
        rich->insertPlainText(ToWidgetLines(text));
        rich->moveCursor(QTextCursor::End);
        rich->ensureCursorVisible();
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(line->text() + text);
    }
}

// Only labels take pictures. The bytes are stored before decoding, so PictureOf returns them even
// when they are no image; such bytes clear the label.
void SetPictureOf(QWidget* widget, const Bytes& image)
{
    auto* label = qobject_cast<QLabel*>(widget);
    if (label == nullptr) {
        return;
    }
    QByteArray data(reinterpret_cast<const char*>(image.data()),
                    static_cast<qsizetype>(image.size()));
    label->setProperty(kPictureProperty, data);
    // The format is recognised from the data itself, whatever a caller claims it is.
    QImage decoded = QImage::fromData(data);
    if (decoded.isNull()) {
        label->clear();
        return;
    }
    label->setScaledContents(true);
    label->setPixmap(QPixmap::fromImage(decoded));
}

Bytes PictureOf(const QWidget* widget)
{
    QByteArray data = widget->property(kPictureProperty).toByteArray();
    return Bytes(data.begin(), data.end());
}

// Minimised wins when both flags are set; Centred is never reported, being a position rather than
// a state.
int PlacementOf(const QWidget* window)
{
    Qt::WindowStates states = window->windowState();
    if (states.testFlag(Qt::WindowMinimized)) {
        return static_cast<int>(Placement::Minimised);
    }
    if (states.testFlag(Qt::WindowMaximized)) {
        return static_cast<int>(Placement::Maximised);
    }
    return static_cast<int>(Placement::Normal);
}

// Uses the larger of frame and widget size. On a 1920x1040 area at the origin the centre is (959,
// 519), so an 800x600 window moves to (559, 219).
void CentreOnScreen(QWidget* window)
{
    QScreen* screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QRect area = screen->availableGeometry();
    QSize size = window->frameGeometry().size().expandedTo(window->size());
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

// Minimised, maximised and full-screen are cleared first so states do not pile up, while other
// state bits are kept. A number outside 0 to 3 matches no case and leaves the window restored. A
// hidden window takes the state without being shown.
void SetPlacementOf(QWidget* window, int placement)
{
    bool visible = window->isVisible();
    Qt::WindowStates states =
        window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    switch (static_cast<Placement>(placement)) {
    case Placement::Minimised:
        states |= Qt::WindowMinimized;
        break;
    case Placement::Maximised:
        states |= Qt::WindowMaximized;
        break;
    case Placement::Centred:
        CentreOnScreen(window);
        break;
    case Placement::Normal:
        break;
    }
    window->setWindowState(states);
    if (visible) {
        window->show();
    }
}

} // namespace chenglan::gui
