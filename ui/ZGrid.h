#pragma once

#include <QTableView>

class QAction;
class QSortFilterProxyModel;

namespace korvalen {

class ZTable;
class ZTableDisplay;

// The grid that shows the Z table. Cells can be changed in place; Insert adds a row before the
// current one, Ctrl+Delete deletes the current row, Escape drops a row being added. A changed
// row takes its place in the order by Z and stays the current row. While the table's updates
// are suspended (a read refills it) the grid shows the old contents and takes no edits.
//
// A click on a column's title sorts the grid by that column; a click again returns to the order
// by Z. Sorting is the grid's alone: the table, and so every export, keeps the order by Z. Rows
// are counted in the table's order (goToRow, the current row), whatever the grid shows. The
// context menu copies the cell, the row, or every row as the CSV.
class ZGrid : public QTableView {
    Q_OBJECT

  public:
    explicit ZGrid(QWidget* parent = nullptr);
    using QTableView::edit;

    // Shows `table`; the table must outlive the grid's use of it.
    void setTable(ZTable* table);
    ZTableDisplay* display() const { return display_; }

    // Column widths from each column's display width in characters of the cell font, at least
    // as wide as its title.
    void fitColumns();

    // Moves the current row to `row` (clamped), keeping the current column.
    void goToRow(int row);

    // Posts what the user is typing and a new row being added, as leaving them would, so that
    // the table holds what the grid shows.
    void postPendingEdit();

    // Sorts by `column` (ascending); -1 returns to the order by Z.
    void sortByColumnOrZ(int column);
    int sortColumn() const { return sortColumn_; }

    // The context menu's actions: the current cell's text, the current row's shown texts
    // separated by tabs, and every row as the CSV file has them.
    QAction* copyCellAction() const { return copyCell_; }
    QAction* copyRowAction() const { return copyRow_; }
    QAction* copyAllAction() const { return copyAll_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Between the table's rows (the display's) and the rows as the grid shows them.
    QModelIndex toView(const QModelIndex& tableIndex) const;
    int tableRow(const QModelIndex& viewIndex) const;
    void titleClicked(int column);
    void buildCopyActions();
    void copyCell() const;
    void copyRow() const;
    void copyAll() const;
    bool editingAllowed() const;
    void insertRow();
    void deleteRow();
    void finishInsert();
    void rememberCurrent();
    void restoreCurrent();

    ZTable* table_ = nullptr;
    ZTableDisplay* display_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    int sortColumn_ = -1;
    QAction* copyCell_ = nullptr;
    QAction* copyRow_ = nullptr;
    QAction* copyAll_ = nullptr;
    int insertedRow_ = -1;  // row of a new row not yet in the table
    qint64 savedId_ = -1;
    int savedRow_ = -1;
    int savedColumn_ = 0;
};

}  // namespace korvalen
