#pragma once

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/DateTime.h"

namespace korvalen {

// Columns of the Z table in table order. ID is the table's own row key and never shown.
// Qt's models number columns with int, so the names convert to int.
namespace ZColumn {
enum : int {
    ZDate = 0,
    Z,
    Gpn,
    Ds,
    Ds2,
    Disconnections,  // field ERR1
    Faults,          // field ERR2
    HeaderChanges,   // field ERR3
    Interventions,   // field ERR4
    Id,
};
}  // namespace ZColumn
inline constexpr int ZFieldCount = 9;  // the columns before ID

// The four cumulative counts a Z row shows, as the printer had them at that Z report.
struct ZCounts {
    std::int32_t disconnections = 0;
    std::int32_t faults = 0;
    std::int32_t headerChanges = 0;
    std::int32_t interventions = 0;

    // In the order of their columns, which is the export's order too.
    std::array<std::int32_t, 4> inColumnOrder() const {
        return {disconnections, faults, headerChanges, interventions};
    }

    bool operator==(const ZCounts&) const = default;
};

// Each count with the column that shows it, in column order.
struct ZCountColumn {
    int column;
    std::int32_t ZCounts::*count;
};
inline constexpr std::array<ZCountColumn, 4> ZCountColumns = {{
    {ZColumn::Disconnections, &ZCounts::disconnections},
    {ZColumn::Faults, &ZCounts::faults},
    {ZColumn::HeaderChanges, &ZCounts::headerChanges},
    {ZColumn::Interventions, &ZCounts::interventions},
}};

inline bool isCountColumn(int column) {
    return column >= ZColumn::Disconnections && column <= ZColumn::Interventions;
}

// The count that `column` shows, 0 for a column that shows none.
inline std::int32_t countShownIn(const ZCounts& counts, int column) {
    for (const ZCountColumn& c : ZCountColumns)
        if (c.column == column) return counts.*c.count;
    return 0;
}

// Field name, display label and display width (in characters; 0 leaves the type's default).
struct ZColumnInfo {
    const char* name;
    QString label;
    int displayWidth;
};
const ZColumnInfo& zColumnInfoOf(int column);

// Raised by the table when it refuses an operation or a value; the text is for the user.
class ZTableError : public std::runtime_error {
  public:
    explicit ZTableError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

// One row as the read and the export see it. An empty cell reads as 0 or as empty bytes.
struct ZRow {
    qint64 id = 0;
    DateTime zdate = 0;
    std::int32_t z = 0;
    std::int32_t gpn = 0;
    QByteArray ds;
    QByteArray ds2;
    ZCounts counts;

    bool operator==(const ZRow&) const = default;
};

// What was changed by hand since the printer's values were kept (keepPrinterValues): the cells
// whose value is not the printer's, the rows the printer never gave and the printer's rows that
// were deleted. A cell changed back to the printer's value is no change.
struct ZRowEdit {
    qint64 id = 0;                   // the row's key
    std::optional<ZRow> printerRow;  // the printer's values; none for a row added by hand
    std::vector<int> columns;        // the cells changed, in column order (none for an added row)

    bool added() const { return !printerRow.has_value(); }
    bool changed(int column) const {
        return added() || std::find(columns.begin(), columns.end(), column) != columns.end();
    }
    bool operator==(const ZRowEdit&) const = default;
};

struct ZHandEdits {
    std::vector<ZRowEdit> rows;     // in table order
    std::vector<ZRow> removedRows;  // the printer's values of rows deleted by hand, by Z

    // Every changed cell, added row and deleted row counts once.
    int count() const {
        int counted = int(removedRows.size());
        for (const ZRowEdit& row : rows) counted += row.added() ? 1 : int(row.columns.size());
        return counted;
    }
    const ZRowEdit* find(qint64 id) const {
        for (const ZRowEdit& row : rows)
            if (row.id == id) return &row;
        return nullptr;
    }
    bool operator==(const ZHandEdits&) const = default;
};

// The model behind the grid: the table's rows in ascending order of Z (ties in the order the
// rows came in). It refuses values that do not fit a column and says why through editRefused().
class ZTable;
class ZTableModel : public QSqlTableModel {
    Q_OBJECT

  public:
    ZTableModel(ZTable& table, const QSqlDatabase& db);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool submit() override;

  signals:
    void editRefused(const QString& message);

  protected:
    QString orderByClause() const override;

  private:
    // A posted row takes its place in the order once the edit that moved it is over.
    void queueResort();
    void resort();
    ZTable& table_;
    bool resortQueued_ = false;
};

// The Z table `zTable`: one row per Z report, kept in an in-memory SQLite database of its own
// (each table opens its own connection), sorted by Z. Closing it discards every row; opening
// it gives an empty table. The grid's model is refreshed after every change, except while
// updates are suspended: then once, when the last suspension ends.
class ZTable : public QObject {
    Q_OBJECT

  public:
    explicit ZTable(QObject* parent = nullptr);
    ~ZTable() override;

    void open();
    void close();
    bool isOpen() const { return open_; }

    // Nestable suspension of the model's refreshes.
    void beginUpdate();
    void endUpdate();
    bool updatesSuspended() const { return updateDepth_ > 0; }

    // Rows in table order.
    std::vector<ZRow> rows() const;
    int rowCount() const;

    // Inserts a row with every field set; returns its key.
    qint64 insert(const ZRow& row);
    // Inserts a row whose cells are all empty.
    qint64 insertEmpty();
    // Stores one field of the row with key `id`; a null value empties the cell.
    void setField(qint64 id, int column, const QVariant& value);
    // The first row in table order whose Z equals `z`.
    std::optional<qint64> findZ(std::int32_t z) const;

    // Keeps every row as it stands as the printer's values (after a read or a replay fills the
    // table): from then on a change is a change by hand. Closing the table forgets them.
    void keepPrinterValues();
    // What differs from the printer's values kept; every row is added by hand when none were.
    ZHandEdits handEdits() const;

    // Why `value` cannot be stored in `column`, or nothing when it can.
    static std::optional<QString> checkValue(int column, const QVariant& value);

    ZTableModel* model() const { return model_; }
    QSqlDatabase database() const;

    // Runs many changes as one transaction, committed when the batch ends, even by an error,
    // so that the table keeps what was done up to that error.
    class Batch {
      public:
        explicit Batch(ZTable& table);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        ZTable& table_;
        bool started_ = false;
    };

  private:
    void requireOpen() const;
    void changed();
    void refresh();
    [[noreturn]] void fail(const QString& what) const;
    // A statement prepared once on the table's connection and reused: preparing one for every
    // row was most of the work of filling the table after a read.
    QSqlQuery& prepared(std::unique_ptr<QSqlQuery>& slot, const QString& statement);

    QString connectionName_;
    std::unique_ptr<QSqlQuery> insertStatement_;
    std::array<std::unique_ptr<QSqlQuery>, ZFieldCount> setFieldStatements_;
    ZTableModel* model_ = nullptr;
    bool open_ = false;
    int updateDepth_ = 0;
    bool changedWhileSuspended_ = false;
    int batchDepth_ = 0;
};

}  // namespace korvalen
