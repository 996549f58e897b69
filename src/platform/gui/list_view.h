#pragma once

#include <QString>
#include <QStringList>
#include <QTableWidgetItem>
#include <memory>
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
    // A row's cells as items not yet in a list. Items are plain data and can be made on any
    // thread: thousands of rows then leave the UI thread only the placing.
    using ItemRow = std::vector<std::unique_ptr<QTableWidgetItem>>;
    static ItemRow MakeRow(const QStringList& cells);

    // Null when the widget is no list view.
    static QTableWidget* From(QWidget* widget);

    static int RowCount(const QTableWidget* list);
    static int State(const QTableWidget* list, int row);
    static void SetState(QTableWidget* list, int row, int state);
    static int AppendRow(QTableWidget* list);
    // Appends the rows, taking their items; a row with fewer cells than the list has columns
    // gets empty ones, cells beyond the last column are dropped.
    static void AppendRows(QTableWidget* list, std::vector<ItemRow>& rows);
    static QString Text(const QTableWidget* list, int row, int column);
    static void SetText(QTableWidget* list, int row, int column, const QString& text);
    static void Clear(QTableWidget* list);
};

} // namespace chenglan::gui
