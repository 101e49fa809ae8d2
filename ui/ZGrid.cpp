#include "ui/ZGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QSqlRecord>

#include "ui/ZTable.h"
#include "ui/ZTableDisplay.h"

namespace korvalen {

namespace {

// Display widths in characters for the columns that do not set one.
int defaultDisplayWidth(int column) {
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
    setSortingEnabled(false);
    setWordWrap(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void ZGrid::setTable(ZTable* table) {
    table_ = table;
    display_ = new ZTableDisplay(this);
    display_->setSourceModel(table->model());
    setModel(display_);
    setColumnHidden(ZColumn::Id, true);
    QAbstractItemModel* source = table->model();
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &ZGrid::rememberCurrent);
    connect(source, &QAbstractItemModel::modelReset, this, &ZGrid::restoreCurrent);
    fitColumns();
}

void ZGrid::fitColumns() {
    if (!display_) return;
    const QFontMetrics cells(font());
    const QFontMetrics titles(horizontalHeader()->font());
    for (int c = 0; c < ZFieldCount; ++c) {
        const ZColumnInfo& info = zColumnInfoOf(c);
        const int chars = info.displayWidth > 0 ? info.displayWidth : defaultDisplayWidth(c);
        const int cellWidth = chars * cells.horizontalAdvance(QLatin1Char('0')) + 4;
        const int titleWidth = titles.horizontalAdvance(info.label) + 8;
        setColumnWidth(c, std::max(cellWidth, titleWidth));
    }
    verticalHeader()->setDefaultSectionSize(cells.height() + 4);
    verticalHeader()->setFixedWidth(titles.horizontalAdvance(QStringLiteral("▶")) + 8);
}

void ZGrid::goToRow(int row) {
    if (!display_) return;
    while (row >= display_->rowCount() && display_->canFetchMore({})) display_->fetchMore({});
    const int rows = display_->rowCount();
    if (rows == 0) return;
    row = std::clamp(row, 0, rows - 1);
    int column = currentIndex().isValid() ? currentIndex().column() : savedColumn_;
    if (isColumnHidden(column)) column = 0;
    setCurrentIndex(display_->index(row, column));
}

void ZGrid::postPendingEdit() {
    const QModelIndex current = currentIndex();
    // Moving off the cell commits an open editor; the table takes a changed field at once.
    if (state() == QAbstractItemView::EditingState)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    if (insertedRow_ >= 0) finishInsert();
    if (!currentIndex().isValid() && current.isValid()) goToRow(current.row());
}

bool ZGrid::editingAllowed() const {
    return table_ && !table_->updatesSuspended();
}

void ZGrid::keyPressEvent(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        insertRow();
        return;
    }
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        deleteRow();
        return;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && insertedRow_ >= 0 &&
        state() != QAbstractItemView::EditingState) {
        table_->model()->revertRow(insertedRow_);
        insertedRow_ = -1;
        return;
    }
    QTableView::keyPressEvent(event);
}

void ZGrid::insertRow() {
    if (!editingAllowed() || insertedRow_ >= 0) return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    ZTableModel* model = table_->model();
    if (!model->insertRow(row)) return;
    insertedRow_ = row;
    setCurrentIndex(display_->index(row, std::max(0, currentIndex().column())));
}

void ZGrid::deleteRow() {
    if (!editingAllowed() || !currentIndex().isValid()) return;
    const int row = currentIndex().row();
    ZTableModel* model = table_->model();
    if (row == insertedRow_) {
        model->revertRow(row);
        insertedRow_ = -1;
        goToRow(row);
        return;
    }
    if (model->removeRow(row)) model->select();
}

void ZGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (display_) display_->setCurrentRow(current.isValid() ? current.row() : -1);
    // Leaving a new row posts it, or drops it when nothing was entered.
    if (insertedRow_ >= 0 && previous.isValid() && previous.row() == insertedRow_ &&
        (!current.isValid() || current.row() != insertedRow_))
        QMetaObject::invokeMethod(this, &ZGrid::finishInsert, Qt::QueuedConnection);
}

bool ZGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!editingAllowed()) return false;
    return QTableView::edit(index, trigger, event);
}

void ZGrid::finishInsert() {
    if (insertedRow_ < 0 || !table_) return;
    ZTableModel* model = table_->model();
    const int row = insertedRow_;
    if (currentIndex().isValid() && currentIndex().row() == row) return;  // came back to it
    const QSqlRecord values = model->record(row);
    bool entered = false;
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
    const QModelIndex current = currentIndex();
    savedRow_ = current.isValid() ? current.row() : -1;
    savedColumn_ = current.isValid() ? current.column() : savedColumn_;
    savedId_ = -1;
    if (current.isValid() && table_) {
        const QVariant id =
            table_->model()->data(table_->model()->index(current.row(), ZColumn::Id));
        if (!id.isNull()) savedId_ = id.toLongLong();
    }
}

void ZGrid::restoreCurrent() {
    if (!table_ || savedRow_ < 0) return;
    ZTableModel* model = table_->model();
    if (savedId_ >= 0) {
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
