#pragma once

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlTableModel>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/DateTime.h"

// Columns of the Z table in table order. ID is the table's own row key and never shown.
enum ZColumn : int {
    zcZDATE = 0,
    zcZ,
    zcGPN,
    zcDS,
    zcDS2,
    zcERR1,
    zcERR2,
    zcERR3,
    zcERR4,
    zcID,
};
inline constexpr int ZFieldCount = 9;  // the columns before ID

// Field name, display label and display width (in characters; 0 leaves the type's default).
struct ZColumnInfo {
    const char* name;
    QString label;
    int displayWidth;
};
const ZColumnInfo& ZColumnInfoOf(int column);

// Raised by the table when it refuses an operation or a value; the text is for the user.
class ZTableError : public std::runtime_error {
  public:
    explicit ZTableError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& message() const { return FMessage; }

  private:
    QString FMessage;
};

// One row as the read and the export see it. An empty cell reads as 0 or as empty bytes.
struct ZRow {
    qint64 Id = 0;
    TDateTime ZDATE = 0;
    std::int32_t Z = 0;
    std::int32_t GPN = 0;
    QByteArray DS;
    QByteArray DS2;
    std::array<std::int32_t, 4> ERR{};

    bool operator==(const ZRow&) const = default;
};

// The model behind the grid: the table's rows in ascending order of Z (ties in the order the
// rows came in). It refuses values that do not fit a column and says why through EditRefused.
class ZTable;
class ZTableModel : public QSqlTableModel {
    Q_OBJECT

  public:
    ZTableModel(ZTable& table, const QSqlDatabase& db);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool submit() override;

  signals:
    void EditRefused(const QString& message);

  protected:
    QString orderByClause() const override;

  private:
    // A posted row takes its place in the order once the edit that moved it is over.
    void QueueResort();
    void Resort();
    ZTable& FTable;
    bool FResortQueued = false;
};

// The Z table `zMDS`: one row per Z report, kept in an in-memory SQLite database of its own
// (each table opens its own connection), sorted by Z. Closing it discards every row; opening
// it gives an empty table. The grid's model is refreshed after every change, except while
// updates are suspended: then once, when the last suspension ends.
class ZTable : public QObject {
    Q_OBJECT

  public:
    explicit ZTable(QObject* parent = nullptr);
    ~ZTable() override;

    void Open();
    void Close();
    bool IsOpen() const { return FOpen; }

    // Nestable suspension of the model's refreshes.
    void BeginUpdate();
    void EndUpdate();
    bool UpdatesSuspended() const { return FUpdateDepth > 0; }

    // Rows in table order.
    std::vector<ZRow> Rows() const;
    int RowCount() const;

    // Inserts a row with every field set; returns its key.
    qint64 Insert(const ZRow& row);
    // Inserts a row whose cells are all empty.
    qint64 InsertEmpty();
    // Stores one field of the row with key `id`; a null value empties the cell.
    void SetField(qint64 id, ZColumn column, const QVariant& value);
    // The first row in table order whose Z equals `z`.
    std::optional<qint64> FindZ(std::int32_t z) const;

    // Why `value` cannot be stored in `column`, or nothing when it can.
    static std::optional<QString> CheckValue(int column, const QVariant& value);

    ZTableModel* Model() const { return FModel; }
    QSqlDatabase Database() const;

    // Runs many changes as one transaction, committed when the batch ends, even by an error,
    // so that the table keeps what was done up to that error.
    class Batch {
      public:
        explicit Batch(ZTable& table);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        ZTable& FTable;
        bool FStarted = false;
    };

  private:
    void RequireOpen() const;
    void Changed();
    void Refresh();
    [[noreturn]] void Fail(const QString& what) const;

    QString FConnectionName;
    ZTableModel* FModel = nullptr;
    bool FOpen = false;
    int FUpdateDepth = 0;
    bool FChangedWhileSuspended = false;
    int FBatchDepth = 0;
};
