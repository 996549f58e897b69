/*
 * Carries out ListView's static operations on a QTableWidget whose column-0 cell holds the row's
 * check state. CellItem makes missing items with the same flags MakeCell gives, so rows filled
 * either way behave alike. Every read or write that takes a row or column checks HasCell first.
 * AppendRows places items built ahead by MakeRow and hands their ownership to the table.
 */
#include "platform/gui/list_view.h"

#include "platform/gui/unit.h"

#include <QTableWidget>

namespace chenglan::gui {

namespace {

// ItemIsEditable is absent, so cells can be selected but not edited in place.
constexpr Qt::ItemFlags kCellFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;

bool HasCell(const QTableWidget* list, int row, int column)
{
    return row >= 0 && row < list->rowCount() && column >= 0 && column < list->columnCount();
}

// A cell's item as every cell of the list has it: the first one carries the check box.
std::unique_ptr<QTableWidgetItem> MakeCell(int column, const QString& text)
{
    auto item = std::make_unique<QTableWidgetItem>(text);
    // Only column 0 is user-checkable and starts Unchecked; the other cells hold plain text.
    item->setFlags(column == 0 ? kCellFlags | Qt::ItemIsUserCheckable : kCellFlags);
    if (column == 0) {
        item->setCheckState(Qt::Unchecked);
    }
    return item;
}

QTableWidgetItem* CellItem(QTableWidget* list, int row, int column)
{
    // A cell may have no item yet, for instance right after insertRow, so one is made and handed
    // to the table, which owns it from then on.
    QTableWidgetItem* item = list->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem();
        // Column 0 gets the checkable flag here but no check state; FillRow and SetState set that.
        item->setFlags(column == 0 ? kCellFlags | Qt::ItemIsUserCheckable : kCellFlags);
        list->setItem(row, column, item);
    }
    return item;
}

void FillRow(QTableWidget* list, int row, const QStringList& cells)
{
    QTableWidgetItem* first = CellItem(list, row, 0);
    // The first cell is set Unchecked even when cells is empty, so an appended empty row still
    // shows its check box.
    first->setCheckState(Qt::Unchecked);
    // Texts beyond the list's column count are ignored.
    for (int column = 0; column < cells.size() && column < list->columnCount(); ++column) {
        CellItem(list, row, column)->setText(cells[column]);
    }
}

} // namespace

QTableWidget* ListView::From(QWidget* widget)
{
    return qobject_cast<QTableWidget*>(widget);
}

int ListView::RowCount(const QTableWidget* list)
{
    return list->rowCount();
}

int ListView::State(const QTableWidget* list, int row)
{
    // A row out of range and a first cell with no check-state data both read as kRowNoCheckState.
    if (!HasCell(list, row, 0)) {
        return kRowNoCheckState;
    }
    const QTableWidgetItem* item = list->item(row, 0);
    QVariant state = item != nullptr ? item->data(Qt::CheckStateRole) : QVariant();
    if (!state.isValid()) {
        return kRowNoCheckState;
    }
    return state.value<Qt::CheckState>() == Qt::Checked ? kRowChecked : kRowUnchecked;
}

void ListView::SetState(QTableWidget* list, int row, int state)
{
    if (!HasCell(list, row, 0)) {
        return;
    }
    QTableWidgetItem* item = CellItem(list, row, 0);
    if (state == kRowNoCheckState) {
        // An invalid QVariant removes the check-state data, so State afterwards reports
        // kRowNoCheckState for this row.
        item->setData(Qt::CheckStateRole, QVariant());
    } else {
        // Any value other than kRowChecked or kRowNoCheckState is taken as unchecked.
        item->setCheckState(state == kRowChecked ? Qt::Checked : Qt::Unchecked);
    }
}

int ListView::AppendRow(QTableWidget* list)
{
    int row = list->rowCount();
    list->insertRow(row);
    // The new row's index is the old row count, e.g. 3 for a list that had rows 0 to 2.
    FillRow(list, row, {});
    return row;
}

ListView::ItemRow ListView::MakeRow(const QStringList& cells)
{
    ItemRow row;
    row.reserve(static_cast<std::size_t>(cells.size()));
    for (int column = 0; column < cells.size(); ++column) {
        row.push_back(MakeCell(column, cells[column]));
    }
    return row;
}

void ListView::AppendRows(QTableWidget* list, std::vector<ItemRow>& rows)
{
    if (rows.empty()) {
        return;
    }
    // Painting is held off while the rows are placed, so the table repaints once at the end rather
    // than per item.
    list->setUpdatesEnabled(false);
    const int first = list->rowCount();
    const int columns = list->columnCount();
    // The row count grows once for all the rows rather than once per row.
    list->setRowCount(first + static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = first + static_cast<int>(i);
        ItemRow& cells = rows[i];
        for (int column = 0; column < columns; ++column) {
            const auto cell = static_cast<std::size_t>(column);
            std::unique_ptr<QTableWidgetItem> item =
                cell < cells.size() ? std::move(cells[cell]) : MakeCell(column, QString());
            list->setItem(row, column, item.release()); // the list owns it now
        }
    }
    // Clearing destroys the items left behind (moved-from nulls and cells past the last column)
    // and leaves the caller's vector empty.
    rows.clear();
    list->setUpdatesEnabled(true);
}

QString ListView::Text(const QTableWidget* list, int row, int column)
{
    if (!HasCell(list, row, column)) {
        return {};
    }
    const QTableWidgetItem* item = list->item(row, column);
    return item != nullptr ? item->text() : QString();
}

void ListView::SetText(QTableWidget* list, int row, int column, const QString& text)
{
    if (HasCell(list, row, column)) {
        CellItem(list, row, column)->setText(text);
    }
}

void ListView::Clear(QTableWidget* list)
{
    // setRowCount(0) removes every row with its items and keeps the columns.
    list->setRowCount(0);
}

} // namespace chenglan::gui
