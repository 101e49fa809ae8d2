#pragma once

#include <QTableView>

namespace korvalen {

class ZTable;
class ZTableDisplay;

// The grid that shows the Z table. Cells can be changed in place; Insert adds a row before the
// current one, Ctrl+Delete deletes the current row, Escape drops a row being added. A changed
// row takes its place in the order by Z and stays the current row. While the table's updates
// are suspended (a read refills it) the grid shows the old contents and takes no edits.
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

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

  private:
    bool editingAllowed() const;
    void insertRow();
    void deleteRow();
    void finishInsert();
    void rememberCurrent();
    void restoreCurrent();

    ZTable* table_ = nullptr;
    ZTableDisplay* display_ = nullptr;
    int insertedRow_ = -1;  // row of a new row not yet in the table
    qint64 savedId_ = -1;
    int savedRow_ = -1;
    int savedColumn_ = 0;
};

}  // namespace korvalen
