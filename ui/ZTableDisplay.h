#pragma once

#include <QColor>
#include <QHash>
#include <QIdentityProxyModel>
#include <QStringList>

#include "ui/ZTable.h"

namespace korvalen {

// How the grid shows and edits the Z table: ZDATE as "DD/MM/YYYY HH:NN", the signatures decoded
// from code page 1253, numbers right-aligned, an empty cell as empty text. Edits come back as
// text and are turned into the table's values; text that is no value is refused with a reason.
// A signature is hex digits: any other byte is shown as \xNN and the cell marked, so that it is
// neither hidden as an empty box nor taken for a digit. The row header marks the grid's current
// row.
class ZTableDisplay : public QIdentityProxyModel {
    Q_OBJECT

  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The cell's own value (a number, a date, the signature's bytes), for sorting by column.
    static constexpr int SortRole = Qt::UserRole + 1;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setCurrentRow(int row);

    // The rows an auditor must look at, by the table's row key, with what is wrong: shown as a
    // background colour and a tooltip of the texts, one a line.
    void setMarks(QHash<qint64, QStringList> marks);
    qsizetype markCount() const { return marks_.size(); }
    static QColor markColour();

    // The cells that differ from an earlier file, by the table's row key and then column
    // (WholeRow for a row the earlier file lacks): a mark kind of its own, its own colour (over
    // an integrity mark's) and what differs in the tooltip, after any integrity texts.
    static constexpr int WholeRow = -1;
    using CellMarks = QHash<qint64, QHash<int, QStringList>>;
    void setComparisonMarks(CellMarks marks);
    // The rows with a marked cell.
    qsizetype comparisonMarkCount() const { return comparisonMarks_.size(); }
    static QColor comparisonMarkColour();

    // The cells changed by hand since the read («Αλλαγή με το χέρι»), a mark kind of its own: a
    // colour of its own on each changed cell (over the row's other marks), the printer's value
    // in its tooltip; every cell of a row added by hand is marked.
    void setHandEdits(ZHandEdits edits);
    const ZHandEdits& handEdits() const { return handEdits_; }
    static QColor handEditColour();
    // The tooltip's line of a changed cell, with the printer's value.
    static QString handEditTip(const ZRowEdit& edit, int column);

    static QString dateTimeFormat();

    // A signature as the grid shows it: hex digits as they are, any other byte as \xNN.
    static QString signatureText(const QByteArray& bytes);
    // The tooltip line of a signature with a byte that is no hex digit.
    static QString strangeSignatureTip();

  signals:
    void editRefused(const QString& message);

  private:
    bool strangeSignature(const QModelIndex& index) const;
    const QStringList* marksOf(const QModelIndex& index) const;
    // The cell's comparison texts: its own, else its row's; null when it has none.
    const QStringList* comparisonMarksOf(const QModelIndex& index) const;
    void marksChanged();
    const ZRowEdit* handEditOf(const QModelIndex& index) const;

    int currentRow_ = -1;
    QHash<qint64, QStringList> marks_;
    CellMarks comparisonMarks_;
    ZHandEdits handEdits_;
};

}  // namespace korvalen
