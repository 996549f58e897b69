// The skin module: applies skins (Qt style sheets) to the running application. The program
// holds this module's file image, writes it beside itself and loads it by its entry points.

#include "platform/skin/skin_entry_points.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QRegularExpression>
#include <QThread>
#include <QVariant>
#include <type_traits>

namespace {

// The module keeps its state on the application object, so it lives and ends with it.
constexpr char SkinProperty[] = "chenglanSkin";
constexpr char AeroProperty[] = "chenglanAero";

// Only the application's own thread may restyle it.
QApplication* UiApplication()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr || QThread::currentThread() != app->thread())
        return nullptr;
    return app;
}

// The window colour a skin names in its "window: #rrggbb" comment; the palette's otherwise.
QColor WindowColour(const QString& skin, const QApplication& app)
{
    static const QRegularExpression marker(
        QString::fromLatin1(R"(/\*\s*window:\s*(#[0-9a-fA-F]{6})\s*\*/)"));
    QRegularExpressionMatch match = marker.match(skin);
    QColor colour = match.hasMatch() ? QColor(match.captured(1)) : QColor();
    return colour.isValid() ? colour : app.palette().color(QPalette::Window);
}

// Our Aero look: a soft sheen from the top of every window down into the skin's own colour,
// never darker than the skin, so its captions keep their contrast.
QString AeroLayer(const QColor& window)
{
    QString sheet = QString::fromLatin1(
        "\nQMainWindow, QDialog, #%1 {\n"
        "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:0.2 %3,"
        " stop:0.6 %4, stop:1 %4);\n"
        "}\n");
    return sheet.arg(QString::fromUtf8("登陆窗口"), window.lighter(110).name(),
                     window.lighter(104).name(), window.name());
}

void Restyle(QApplication& app)
{
    QString skin = app.property(SkinProperty).toString();
    bool aero = app.property(AeroProperty).toBool();
    app.setStyleSheet(aero ? skin + AeroLayer(WindowColour(skin, app)) : skin);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
SkinH_AttachRes(const unsigned char* skin, int length, const char*, int, int, int)
{
    try {
        QApplication* app = UiApplication();
        if (app == nullptr)
            return 0;
        QString text;
        if (skin != nullptr && length > 0)
            text = QString::fromUtf8(reinterpret_cast<const char*>(skin), length);
        app->setProperty(SkinProperty, text);
        Restyle(*app);
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) int SkinH_SetAero(int on)
{
    try {
        QApplication* app = UiApplication();
        if (app == nullptr)
            return 0;
        app->setProperty(AeroProperty, on != 0);
        Restyle(*app);
        return 1;
    } catch (...) {
        return 0;
    }
}

static_assert(std::is_same_v<decltype(&SkinH_AttachRes), SkinAttachResFunction>);
static_assert(std::is_same_v<decltype(&SkinH_SetAero), SkinSetAeroFunction>);
