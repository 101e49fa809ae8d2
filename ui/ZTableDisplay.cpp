/*
 * Sits between the table's model and the grid and changes values on the way through. Reading goes
 * through data(), which takes the raw value from the source at Qt::EditRole and turns it into text
 * with shown(); setData() goes the other way and passes a typed value down. Three stores of marks,
 * keyed by the row's key, are looked up while a cell's colour and tooltip are built. Their setters
 * end in marksChanged(), which has the grid ask for both again.
 */
#include "ui/ZTableDisplay.h"

#include <QRegularExpression>
#include <algorithm>

#include "common/Cp1253.h"
#include "common/DateTime.h"
#include "readout/AuditReport.h"
#include "ui/ZTable.h"

namespace korvalen {

namespace {

bool isNumberColumn(int column) {
    return column == ZColumn::Z || column == ZColumn::Gpn || isCountColumn(column) ||
           column == ZColumn::Id;
}

// Gives the editor its text and also the text setData() compares against to see whether anything
// was typed. Both must come from this one function, or an untouched cell would count as an edit.
QString shown(int column, const QVariant& value) {
    if (value.isNull()) return {};
    switch (column) {
        case ZColumn::ZDate:
            // A date the printer did not give is 0: blank, as in the report.
            if (value.toDouble() == 0) return {};
            return formatDateTime(ZTableDisplay::dateTimeFormat(), value.toDouble());
        case ZColumn::Ds:
        case ZColumn::Ds2:
            return decodeCp1253(value.toByteArray());
        default:
            return value.toString();
    }
}

bool isSignatureColumn(int column) {
    return column == ZColumn::Ds || column == ZColumn::Ds2;
}

bool isHexDigit(char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') ||
           (byte >= 'a' && byte <= 'f');
}

bool allHexDigits(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), isHexDigit);
}

// "DD/MM/YYYY HH:NN", the hour and minute optional; nothing when the text names no date-time.
std::optional<DateTime> parseDateTime(const QString& text) {
    // The pattern limits only how many digits each part has: 45/13/2024 matches and goes on to
    // encodeDateTime as day 45, month 13. It accepts what dateTimeFormat() produces, so the two
    // must change together.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{1,4})(?:\s+(\d{1,2}):(\d{1,2}))?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    DateTimeParts parts;
    parts.day = m.captured(1).toInt();
    parts.month = m.captured(2).toInt();
    // The year goes on as typed: 24 is passed as year 24, not 2024.
    parts.year = m.captured(3).toInt();
    // The hour and minute come as a pair or not at all, so 01/02/2024 alone means midnight.
    parts.hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    parts.minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    return encodeDateTime(parts);
}

}  // namespace

QString ZTableDisplay::dateTimeFormat() {
    return QStringLiteral("DD/MM/YYYY HH:NN");
}

QVariant ZTableDisplay::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            // Only the displayed text uses the \xNN form. The editor gets the decoded characters
            // from shown(), because setData() encodes the text back byte for character and would
            // store a typed \x0A as four characters. A null signature falls through to shown() and
            // is blank.
            if (isSignatureColumn(column)) {
                const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
                if (!value.isNull()) return signatureText(value.toByteArray());
            }
            return shown(column, QIdentityProxyModel::data(index, Qt::EditRole));
        case Qt::EditRole:
            return shown(column, QIdentityProxyModel::data(index, Qt::EditRole));
        // Unformatted values let 9 sort before 10 and dates sort by time; as text, 10 would come
        // before 9 and dates would sort by day.
        case SortRole:
            return QIdentityProxyModel::data(index, Qt::EditRole);
        case Qt::TextAlignmentRole:
            if (isNumberColumn(column)) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            // A cell has one background, so the order of these tests is the precedence: hand edit,
            // comparison, then integrity mark or strange signature. The hand edit is tested per
            // column, so an unchanged cell in an edited row still shows its other marks.
            if (const ZRowEdit* edit = handEditOf(index); edit && edit->changed(column))
                return handEditColour();
            if (comparisonMarksOf(index)) return comparisonMarkColour();
            if (marksOf(index) || strangeSignature(index)) return markColour();
            return QIdentityProxyModel::data(index, role);
        // Unlike the background, the tooltip gathers the texts of all the marks on the cell, in
        // the same order as the colours. The source's own tooltip appears only when there are
        // none.
        case Qt::ToolTipRole: {
            QStringList texts;
            if (const ZRowEdit* edit = handEditOf(index); edit && edit->changed(column))
                texts << handEditTip(*edit, column);
            if (const QStringList* integrity = marksOf(index)) texts << *integrity;
            if (const QStringList* comparison = comparisonMarksOf(index)) texts << *comparison;
            if (strangeSignature(index)) texts << strangeSignatureTip();
            if (!texts.isEmpty()) return texts.join(u'\n');
            return QIdentityProxyModel::data(index, role);
        }
        default:
            return QIdentityProxyModel::data(index, role);
    }
}

// The bytes A, 1 and 0A give A1\x0A: the number is padded to two digits, then put in upper case. A
// backslash is no hex digit either and becomes \x5C, so a \x in the result always starts an
// escaped byte. The cast to uchar keeps bytes above 7F from turning negative where char is signed.
QString ZTableDisplay::signatureText(const QByteArray& bytes) {
    QString text;
    for (const char byte : bytes) {
        if (isHexDigit(byte))
            text += QLatin1Char(byte);
        else
            text += QStringLiteral("\\x") +
                    QString::number(uchar(byte), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    }
    return text;
}

QString ZTableDisplay::strangeSignatureTip() {
    return QStringLiteral(
        "Η υπογραφή έχει χαρακτήρες που δεν είναι δεκαεξαδικά ψηφία· φαίνονται ως \\xNN");
}

// A null or empty signature is not strange: allHexDigits() holds for no bytes.
bool ZTableDisplay::strangeSignature(const QModelIndex& index) const {
    if (!isSignatureColumn(index.column())) return false;
    const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
    return !value.isNull() && !allHexDigits(value.toByteArray());
}

QColor ZTableDisplay::markColour() {
    return QColor(255, 214, 150);  // a light amber, legible under black text
}

// Marks are found by key rather than by row number, so they stay with their row when the order
// changes. The pointer leads into marks_ and must not be kept across a call to setMarks().
const QStringList* ZTableDisplay::marksOf(const QModelIndex& index) const {
    if (marks_.isEmpty()) return nullptr;
    // A row being added has no key yet and so no mark.
    const QVariant id = QIdentityProxyModel::data(index.siblingAtColumn(ZColumn::Id), Qt::EditRole);
    if (id.isNull()) return nullptr;
    const auto found = marks_.constFind(id.toLongLong());
    return found == marks_.constEnd() ? nullptr : &found.value();
}

QColor ZTableDisplay::handEditColour() {
    return QColor(220, 200, 255);  // a light violet, apart from the amber and the blue
}

QString ZTableDisplay::handEditTip(const ZRowEdit& edit, int column) {
    // An added row is answered first because the code below dereferences printerRow.
    if (edit.added())
        return QStringLiteral("Αλλαγή με το χέρι: γραμμή που δεν έδωσε ο φορολογικός μηχανισμός");
    const QString value = auditCellText(*edit.printerRow, column);
    return QStringLiteral("Αλλαγή με το χέρι· του φορολογικού μηχανισμού: %1")
        .arg(value.isEmpty() ? QStringLiteral("(κενό)") : value);
}

const ZRowEdit* ZTableDisplay::handEditOf(const QModelIndex& index) const {
    if (handEdits_.rows.empty()) return nullptr;
    const QVariant id = QIdentityProxyModel::data(index.siblingAtColumn(ZColumn::Id), Qt::EditRole);
    if (id.isNull()) return nullptr;
    return handEdits_.find(id.toLongLong());
}

// Equal edits return early, which spares the grid a repaint when nothing differs.
void ZTableDisplay::setHandEdits(ZHandEdits edits) {
    if (edits == handEdits_) return;
    handEdits_ = std::move(edits);
    marksChanged();
}

QColor ZTableDisplay::comparisonMarkColour() {
    return QColor(170, 205, 255);  // a light blue, apart from the integrity marks' amber
}

const QStringList* ZTableDisplay::comparisonMarksOf(const QModelIndex& index) const {
    if (comparisonMarks_.isEmpty()) return nullptr;
    const QVariant id = QIdentityProxyModel::data(index.siblingAtColumn(ZColumn::Id), Qt::EditRole);
    if (id.isNull()) return nullptr;
    const auto row = comparisonMarks_.constFind(id.toLongLong());
    if (row == comparisonMarks_.constEnd()) return nullptr;
    // With texts under column 3 and under WholeRow, column 3 shows its own and column 4 the row's;
    // the two are not joined.
    auto cell = row->constFind(index.column());
    if (cell == row->constEnd()) cell = row->constFind(WholeRow);
    return cell == row->constEnd() ? nullptr : &cell.value();
}

void ZTableDisplay::setComparisonMarks(CellMarks marks) {
    if (marks == comparisonMarks_) return;
    comparisonMarks_ = std::move(marks);
    marksChanged();
}

void ZTableDisplay::setMarks(QHash<qint64, QStringList> marks) {
    if (marks == marks_) return;
    marks_ = std::move(marks);
    marksChanged();
}

// Announces the whole grid, since the marks hold keys and not row numbers. An empty grid has no
// corner cells to name, hence the test. Only the two roles that depend on marks are listed.
void ZTableDisplay::marksChanged() {
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ToolTipRole});
}

// Only text typed for editing is converted; other roles and value types go to the source as they
// are. A refusal emits editRefused and returns false before the source is touched.
bool ZTableDisplay::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || value.typeId() != QMetaType::QString)
        return QIdentityProxyModel::setData(index, value, role);
    const int column = index.column();
    const QString text = value.toString();
    // Text left as it was shown changes nothing: the printer's value stays, to the last byte of
    // a signature and the last bit of a date.
    if (text == shown(column, QIdentityProxyModel::data(index, Qt::EditRole))) return true;
    QVariant stored;  // empty text empties the cell
    if (column == ZColumn::Ds || column == ZColumn::Ds2) {
        // A signature is not trimmed: spaces are stored as characters, whereas in the other
        // columns text of spaces alone empties the cell.
        if (!text.isEmpty()) stored = encodeCp1253(text);
    } else if (!text.trimmed().isEmpty()) {
        if (column == ZColumn::ZDate) {
            const auto parsed = parseDateTime(text);
            if (!parsed) {
                emit editRefused(
                    QStringLiteral("Το '%1' δεν είναι έγκυρη ημερομηνία και ώρα.").arg(text));
                return false;
            }
            stored = *parsed;
        } else {
            bool ok = false;
            // Takes whole numbers only: " 12 " gives 12, while 1.5 and 12a are refused. Whether
            // the number fits its column is for the source model to decide.
            const qlonglong number = text.trimmed().toLongLong(&ok);
            if (!ok) {
                emit editRefused(
                    QStringLiteral("Το '%1' δεν είναι έγκυρος ακέραιος αριθμός.").arg(text));
                return false;
            }
            stored = number;
        }
    }
    if (stored.isNull()) {
        // An empty cell keeps its column's type, so the table stores NULL.
        stored = QVariant(sourceModel()->data(mapToSource(index), Qt::EditRole).metaType());
    }
    return QIdentityProxyModel::setData(index, stored, role);
}

QVariant ZTableDisplay::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // Replaces the row numbers a view would otherwise show. With currentRow_ at -1 no row
        // matches and the whole header is blank.
        if (role == Qt::DisplayRole)
            return section == currentRow_ ? QStringLiteral("▶") : QString();
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignCenter);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

void ZTableDisplay::setCurrentRow(int row) {
    if (row == currentRow_) return;
    // currentRow_ must change before the signals go out, because headerData() reads it when the
    // view asks again. The old row is kept to have its arrow erased, and is checked against
    // rowCount() since rows may have gone in the meantime.
    const int previous = currentRow_;
    currentRow_ = row;
    if (previous >= 0 && previous < rowCount())
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
}

}  // namespace korvalen
