#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QTableWidget;
class QWidget;

namespace chenglan::gui {

// The list-view operations on the UI thread, over a QTableWidget in report form whose first
// cell of every row carries the row's check box. Rows are 0-based; a row or column out of
// range reads as empty and is not written.
class ListView
{
public:
    // Null when the widget is no list view.
    static QTableWidget* From(QWidget* widget);

    static int RowCount(const QTableWidget* list);
    static int State(const QTableWidget* list, int row);
    static void SetState(QTableWidget* list, int row, int state);
    static int AppendRow(QTableWidget* list);
    static void AppendRows(QTableWidget* list, const std::vector<QStringList>& rows);
    static QString Text(const QTableWidget* list, int row, int column);
    static void SetText(QTableWidget* list, int row, int column, const QString& text);
    static void Clear(QTableWidget* list);
};

} // namespace chenglan::gui
