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

#include "readout/ZRow.h"

namespace korvalen {

// Raised by the table when it refuses an operation or a value; the text is for the user.
class ZTableError : public std::runtime_error {
  public:
    explicit ZTableError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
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

    // Empties the table and fills it with a good read's rows, kept as the printer's values.
    void showRows(const std::vector<ZRow>& rows);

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
