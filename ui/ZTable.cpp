/*
 * Holds the Z rows in an in-memory SQLite database with two tables: zTable, which is shown and
 * edited, and zPrinter, a copy of the values as read, against which handEdits compares by key.
 * Writes reach zTable either through the methods of ZTable, which throw on failure, or through
 * ZTableModel when the grid edits a cell; both use checkValue and stored. After a write through
 * ZTable, changed reloads the model at once or, inside beginUpdate or a Batch, leaves one reload
 * for the end. Rows are written only between open and close.
 */
#include "ui/ZTable.h"

#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>

namespace korvalen {

namespace {

const QString TableName = QStringLiteral("zTable");

bool isSignatureColumn(int column) {
    return column == ZColumn::Ds || column == ZColumn::Ds2;
}

QString quoted(const char* name) {
    return QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
}

// Lists the columns by their number, so that a query built on this list can be read with a ZColumn
// value as the field's position.
QString selectColumns() {
    QStringList names;
    for (int c = 0; c <= ZColumn::Id; ++c) names << quoted(zColumnInfoOf(c).name);
    return names.join(QLatin1String(", "));
}

// Signatures are kept as at most 40 bytes, as a text field of that size keeps them.
QVariant stored(int column, const QVariant& value) {
    // Every way in passes through this, the grid's edits as well as insert and setField: a
    // signature of 50 bytes is stored as its first 40. A null stays null, so an emptied cell
    // remains empty.
    if (isSignatureColumn(column) && !value.isNull())
        return value.toByteArray().left(ZSignatureLength);
    return value;
}

// An empty cell reads as 0 here, so a ZRow cannot tell the two apart; handEdits therefore compares
// the stored values themselves.
std::int32_t intOf(const QVariant& value) {
    return value.isNull() ? 0 : value.toInt();
}

// Gives each table its own connection name. Qt keeps connections by name, and a second table with
// the same name would replace the first one's connection.
std::atomic<int> connectionCounter{0};

// A row's fields as stored, empty cells as null values, by the row's key.
using StoredRow = std::array<QVariant, ZFieldCount>;

// For a number, an empty cell and a 0 are different values; for a signature, null and no bytes are
// the same. Dates are days with a fraction, equal within half a second (about 0.0000058 of a day):
// 100.500001 and 100.5 are the same, while a minute's difference, about 0.00069, is a change.
bool sameValue(int column, const QVariant& now, const QVariant& printer) {
    if (isSignatureColumn(column)) return now.toByteArray() == printer.toByteArray();
    if (now.isNull() || printer.isNull()) return now.isNull() == printer.isNull();
    // The grid edits a date to the minute: the same minute typed again is the printer's value,
    // whatever the last bits of its fraction of a day.
    if (column == ZColumn::ZDate)
        return std::abs(now.toDouble() - printer.toDouble()) < 0.5 / 86400;
    return now.toLongLong() == printer.toLongLong();
}

ZRow rowOf(const StoredRow& values, qint64 id) {
    ZRow row;
    row.id = id;
    row.madeAt = values[ZColumn::ZDate].isNull() ? 0.0 : values[ZColumn::ZDate].toDouble();
    row.number = intOf(values[ZColumn::Z]);
    row.generalNumber = intOf(values[ZColumn::Gpn]);
    row.signature = values[ZColumn::Ds].toByteArray();
    row.secondSignature = values[ZColumn::Ds2].toByteArray();
    // Each entry pairs a column with a pointer to the member of counts that holds it, so the loop
    // needs no list of names.
    for (const ZCountColumn& c : ZCountColumns) row.counts.*c.count = intOf(values[c.column]);
    return row;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ZTableModel::ZTableModel(ZTable& table, const QSqlDatabase& db)
    : QSqlTableModel(&table, db), table_(table) {}

// A refused value changes nothing: the reason goes out through editRefused and the cell keeps its
// old content. Signatures are cut before the base class sees them, so model and database hold the
// same bytes.
bool ZTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::EditRole && index.isValid()) {
        if (const auto refusal = ZTable::checkValue(index.column(), value)) {
            emit editRefused(*refusal);
            return false;
        }
        return QSqlTableModel::setData(index, stored(index.column(), value), role);
    }
    return QSqlTableModel::setData(index, value, role);
}

// isDirty has to be read first, since a successful submit clears it.
bool ZTableModel::submit() {
    // Views call this on every change of the current row; only a posted change needs a resort.
    const bool pending = isDirty();
    const bool submitted = QSqlTableModel::submit();
    if (submitted && pending) queueResort();
    return submitted;
}

// The key breaks ties, so rows with the same Z keep the order in which they were added. It is the
// order rows() uses, and an export therefore matches the unsorted grid. SQLite puts rows without a
// Z first.
QString ZTableModel::orderByClause() const {
    return QStringLiteral("ORDER BY %1.%2 ASC, %1.%3 ASC")
        .arg(quoted("zTable"), quoted(zColumnInfoOf(ZColumn::Z).name), quoted(zColumnInfoOf(ZColumn::Id).name));
}

// Queued because submit is called from within the view's own handling of an edit, where a reset of
// the model would pull the cell away from it. The flag joins several changes into one reload.
void ZTableModel::queueResort() {
    if (resortQueued_) return;
    resortQueued_ = true;
    QMetaObject::invokeMethod(this, &ZTableModel::resort, Qt::QueuedConnection);
}

void ZTableModel::resort() {
    // Cleared before the checks, or a resort that is put off here would block each later one.
    resortQueued_ = false;
    // A row still being inserted, or a suspended table, is put in order later.
    if (table_.updatesSuspended() || isDirty()) return;
    select();
}

// ---------------------------------------------------------------------------------------------

ZTable::ZTable(QObject* parent)
    : QObject(parent),
      connectionName_(QStringLiteral("korvalen-zTable-%1").arg(++connectionCounter)) {
    // A connection to :memory: has a private database, so tables do not see each other's rows, and
    // the rows are gone when it closes.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) fail(db.lastError().text());
    QSqlQuery query(db);
    const QString create = QStringLiteral(
        "CREATE TABLE \"zTable\" (\"ZDATE\" REAL, \"Z\" INTEGER, \"GPN\" INTEGER, \"DS\" BLOB, "
        "\"DS2\" BLOB, \"ERR1\" INTEGER, \"ERR2\" INTEGER, \"ERR3\" INTEGER, \"ERR4\" INTEGER, "
        "\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT)");
    // The printer's values of the rows, by the same key: a key is never given out twice until
    // the table is closed, so a row added by hand never takes a deleted row's printer values.
    const QString createPrinter = QStringLiteral(
        "CREATE TABLE \"zPrinter\" (\"ZDATE\" REAL, \"Z\" INTEGER, \"GPN\" INTEGER, \"DS\" BLOB, "
        "\"DS2\" BLOB, \"ERR1\" INTEGER, \"ERR2\" INTEGER, \"ERR3\" INTEGER, \"ERR4\" INTEGER, "
        "\"ID\" INTEGER PRIMARY KEY)");
    // The index has the columns of the usual order, Z and then key, and also serves findZ.
    if (!query.exec(create) || !query.exec(createPrinter) ||
        !query.exec(QStringLiteral("CREATE INDEX \"zTable_Z\" ON \"zTable\" (\"Z\", \"ID\")")))
        fail(query.lastError().text());

    // Made once the tables exist, because setTable reads the columns from the database.
    model_ = new ZTableModel(*this, db);
    model_->setTable(TableName);
    // A changed cell of an existing row is written as soon as its editor commits; a new row is
    // held back until it is submitted.
    model_->setEditStrategy(QSqlTableModel::OnFieldChange);
    for (int c = 0; c <= ZColumn::Id; ++c)
        model_->setHeaderData(c, Qt::Horizontal, zColumnInfoOf(c).label, Qt::DisplayRole);
    refresh();
}

ZTable::~ZTable() {
    // The model holds a query on the connection, so it cannot wait for QObject to delete it as a
    // child, which happens after this body.
    delete model_;
    model_ = nullptr;
    // Statements hold the connection open: they go before it does.
    insertStatement_.reset();
    for (auto& statement : setFieldStatements_) statement.reset();
    {
        // The handle lives in its own block because removeDatabase needs all copies of the
        // connection to be gone.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase ZTable::database() const {
    return QSqlDatabase::database(connectionName_, false);
}

// The statement text counts only on the first call, so a slot must belong to one statement. The
// slot is filled after prepare succeeds; a failed one throws and leaves it empty for another try.
QSqlQuery& ZTable::prepared(std::unique_ptr<QSqlQuery>& slot, const QString& statement) {
    if (!slot) {
        auto query = std::make_unique<QSqlQuery>(database());
        if (!query->prepare(statement)) fail(query->lastError().text());
        slot = std::move(query);
    }
    return *slot;
}

// Does not return: the callers go on without a check of their own after it.
void ZTable::fail(const QString& what) const {
    throw ZTableError(what);
}

void ZTable::requireOpen() const {
    if (!open_) fail(QStringLiteral("Ο πίνακας %1 είναι κλειστός.").arg(TableName));
}

void ZTable::open() {
    if (open_) return;
    open_ = true;
    changed();
}

// Deleting the sqlite_sequence entry starts the keys at 1 again. Both tables are emptied with it,
// since reused keys would otherwise match printer values of earlier rows.
void ZTable::close() {
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("DELETE FROM \"zTable\"")) ||
        !query.exec(QStringLiteral("DELETE FROM \"zPrinter\"")) ||
        !query.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'zTable'")))
        fail(query.lastError().text());
    open_ = false;
    changed();
}

void ZTable::beginUpdate() {
    ++updateDepth_;
}

// Calls nest: after two beginUpdate calls the first endUpdate only counts down to 1, and the
// second reloads, if something changed. A surplus call is ignored. While a Batch is still open,
// its end does the reload.
void ZTable::endUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0 && changedWhileSuspended_ && batchDepth_ == 0) refresh();
}

void ZTable::changed() {
    if (updateDepth_ > 0 || batchDepth_ > 0)
        changedWhileSuspended_ = true;
    else
        refresh();
}

void ZTable::refresh() {
    changedWhileSuspended_ = false;
    model_->select();
}

// Reads the database and not the model, so it gives all rows, fetched by the view or not, but not
// a grid edit that has yet to be posted.
std::vector<ZRow> ZTable::rows() const {
    std::vector<ZRow> rows;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM \"zTable\" ORDER BY \"Z\", \"ID\"")
                        .arg(selectColumns())))
        fail(query.lastError().text());
    while (query.next()) {
        ZRow row;
        row.madeAt =
            query.value(ZColumn::ZDate).isNull() ? 0.0 : query.value(ZColumn::ZDate).toDouble();
        row.number = intOf(query.value(ZColumn::Z));
        row.generalNumber = intOf(query.value(ZColumn::Gpn));
        row.signature = query.value(ZColumn::Ds).toByteArray();
        row.secondSignature = query.value(ZColumn::Ds2).toByteArray();
        for (const ZCountColumn& c : ZCountColumns)
            row.counts.*c.count = intOf(query.value(c.column));
        row.id = query.value(ZColumn::Id).toLongLong();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Closing first empties the table and restarts its keys. The inner block ends the Batch, so the
// rows are committed before their printer values are copied.
void ZTable::showRows(const std::vector<ZRow>& rows) {
    close();
    open();
    {
        Batch batch(*this);
        for (const ZRow& row : rows) insert(row);
    }
    keepPrinterValues();
}

// Makes the present rows the printer's values, under the same keys. Right after it handEdits finds
// nothing; calling it after an edit would make that edit count as the printer's.
void ZTable::keepPrinterValues() {
    requireOpen();
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("DELETE FROM \"zPrinter\"")) ||
        !query.exec(QStringLiteral("INSERT INTO \"zPrinter\" SELECT %1 FROM \"zTable\"")
                        .arg(selectColumns())))
        fail(query.lastError().text());
}

// Compares the two tables by key. With printer rows 1, 2 and 3, deleting 2, changing the Z of 3
// and adding a row with key 4 gives 3 with its changed column, 4 without printer values, and 2
// among the removed rows. A value changed and then changed back is no edit.
ZHandEdits ZTable::handEdits() const {
    const auto readAll = [this](const QString& table, const QString& order) {
        std::vector<std::pair<qint64, StoredRow>> stored;
        QSqlQuery query(database());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT %1 FROM %2 %3").arg(selectColumns(), table, order)))
            fail(query.lastError().text());
        while (query.next()) {
            StoredRow values;
            for (int c = 0; c < ZFieldCount; ++c) values[std::size_t(c)] = query.value(c);
            stored.emplace_back(query.value(ZColumn::Id).toLongLong(), std::move(values));
        }
        return stored;
    };
    const auto now =
        readAll(QStringLiteral("\"zTable\""), QStringLiteral("ORDER BY \"Z\", \"ID\""));
    const auto printer =
        readAll(QStringLiteral("\"zPrinter\""), QStringLiteral("ORDER BY \"Z\", \"ID\""));
    // Points into the printer vector, which must stay unchanged while the map is used.
    std::map<qint64, const StoredRow*> printerById;
    for (const auto& [id, values] : printer) printerById.emplace(id, &values);

    ZHandEdits edits;
    for (const auto& [id, values] : now) {
        const auto found = printerById.find(id);
        if (found == printerById.end()) {
            // A key without printer values is a row added by hand; the missing row tells it apart
            // from a changed one.
            edits.rows.push_back({id, std::nullopt, {}});
            continue;
        }
        ZRowEdit edit{id, rowOf(*found->second, id), {}};
        for (int c = 0; c < ZFieldCount; ++c)
            if (!sameValue(c, values[std::size_t(c)], (*found->second)[std::size_t(c)]))
                edit.columns.push_back(c);
        // What is still in the map after this loop was never met in zTable, so it was removed.
        printerById.erase(found);
        if (!edit.columns.empty()) edits.rows.push_back(std::move(edit));
    }
    // Goes through the vector, not the map, so that removed rows come out by Z and not by key.
    for (const auto& [id, values] : printer)
        if (printerById.count(id)) edits.removedRows.push_back(rowOf(values, id));
    return edits;
}

// Counts in the database because the model's own rowCount covers only the rows fetched so far.
int ZTable::rowCount() const {
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM \"zTable\"")) || !query.next())
        fail(query.lastError().text());
    return query.value(0).toInt();
}

// Gives the reason for a refusal, or nothing when the value may be stored. Null passes for every
// column, which lets a cell be emptied; signatures pass too, as stored cuts them to length.
std::optional<QString> ZTable::checkValue(int column, const QVariant& value) {
    if (value.isNull() || column < 0 || column >= ZFieldCount || isSignatureColumn(column))
        return std::nullopt;
    if (column == ZColumn::ZDate) {
        bool ok = false;
        value.toDouble(&ok);
        if (!ok)
            return QStringLiteral("Το '%1' δεν είναι έγκυρη ημερομηνία και ώρα.")
                .arg(value.toString());
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // Converting a double to an integer rounds it, so the result is compared with the original:
    // 3.7 becomes 4 and is refused, while 3.0 passes.
    if (!ok || (value.typeId() == QMetaType::Double && value.toDouble() != double(number)))
        return QStringLiteral("Το '%1' δεν είναι έγκυρος ακέραιος αριθμός.").arg(value.toString());
    return zNumberRefusal(column, number);
}

qint64 ZTable::insert(const ZRow& row) {
    requireOpen();
    // In the order of the column numbers, which is also the order of the statement's placeholders;
    // the loops below use the position as the column.
    const std::array<QVariant, ZFieldCount> values = {
        QVariant(row.madeAt),
        QVariant(row.number),
        QVariant(row.generalNumber),
        QVariant(row.signature),
        QVariant(row.secondSignature),
        QVariant(row.counts.disconnections),
        QVariant(row.counts.faults),
        QVariant(row.counts.headerChanges),
        QVariant(row.counts.interventions),
    };
    // All fields are checked before anything is written, so a refused row leaves the table as it
    // was.
    for (int c = 0; c < ZFieldCount; ++c)
        if (const auto refusal = checkValue(c, values[std::size_t(c)])) fail(*refusal);
    QSqlQuery& query = prepared(
        insertStatement_,
        QStringLiteral(
            "INSERT INTO \"zTable\" (\"ZDATE\", \"Z\", \"GPN\", \"DS\", \"DS2\", \"ERR1\", "
            "\"ERR2\", \"ERR3\", \"ERR4\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int c = 0; c < ZFieldCount; ++c) query.bindValue(c, stored(c, values[std::size_t(c)]));
    if (!query.exec()) fail(query.lastError().text());
    const qint64 id = query.lastInsertId().toLongLong();
    // Releases the statement's hold on the database but keeps it prepared for the next row.
    query.finish();
    changed();
    return id;
}

// Every field is null, not 0, and without a Z the row sorts before the numbered ones until
// setField gives it one.
qint64 ZTable::insertEmpty() {
    requireOpen();
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("INSERT INTO \"zTable\" DEFAULT VALUES")))
        fail(query.lastError().text());
    const qint64 id = query.lastInsertId().toLongLong();
    changed();
    return id;
}

void ZTable::setField(qint64 id, int column, const QVariant& value) {
    requireOpen();
    if (column < 0 || column >= ZFieldCount)
        fail(QStringLiteral("Άγνωστο πεδίο %1.").arg(int(column)));
    if (const auto refusal = checkValue(column, value)) fail(*refusal);
    // A column name cannot be a bound value, so each column has its own prepared statement.
    QSqlQuery& query = prepared(setFieldStatements_[std::size_t(column)],
                                QStringLiteral("UPDATE \"zTable\" SET %1 = ? WHERE \"ID\" = ?")
                                    .arg(quoted(zColumnInfoOf(column).name)));
    query.bindValue(0, stored(column, value));
    query.bindValue(1, id);
    // An id that is not in the table updates no row and is not an error.
    if (!query.exec()) fail(query.lastError().text());
    query.finish();
    changed();
}

// When several rows have the same Z, the one with the lowest key is returned.
std::optional<qint64> ZTable::findZ(std::int32_t z) const {
    QSqlQuery query(database());
    query.prepare(
        QStringLiteral("SELECT \"ID\" FROM \"zTable\" WHERE \"Z\" = ? ORDER BY \"ID\" LIMIT 1"));
    query.addBindValue(z);
    if (!query.exec()) fail(query.lastError().text());
    if (!query.next()) return std::nullopt;
    return query.value(0).toLongLong();
}

ZTable::Batch::Batch(ZTable& table) : table_(table) {
    // Only the outermost Batch starts a transaction; an inner one just counts. Filling 1000 rows
    // inside one costs a single commit and a single reload.
    if (table_.batchDepth_++ == 0) started_ = table_.database().transaction();
}

ZTable::Batch::~Batch() {
    if (--table_.batchDepth_ > 0) return;
    // The commit comes before the reload. If an update is still suspended, the reload is left to
    // endUpdate.
    if (started_) table_.database().commit();
    if (table_.changedWhileSuspended_ && table_.updateDepth_ == 0) table_.refresh();
}

}  // namespace korvalen
