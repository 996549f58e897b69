#pragma once

#include "text/gbk_text.h"

#include <QString>

class QWidget;

namespace chenglan::gui {

// Property access on the UI thread, by the kind of widget that realises the control.

QString CaptionOf(const QWidget* widget);
void SetCaptionOf(QWidget* widget, const QString& caption);

// Edit boxes keep LF inside; the robot reads and writes CR LF line ends.
QString ContentOf(const QWidget* widget);
void SetContentOf(QWidget* widget, const QString& content);
void AppendToEditBox(QWidget* widget, const QString& text);

// Shows BMP, JPEG, PNG, GIF or ICO bytes stretched over the whole box; anything else clears it.
void SetPictureOf(QWidget* widget, const Bytes& image);
Bytes PictureOf(const QWidget* widget);

int PlacementOf(const QWidget* window);
void SetPlacementOf(QWidget* window, int placement);
void CentreOnScreen(QWidget* window);

} // namespace chenglan::gui
