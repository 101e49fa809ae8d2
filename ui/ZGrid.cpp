/*
 * Shows the Z table through two proxies: the table's model feeds ZTableDisplay, which feeds a
 * QSortFilterProxyModel that the view reads. Row numbers kept in members are the table's, and
 * toView and tableRow convert between them and the sorted view. A row being added lives only in
 * the model, marked by insertedRow_, until finishInsert posts or drops it. A reload of the table
 * resets its model, so rememberCurrent runs before each reset and restoreCurrent after it to keep
 * the user's place.
 */
#include "ui/ZGrid.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QSortFilterProxyModel>
#include <QSqlRecord>
#include <QStyle>

#include "readout/ZCsvExport.h"
#include "ui/KorvalenApplication.h"
#include "ui/ZTable.h"
#include "ui/ZTableDisplay.h"

namespace korvalen {

namespace {

// Display widths in characters for the columns that do not set one.
int defaultDisplayWidth(int column) {
    // Used by fitColumns for a column whose own display width is not above zero.
    switch (column) {
        case ZColumn::ZDate:
            return 16;
        case ZColumn::Ds:
        case ZColumn::Ds2:
            return 40;
        default:
            return 6;
    }
}

}  // namespace

ZGrid::ZGrid(QWidget* parent) : QTableView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // The view's own sorting stays off because it would sort on each title click without a way
    // back to the order by Z; titleClicked handles the clicks instead.
    setSortingEnabled(false);
    setWordWrap(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Sections have to be clickable for sectionClicked to be emitted, now that the view's sorting
    // does not turn this on.
    horizontalHeader()->setSectionsClickable(true);
    KorvalenApplication::connectGuarded(horizontalHeader(), &QHeaderView::sectionClicked, this,
                                        [this](int column) { titleClicked(column); });
    buildCopyActions();
}

void ZGrid::buildCopyActions() {
    const auto action = [this](const QString& text, void (ZGrid::*copy)() const) {
        auto* made = new QAction(text, this);
        KorvalenApplication::connectGuarded(made, &QAction::triggered, this,
                                            [this, copy] { (this->*copy)(); });
        return made;
    };
    copyCell_ = action(QStringLiteral("Αντιγραφή &κελιού"), &ZGrid::copyCell);
    copyCell_->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the grid itself has the focus, so Ctrl+C in an open cell
    // editor still copies the editor's selection. The action must also be added to the widget, or
    // the shortcut would not act outside the menu.
    copyCell_->setShortcutContext(Qt::WidgetShortcut);
    addAction(copyCell_);
    copyRow_ = action(QStringLiteral("Αντιγραφή &γραμμής"), &ZGrid::copyRow);
    copyAll_ = action(QStringLiteral("Αντιγραφή &όλων ως CSV"), &ZGrid::copyAll);
}

void ZGrid::contextMenuEvent(QContextMenuEvent* event) {
    // The cell under the pointer becomes the current one first, since the copy actions work on the
    // current index. A click beside the cells leaves the current cell as it was.
    if (const QModelIndex under = indexAt(event->pos()); under.isValid()) setCurrentIndex(under);
    const bool onCell = currentIndex().isValid();
    copyCell_->setEnabled(onCell);
    copyRow_->setEnabled(onCell);
    copyAll_->setEnabled(table_ && table_->rowCount() > 0);
    QMenu menu(this);
    menu.addActions({copyCell_, copyRow_});
    menu.addSeparator();
    menu.addAction(copyAll_);
    menu.exec(event->globalPos());
}

void ZGrid::copyCell() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    QGuiApplication::clipboard()->setText(current.data(Qt::DisplayRole).toString());
}

void ZGrid::copyRow() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    QStringList cells;
    // Columns are taken in the model's order, and hidden ones, such as the key, are left out.
    for (int column = 0; column < model()->columnCount(); ++column)
        if (!isColumnHidden(column))
            cells << current.siblingAtColumn(column).data(Qt::DisplayRole).toString();
    QGuiApplication::clipboard()->setText(cells.join(QLatin1Char('\t')));
}

void ZGrid::copyAll() const {
    if (!table_) return;
    // The CSV's own text, in the order by Z whatever the grid's sorting.
    QString csv = QString::fromUtf8(csvZTable(*table_, !isColumnHidden(ZColumn::Ds2)));
    // The file's byte order mark tells a spreadsheet the encoding; pasted text needs none.
    if (csv.startsWith(QChar(0xFEFF))) csv.remove(0, 1);
    QGuiApplication::clipboard()->setText(csv);
}

// Clicking column 2 sorts by it and sets sortColumn_ to 2; clicking it again passes -1, and a
// click on column 4 instead sorts by 4.
void ZGrid::titleClicked(int column) {
    sortByColumnOrZ(column == sortColumn_ ? -1 : column);
}

void ZGrid::sortByColumnOrZ(int column) {
    if (!sorted_) return;
    sortColumn_ = column;
    // A column of -1 makes the proxy give its source's order back, which is the table's order by
    // Z.
    sorted_->sort(column, Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    if (column >= 0) horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
    if (currentIndex().isValid()) scrollTo(currentIndex());
}

// Takes an index of the display, not of the table's model: the sorting proxy maps only indexes of
// its direct source.
QModelIndex ZGrid::toView(const QModelIndex& tableIndex) const {
    return sorted_ ? sorted_->mapFromSource(tableIndex) : tableIndex;
}

// Gives -1 for no index, which the callers use as "no row".
int ZGrid::tableRow(const QModelIndex& viewIndex) const {
    if (!viewIndex.isValid()) return -1;
    return sorted_ ? sorted_->mapToSource(viewIndex).row() : viewIndex.row();
}

void ZGrid::setTable(ZTable* table) {
    table_ = table;
    display_ = new ZTableDisplay(this);
    display_->setSourceModel(table->model());
    sorted_ = new QSortFilterProxyModel(this);
    // Sorting compares what the display gives for this role and not the shown text, so the order
    // does not depend on how a cell is written.
    sorted_->setSortRole(ZTableDisplay::SortRole);
    sorted_->setDynamicSortFilter(true);
    sorted_->setSourceModel(display_);
    setModel(sorted_);
    setColumnHidden(ZColumn::Id, true);
    QAbstractItemModel* source = table->model();
    // A reset clears the view's current index, so the row must be noted before it and looked up
    // again after it.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &ZGrid::rememberCurrent);
    connect(source, &QAbstractItemModel::modelReset, this, &ZGrid::restoreCurrent);
    fitColumns();
}

void ZGrid::fitColumns() {
    if (!display_) return;
    const QFontMetrics cells(font());
    const QFontMetrics titles(horizontalHeader()->font());
    // The cell's text keeps the style's margin on each side, and a pixel of grid line.
    const int textMargins =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
    for (int c = 0; c < ZFieldCount; ++c) {
        const ZColumnInfo& info = zColumnInfoOf(c);
        const int chars = info.displayWidth > 0 ? info.displayWidth : defaultDisplayWidth(c);
        // One character more than the column asks for, measured in digits. With a digit 7 pixels
        // wide and a focus margin of 2, the margins are 2 * (2 + 1) + 2 = 8, and a column of 6
        // characters gets 7 * 7 + 8 = 57 pixels, or its title's width plus 8 if that is more.
        const int cellWidth = (chars + 1) * cells.horizontalAdvance(QLatin1Char('0')) + textMargins;
        const int titleWidth = titles.horizontalAdvance(info.label) + 8;
        setColumnWidth(c, std::max(cellWidth, titleWidth));
    }
    verticalHeader()->setDefaultSectionSize(cells.height() + 4);
    verticalHeader()->setFixedWidth(titles.horizontalAdvance(QStringLiteral("▶")) + 8);
}

void ZGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A font or style that arrives once the grid is shown (the platform's, a style sheet's)
    // widens the columns to match.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitColumns();
}

// The model loads its rows in portions, so rows are fetched until the wanted one is there or none
// are left. Only then is the number clamped: row 900 of 300 becomes 299, and a negative one 0. An
// empty table leaves the current row alone.
void ZGrid::goToRow(int row) {
    if (!display_) return;
    while (row >= display_->rowCount() && display_->canFetchMore({})) display_->fetchMore({});
    const int rows = display_->rowCount();
    if (rows == 0) return;
    row = std::clamp(row, 0, rows - 1);
    int column = currentIndex().isValid() ? currentIndex().column() : savedColumn_;
    // A hidden column cannot hold a visible current cell, so the first column stands in.
    if (isColumnHidden(column)) column = 0;
    setCurrentIndex(toView(display_->index(row, column)));
}

// Call this before reading the table for a save or a report: rows() reads the database, where
// neither an open editor's text nor an unposted row has arrived. finishInsert is called directly
// because the queued call from currentChanged would come too late for the caller.
void ZGrid::postPendingEdit() {
    const QModelIndex current = currentIndex();
    // Moving off the cell commits an open editor; the table takes a changed field at once.
    if (state() == QAbstractItemView::EditingState)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    if (insertedRow_ >= 0) finishInsert();
    if (!currentIndex().isValid() && current.isValid()) goToRow(tableRow(current));
}

bool ZGrid::editingAllowed() const {
    return table_ && !table_->updatesSuspended();
}

void ZGrid::keyPressEvent(QKeyEvent* event) {
    // The keypad's Insert and Delete carry an extra modifier, removed here so that they act like
    // the main keys.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        insertRow();
        return;
    }
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        deleteRow();
        return;
    }
    // Escape drops the new row only when no cell is being edited; during an edit the key goes to
    // the view as usual.
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && insertedRow_ >= 0 &&
        state() != QAbstractItemView::EditingState) {
        table_->model()->revertRow(insertedRow_);
        insertedRow_ = -1;
        return;
    }
    QTableView::keyPressEvent(event);
}

// One new row at a time: a second Insert does nothing until the first row is posted or dropped.
void ZGrid::insertRow() {
    if (!editingAllowed() || insertedRow_ >= 0) return;
    // A new row takes its place by Z: it is added in that order.
    sortByColumnOrZ(-1);
    const int row = currentIndex().isValid() ? tableRow(currentIndex()) : 0;
    ZTableModel* model = table_->model();
    if (!model->insertRow(row)) return;
    // Set before the current cell moves. Inserting at row 4 pushes the old current row to 5, so
    // currentChanged sees row 5 being left, not the new row, and does not finish the insert at
    // once.
    insertedRow_ = row;
    setCurrentIndex(toView(display_->index(row, std::max(0, currentIndex().column()))));
}

void ZGrid::deleteRow() {
    if (!editingAllowed() || !currentIndex().isValid()) return;
    const int row = tableRow(currentIndex());
    ZTableModel* model = table_->model();
    // The new row is not in the database yet, so it is reverted in the model instead of deleted.
    if (row == insertedRow_) {
        model->revertRow(row);
        insertedRow_ = -1;
        goToRow(row);
        return;
    }
    // The model keeps a deleted row in view until it is selected again. The reload no longer finds
    // the row's key, so restoreCurrent falls back to its position: the next row becomes current,
    // or the last one when the end was deleted.
    if (model->removeRow(row)) model->select();
}

void ZGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The display is told the table's row, or -1 when there is no current cell.
    if (display_) display_->setCurrentRow(tableRow(current));
    // Leaving a new row posts it, or drops it when nothing was entered.
    if (insertedRow_ >= 0 && previous.isValid() && tableRow(previous) == insertedRow_ &&
        (!current.isValid() || tableRow(current) != insertedRow_))
        QMetaObject::invokeMethod(this, &ZGrid::finishInsert, Qt::QueuedConnection);
}

// Editors are opened through here whatever the trigger, so this one check keeps a suspended table
// from being edited.
bool ZGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!editingAllowed()) return false;
    return QTableView::edit(index, trigger, event);
}

// Runs queued from currentChanged, because posting reloads the model, which must not happen while
// the view is still changing its current cell. By then the row may be gone or current again, so
// both are checked first.
void ZGrid::finishInsert() {
    if (insertedRow_ < 0 || !table_) return;
    ZTableModel* model = table_->model();
    const int row = insertedRow_;
    if (currentIndex().isValid() && tableRow(currentIndex()) == row) return;  // came back to it
    const QSqlRecord values = model->record(row);
    bool entered = false;
    // A field of the new row is marked as generated once it has been given a value; a row with
    // none is dropped instead of stored empty.
    for (int c = 0; c < ZFieldCount; ++c) entered = entered || values.isGenerated(c);
    insertedRow_ = -1;
    if (!entered) {
        model->revertRow(row);
    } else if (model->submitAll()) {
        model->select();
    }
}

void ZGrid::rememberCurrent() {
    insertedRow_ = -1;  // a refresh drops a row that was not posted
    // Notes the key as well as the position, since a changed Z can move the row. The column
    // survives a reset without a current cell, so goToRow can return to it later.
    const QModelIndex current = currentIndex();
    savedRow_ = tableRow(current);
    savedColumn_ = current.isValid() ? current.column() : savedColumn_;
    savedId_ = -1;
    if (current.isValid() && table_) {
        const QVariant id = table_->model()->data(table_->model()->index(savedRow_, ZColumn::Id));
        if (!id.isNull()) savedId_ = id.toLongLong();
    }
}

void ZGrid::restoreCurrent() {
    if (!table_ || savedRow_ < 0) return;
    ZTableModel* model = table_->model();
    if (savedId_ >= 0) {
        // Searches by key, fetching further portions as it reaches the end of the loaded rows. If
        // the key is gone, or the row never had one, the old position is used.
        for (int row = 0;; ++row) {
            if (row >= model->rowCount()) {
                if (!model->canFetchMore()) break;
                model->fetchMore();
                if (row >= model->rowCount()) break;
            }
            if (model->data(model->index(row, ZColumn::Id)).toLongLong() == savedId_) {
                goToRow(row);
                return;
            }
        }
    }
    goToRow(savedRow_);
}

}  // namespace korvalen
