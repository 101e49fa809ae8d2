#include "ui/ZGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QSqlRecord>

#include "ui/ZTable.h"
#include "ui/ZTableDisplay.h"

namespace {

// Display widths in characters for the columns that do not set one.
int DefaultDisplayWidth(int column) {
    switch (column) {
        case zcZDATE:
            return 16;
        case zcDS:
        case zcDS2:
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

void ZGrid::SetTable(ZTable* table) {
    FTable = table;
    FDisplay = new ZTableDisplay(this);
    FDisplay->setSourceModel(table->Model());
    setModel(FDisplay);
    setColumnHidden(zcID, true);
    QAbstractItemModel* source = table->Model();
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &ZGrid::RememberCurrent);
    connect(source, &QAbstractItemModel::modelReset, this, &ZGrid::RestoreCurrent);
    FitColumns();
}

void ZGrid::FitColumns() {
    if (!FDisplay) return;
    const QFontMetrics cells(font());
    const QFontMetrics titles(horizontalHeader()->font());
    for (int c = 0; c < ZFieldCount; ++c) {
        const ZColumnInfo& info = ZColumnInfoOf(c);
        const int chars = info.displayWidth > 0 ? info.displayWidth : DefaultDisplayWidth(c);
        const int cellWidth = chars * cells.horizontalAdvance(QLatin1Char('0')) + 4;
        const int titleWidth = titles.horizontalAdvance(info.label) + 8;
        setColumnWidth(c, std::max(cellWidth, titleWidth));
    }
    verticalHeader()->setDefaultSectionSize(cells.height() + 4);
    verticalHeader()->setFixedWidth(titles.horizontalAdvance(QStringLiteral("▶")) + 8);
}

void ZGrid::GoToRow(int row) {
    if (!FDisplay) return;
    while (row >= FDisplay->rowCount() && FDisplay->canFetchMore({})) FDisplay->fetchMore({});
    const int rows = FDisplay->rowCount();
    if (rows == 0) return;
    row = std::clamp(row, 0, rows - 1);
    int column = currentIndex().isValid() ? currentIndex().column() : FSavedColumn;
    if (isColumnHidden(column)) column = 0;
    setCurrentIndex(FDisplay->index(row, column));
}

bool ZGrid::EditingAllowed() const {
    return FTable && !FTable->UpdatesSuspended();
}

void ZGrid::keyPressEvent(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        InsertRow();
        return;
    }
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        DeleteRow();
        return;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && FInsertedRow >= 0 &&
        state() != QAbstractItemView::EditingState) {
        FTable->Model()->revertRow(FInsertedRow);
        FInsertedRow = -1;
        return;
    }
    QTableView::keyPressEvent(event);
}

void ZGrid::InsertRow() {
    if (!EditingAllowed() || FInsertedRow >= 0) return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    ZTableModel* model = FTable->Model();
    if (!model->insertRow(row)) return;
    FInsertedRow = row;
    setCurrentIndex(FDisplay->index(row, std::max(0, currentIndex().column())));
}

void ZGrid::DeleteRow() {
    if (!EditingAllowed() || !currentIndex().isValid()) return;
    const int row = currentIndex().row();
    ZTableModel* model = FTable->Model();
    if (row == FInsertedRow) {
        model->revertRow(row);
        FInsertedRow = -1;
        GoToRow(row);
        return;
    }
    if (model->removeRow(row)) model->select();
}

void ZGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (FDisplay) FDisplay->SetCurrentRow(current.isValid() ? current.row() : -1);
    // Leaving a new row posts it, or drops it when nothing was entered.
    if (FInsertedRow >= 0 && previous.isValid() && previous.row() == FInsertedRow &&
        (!current.isValid() || current.row() != FInsertedRow))
        QMetaObject::invokeMethod(this, &ZGrid::FinishInsert, Qt::QueuedConnection);
}

bool ZGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!EditingAllowed()) return false;
    return QTableView::edit(index, trigger, event);
}

void ZGrid::FinishInsert() {
    if (FInsertedRow < 0 || !FTable) return;
    ZTableModel* model = FTable->Model();
    const int row = FInsertedRow;
    if (currentIndex().isValid() && currentIndex().row() == row) return;  // came back to it
    const QSqlRecord values = model->record(row);
    bool entered = false;
    for (int c = 0; c < ZFieldCount; ++c) entered = entered || values.isGenerated(c);
    FInsertedRow = -1;
    if (!entered) {
        model->revertRow(row);
    } else if (model->submitAll()) {
        model->select();
    }
}

void ZGrid::RememberCurrent() {
    FInsertedRow = -1;  // a refresh drops a row that was not posted
    const QModelIndex current = currentIndex();
    FSavedRow = current.isValid() ? current.row() : -1;
    FSavedColumn = current.isValid() ? current.column() : FSavedColumn;
    FSavedId = -1;
    if (current.isValid() && FTable) {
        const QVariant id = FTable->Model()->data(FTable->Model()->index(current.row(), zcID));
        if (!id.isNull()) FSavedId = id.toLongLong();
    }
}

void ZGrid::RestoreCurrent() {
    if (!FTable || FSavedRow < 0) return;
    ZTableModel* model = FTable->Model();
    if (FSavedId >= 0) {
        for (int row = 0;; ++row) {
            if (row >= model->rowCount()) {
                if (!model->canFetchMore()) break;
                model->fetchMore();
                if (row >= model->rowCount()) break;
            }
            if (model->data(model->index(row, zcID)).toLongLong() == FSavedId) {
                GoToRow(row);
                return;
            }
        }
    }
    GoToRow(FSavedRow);
}
