/*
 * Keeps rows in a private in-memory SQLite database and shows them through an editable Qt table
 * model. Code writes with Insert, InsertEmpty and SetField, which need Open first, run SQL
 * directly and then call Changed; a view writes through the model's setData and submit. CheckValue
 * and Stored are shared by both paths, so a value meets the same limits either way. Changed
 * reselects the model at once, or only sets a flag while the suspension or batch counter is above
 * zero; whichever of EndUpdate and the Batch destructor brings both to zero does the refresh.
 */
#include "ui/ZTable.h"

#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <limits>

namespace {

const QString TableName = QStringLiteral("zMDS");
constexpr qsizetype SignatureLength = 40;

// Indexed by column number, so the order must match the column constants, the CREATE TABLE
// statement and the value list in Insert. The last entry is the key.
const std::array<ZColumnInfo, ZFieldCount + 1> Columns = {{
    {"ZDATE", QStringLiteral("Ημερομηνία - Ώρα"), 0},
    {"Z", QStringLiteral("α/α Ζ"), 6},
    {"GPN", QStringLiteral("Γεν. ΔΦΣΣ."), 6},
    {"DS", QStringLiteral("Γενική Ημερήσια Υπογραφή "), 0},
    {"DS2", QStringLiteral("Hμερήσια Σύνοψη Υπογραφής Δεδομένων"), 0},
    {"ERR1", QStringLiteral("Αποσυνδέσεις"), 0},
    {"ERR2", QStringLiteral("Βλάβες"), 0},
    {"ERR3", QStringLiteral("Αλλ. Λεκτικών"), 0},
    {"ERR4", QStringLiteral("Επεμβάσεις"), 0},
    {"ID", QStringLiteral("ID"), 0},
}};

bool IsSmallIntColumn(int column) {
    return column == zcZ || (column >= zcERR1 && column <= zcERR4);
}

bool IsSignatureColumn(int column) {
    return column == zcDS || column == zcDS2;
}

// Adds the quotes only, so a name must not contain any itself.
QString Quoted(const char* name) {
    return QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
}

QString SelectColumns() {
    QStringList names;
    for (int c = 0; c <= zcID; ++c) names << Quoted(Columns[c].name);
    return names.join(QLatin1String(", "));
}

// Signatures are kept as at most 40 bytes, as a text field of that size keeps them.
QVariant Stored(int column, const QVariant& value) {
    // A null stays null and empties the cell. A 45-byte signature is cut to its first 40 bytes.
    if (IsSignatureColumn(column) && !value.isNull())
        return value.toByteArray().left(SignatureLength);
    return value;
}

std::int32_t IntOf(const QVariant& value) {
    return value.isNull() ? 0 : value.toInt();
}

// Qt's connection names are global to the process, and adding one twice replaces the first
// connection; the counter keeps them distinct, even across threads.
std::atomic<int> connectionCounter{0};

}  // namespace

// at() throws for a column outside the table; a negative one becomes a huge index and throws too.
const ZColumnInfo& ZColumnInfoOf(int column) {
    return Columns.at(std::size_t(column));
}

// ---------------------------------------------------------------------------------------------

ZTableModel::ZTableModel(ZTable& table, const QSqlDatabase& db)
    : QSqlTableModel(&table, db), FTable(table) {}

// Checks edits before the base class sees them: a refused value is reported by signal and the cell
// keeps its old value. Other roles pass through unchecked.
bool ZTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::EditRole && index.isValid()) {
        if (const auto refusal = ZTable::CheckValue(index.column(), value)) {
            emit EditRefused(*refusal);
            return false;
        }
        return QSqlTableModel::setData(index, Stored(index.column(), value), role);
    }
    return QSqlTableModel::setData(index, value, role);
}

bool ZTableModel::submit() {
    // Views call this on every change of the current row; only a posted change needs a resort.
    const bool pending = isDirty();
    // Posting clears the dirty state, so it had to be read before this call.
    const bool submitted = QSqlTableModel::submit();
    if (submitted && pending) QueueResort();
    return submitted;
}

// The key breaks ties between equal Z values. Rows sorts the same way, so keep the two in step.
QString ZTableModel::orderByClause() const {
    return QStringLiteral("ORDER BY %1.%2 ASC, %1.%3 ASC")
        .arg(Quoted("zMDS"), Quoted(Columns[zcZ].name), Quoted(Columns[zcID].name));
}

// Queued because select() resets the model, which must not happen while a view is still inside the
// edit that led here. The flag folds several posts into one resort.
void ZTableModel::QueueResort() {
    if (FResortQueued) return;
    FResortQueued = true;
    QMetaObject::invokeMethod(this, &ZTableModel::Resort, Qt::QueuedConnection);
}

void ZTableModel::Resort() {
    // Cleared before the early return, so that a later post can queue again.
    FResortQueued = false;
    // A row still being inserted, or a suspended table, is put in order later.
    if (FTable.UpdatesSuspended() || isDirty()) return;
    select();
}

// ---------------------------------------------------------------------------------------------

ZTable::ZTable(QObject* parent)
    : QObject(parent),
      FConnectionName(QStringLiteral("korvalen-zMDS-%1").arg(++connectionCounter)) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) Fail(db.lastError().text());
    QSqlQuery query(db);
    // An INTEGER PRIMARY KEY is SQLite's row id, so inserts that omit ID get one assigned. The
    // index serves both the sort order and FindZ.
    const QString create = QStringLiteral(
        "CREATE TABLE \"zMDS\" (\"ZDATE\" REAL, \"Z\" INTEGER, \"GPN\" INTEGER, \"DS\" BLOB, "
        "\"DS2\" BLOB, \"ERR1\" INTEGER, \"ERR2\" INTEGER, \"ERR3\" INTEGER, \"ERR4\" INTEGER, "
        "\"ID\" INTEGER PRIMARY KEY)");
    if (!query.exec(create) ||
        !query.exec(QStringLiteral("CREATE INDEX \"zMDS_Z\" ON \"zMDS\" (\"Z\", \"ID\")")))
        Fail(query.lastError().text());

    FModel = new ZTableModel(*this, db);
    // setTable reads the columns from the database, so the table must exist by now; setHeaderData
    // below takes effect only for columns the model already knows.
    FModel->setTable(TableName);
    FModel->setEditStrategy(QSqlTableModel::OnFieldChange);
    for (int c = 0; c <= zcID; ++c)
        FModel->setHeaderData(c, Qt::Horizontal, Columns[c].label, Qt::DisplayRole);
    Refresh();
}

ZTable::~ZTable() {
    // The model holds a query on the connection, so it must go before removeDatabase. Left to
    // QObject's child cleanup, it would be deleted only after this body.
    delete FModel;
    FModel = nullptr;
    {
        // The inner scope destroys this handle before removeDatabase, which requires that no
        // handle is left in use.
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

QSqlDatabase ZTable::Database() const {
    return QSqlDatabase::database(FConnectionName, false);
}

void ZTable::Fail(const QString& what) const {
    throw ZTableError(what);
}

void ZTable::RequireOpen() const {
    if (!FOpen) Fail(QStringLiteral("Ο πίνακας %1 είναι κλειστός.").arg(TableName));
}

void ZTable::Open() {
    if (FOpen) return;
    FOpen = true;
    Changed();
}

// Deletes the rows but leaves the connection open until the destructor. If the DELETE fails, this
// throws and the table still counts as open.
void ZTable::Close() {
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("DELETE FROM \"zMDS\""))) Fail(query.lastError().text());
    FOpen = false;
    Changed();
}

void ZTable::BeginUpdate() {
    ++FUpdateDepth;
}

void ZTable::EndUpdate() {
    // An unmatched call is ignored, so the depth cannot go negative. With two nested suspensions
    // around an insert, the first EndUpdate does nothing and the second refreshes once.
    if (FUpdateDepth == 0) return;
    if (--FUpdateDepth == 0 && FChangedWhileSuspended && FBatchDepth == 0) Refresh();
}

void ZTable::Changed() {
    if (FUpdateDepth > 0 || FBatchDepth > 0)
        FChangedWhileSuspended = true;
    else
        Refresh();
}

void ZTable::Refresh() {
    FChangedWhileSuspended = false;
    FModel->select();
}

// Reads the database rather than the model, so it also sees changes whose refresh is still
// postponed.
std::vector<ZRow> ZTable::Rows() const {
    std::vector<ZRow> rows;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT %1 FROM \"zMDS\" ORDER BY \"Z\", \"ID\"").arg(SelectColumns())))
        Fail(query.lastError().text());
    while (query.next()) {
        ZRow row;
        row.ZDATE = query.value(zcZDATE).isNull() ? 0.0 : query.value(zcZDATE).toDouble();
        row.Z = IntOf(query.value(zcZ));
        row.GPN = IntOf(query.value(zcGPN));
        row.DS = query.value(zcDS).toByteArray();
        row.DS2 = query.value(zcDS2).toByteArray();
        // Relies on the four ERR columns having consecutive numbers.
        for (int k = 0; k < 4; ++k) row.ERR[std::size_t(k)] = IntOf(query.value(zcERR1 + k));
        row.Id = query.value(zcID).toLongLong();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Counts in SQL because the model loads large SQLite results in steps, and its own row count can
// lag behind.
int ZTable::RowCount() const {
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM \"zMDS\"")) || !query.next())
        Fail(query.lastError().text());
    return query.value(0).toInt();
}

// Returns the refusal text, or nothing if the value fits. Nulls, signatures and columns outside
// the nine fields pass, so a caller must check the column itself. For example, 40000 is refused
// for Z, whose limit is 32767, but accepted for GPN.
std::optional<QString> ZTable::CheckValue(int column, const QVariant& value) {
    if (value.isNull() || column < 0 || column >= ZFieldCount || IsSignatureColumn(column))
        return std::nullopt;
    const QString label = Columns[std::size_t(column)].label.trimmed();
    if (column == zcZDATE) {
        bool ok = false;
        value.toDouble(&ok);
        if (!ok)
            return QStringLiteral("Το '%1' δεν είναι έγκυρη ημερομηνία και ώρα.")
                .arg(value.toString());
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // Converting a double to an integer succeeds even with a fraction, so the result is compared
    // back: 2.5 is refused, 3.0 passes.
    if (!ok || (value.typeId() == QMetaType::Double && value.toDouble() != double(number)))
        return QStringLiteral("Το '%1' δεν είναι έγκυρος ακέραιος αριθμός.").arg(value.toString());
    const qlonglong low = IsSmallIntColumn(column) ? std::numeric_limits<std::int16_t>::min()
                                                   : std::numeric_limits<std::int32_t>::min();
    const qlonglong high = IsSmallIntColumn(column) ? std::numeric_limits<std::int16_t>::max()
                                                    : std::numeric_limits<std::int32_t>::max();
    if (number < low || number > high)
        return QStringLiteral(
                   "Η τιμή %1 δεν είναι έγκυρη για το πεδίο '%2'. Επιτρέπονται τιμές από %3 έως "
                   "%4.")
            .arg(number)
            .arg(label)
            .arg(low)
            .arg(high);
    return std::nullopt;
}

qint64 ZTable::Insert(const ZRow& row) {
    RequireOpen();
    const std::array<QVariant, ZFieldCount> values = {
        QVariant(row.ZDATE),  QVariant(row.Z),      QVariant(row.GPN),
        QVariant(row.DS),     QVariant(row.DS2),    QVariant(row.ERR[0]),
        QVariant(row.ERR[1]), QVariant(row.ERR[2]), QVariant(row.ERR[3]),
    };
    // Every value is checked before the statement runs, so a refusal leaves no partial row.
    for (int c = 0; c < ZFieldCount; ++c)
        if (const auto refusal = CheckValue(c, values[std::size_t(c)])) Fail(*refusal);
    QSqlQuery query(Database());
    query.prepare(QStringLiteral(
        "INSERT INTO \"zMDS\" (\"ZDATE\", \"Z\", \"GPN\", \"DS\", \"DS2\", \"ERR1\", \"ERR2\", "
        "\"ERR3\", \"ERR4\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int c = 0; c < ZFieldCount; ++c) query.addBindValue(Stored(c, values[std::size_t(c)]));
    if (!query.exec()) Fail(query.lastError().text());
    const qint64 id = query.lastInsertId().toLongLong();
    Changed();
    return id;
}

// All nine fields become null. SQLite sorts null before any number, so the new row comes first in
// table order.
qint64 ZTable::InsertEmpty() {
    RequireOpen();
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("INSERT INTO \"zMDS\" DEFAULT VALUES")))
        Fail(query.lastError().text());
    const qint64 id = query.lastInsertId().toLongLong();
    Changed();
    return id;
}

void ZTable::SetField(qint64 id, ZColumn column, const QVariant& value) {
    RequireOpen();
    if (column < 0 || column >= ZFieldCount)
        Fail(QStringLiteral("Άγνωστο πεδίο %1.").arg(int(column)));
    if (const auto refusal = CheckValue(column, value)) Fail(*refusal);
    QSqlQuery query(Database());
    // A column name cannot be a bound parameter, so it goes into the text from the fixed list. An
    // unknown id matches no row, which is not an error.
    query.prepare(QStringLiteral("UPDATE \"zMDS\" SET %1 = ? WHERE \"ID\" = ?")
                      .arg(Quoted(Columns[std::size_t(column)].name)));
    query.addBindValue(Stored(column, value));
    query.addBindValue(id);
    if (!query.exec()) Fail(query.lastError().text());
    Changed();
}

// Among equal Z values the lowest key wins. A null Z never matches, not even for 0, although Rows
// reports it as 0.
std::optional<qint64> ZTable::FindZ(std::int32_t z) const {
    QSqlQuery query(Database());
    query.prepare(
        QStringLiteral("SELECT \"ID\" FROM \"zMDS\" WHERE \"Z\" = ? ORDER BY \"ID\" LIMIT 1"));
    query.addBindValue(z);
    if (!query.exec()) Fail(query.lastError().text());
    if (!query.next()) return std::nullopt;
    return query.value(0).toLongLong();
}

ZTable::Batch::Batch(ZTable& table) : FTable(table) {
    // Only the outermost batch starts a transaction; inner ones join it.
    if (FTable.FBatchDepth++ == 0) FStarted = FTable.Database().transaction();
}

ZTable::Batch::~Batch() {
    // Also runs when an exception unwinds, so the work done so far is committed. If updates are
    // still suspended, the flag stays set for EndUpdate.
    if (--FTable.FBatchDepth > 0) return;
    if (FStarted) FTable.Database().commit();
    if (FTable.FChangedWhileSuspended && FTable.FUpdateDepth == 0) FTable.Refresh();
}
