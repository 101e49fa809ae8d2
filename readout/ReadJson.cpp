/*
 * Writes an audit report as one JSON document and reads back the part of it that a later run
 * needs. readJson builds the root from one helper per section; findings and header history are
 * worked out from the report as it is written. parseReadJson takes back the printer's model and
 * serial number and the rows, and ignores the other sections. Both directions name the row fields
 * through RowKeys or the same literal keys, so a renamed key must change on both sides. The read
 * helpers return false with `error` set, and the first fault ends the parse.
 */
#include "readout/ReadJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

#include "common/Cp1253.h"
#include "common/PrintableText.h"

namespace korvalen {

namespace {

// The row's keys, by column: the export's field names in lower case.
const char* const RowKeys[ZFieldCount] = {
    "date",           "z",      "gpn",           "signature",    "secondSignature",
    "disconnections", "faults", "headerChanges", "interventions"};

// An empty text becomes null, so that a reader can tell a value that is not there from one that
// was given.
QJsonValue orNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// "2026-12-18T14:05:00", the printer's local time as it stamps it.
QString isoOf(DateTime value) {
    return formatDateTime(QStringLiteral("YYYY-MM-DDTHH:NN:SS"), value);
}

QString offsetOf(int seconds) {
    // Cuts the first three characters, which leaves the sign, hours and minutes that ISO 8601 puts
    // after the time.
    return utcOffsetText(seconds).mid(3);  // "+02:00"
}

// A column's value as the row holds it: the date as days since 30/12/1899 (its ISO text
// beside), numbers as numbers, signatures as escaped bytes.
QJsonValue fieldValue(const ZRow& row, int column) {
    // Gives dates and counts as JSON numbers and signatures as text, the forms that readRow
    // expects back. Columns without a case of their own are counts and are looked up by column
    // number.
    switch (column) {
        case ZColumn::ZDate:
            return row.madeAt;
        case ZColumn::Z:
            return row.number;
        case ZColumn::Gpn:
            return row.generalNumber;
        case ZColumn::Ds:
            return escapedBytes(row.signature);
        case ZColumn::Ds2:
            return escapedBytes(row.secondSignature);
        default:
            return countShownIn(row.counts, column);
    }
}

QJsonObject rowObject(const ZRow& row) {
    QJsonObject object;
    for (int column = 0; column < ZFieldCount; ++column)
        object.insert(QLatin1String(RowKeys[column]), fieldValue(row, column));
    // A date of 0 stands for no date and gives null, not the text of day zero. readRow does not
    // read this key; it takes the number under "date".
    object.insert(QStringLiteral("dateText"), row.madeAt == 0 ? QJsonValue() : isoOf(row.madeAt));
    return object;
}

// Records what the printer had sent for a row changed by hand. An added row has no printer values,
// so it ends after the flag; for the others `printerRow` must be set, as it is dereferenced for
// each edited column.
QJsonObject handEditObject(const ZRowEdit& edit) {
    QJsonObject object;
    object.insert(QStringLiteral("added"), edit.added());
    if (edit.added()) return object;
    QJsonObject printer;
    for (const int column : edit.columns)
        printer.insert(QLatin1String(RowKeys[column]), fieldValue(*edit.printerRow, column));
    object.insert(QStringLiteral("printerValues"), printer);
    return object;
}

QJsonArray linesArray(const QStringList& lines) {
    QJsonArray array;
    for (const QString& line : lines) array.append(line);
    return array;
}

// These words are part of the file format, so they should stay as they are when an enumerator is
// renamed. Field, left out of the cases that return, gets the word after the switch.
const char* differenceKey(ZDifferenceKind kind) {
    switch (kind) {
        case ZDifferenceKind::Missing:
            return "missing";
        case ZDifferenceKind::MissingFromEarlier:
            return "missing-from-earlier";
        case ZDifferenceKind::ListedTwice:
            return "listed-twice";
        case ZDifferenceKind::OutOfOrder:
            return "out-of-order";
        case ZDifferenceKind::Field:
            break;
    }
    return "field";
}

// A column outside 0 to ZFieldCount - 1 means that no single field is concerned and gives null;
// the check also keeps the index inside RowKeys.
QJsonValue columnKey(int column) {
    return column < 0 || column >= ZFieldCount ? QJsonValue() : QJsonValue(RowKeys[column]);
}

QJsonObject printerObject(const AuditReport& report) {
    return {{"model", QString::fromLatin1(report.printerModel)},
            {"name", report.printerType},
            {"serialNumber", report.serialNumber}};
}

QJsonObject readObject(const AuditReport& report) {
    QJsonObject read;
    QString at;
    // With a known offset of 7200 seconds the time reads like 2026-12-18T14:05:00+02:00. Without
    // one it stays a local time with no zone, and without a read time it becomes null below.
    if (report.readAt != 0) {
        at = isoOf(report.readAt);
        if (report.readUtcOffset) at += offsetOf(*report.readUtcOffset);
    }
    read.insert(QStringLiteral("at"), orNull(at));
    // Null means the offset is not known; 0 is a real offset and is written as the number.
    read.insert(QStringLiteral("utcOffsetSeconds"),
                report.readUtcOffset ? QJsonValue(*report.readUtcOffset) : QJsonValue());
    read.insert(QStringLiteral("program"), report.program);
    read.insert(QStringLiteral("operator"), report.operatorName);
    read.insert(QStringLiteral("port"), report.port);
    read.insert(QStringLiteral("imageSha256"), orNull(report.imageSha256));
    read.insert(QStringLiteral("imageSigner"), orNull(report.imageSigner));
    QJsonArray sources;
    // One entry for each run of Z reports with a common origin. An empty `buildsOnSha256` means
    // they came from the printer, and the hash is then null; otherwise it names the archived read
    // they were taken from.
    for (const AuditZSource& source : report.zSources)
        sources.append(
            QJsonObject{{"firstZ", source.firstZ},
                        {"lastZ", source.lastZ},
                        {"from", source.buildsOnSha256.isEmpty() ? "printer" : "archive"},
                        {"buildsOnSha256", orNull(source.buildsOnSha256)}});
    read.insert(QStringLiteral("zSources"), sources);
    return read;
}

QJsonArray headersArray(const AuditReport& report) {
    QJsonArray headers;
    for (const HeaderPeriod& period : auditHeaderHistory(report))
        headers.append(QJsonObject{{"firstZ", period.firstZ},
                                   {"lastZ", period.lastZ},
                                   {"changeCount", period.changeCount},
                                   {"lines", linesArray(headerLinesShown(period))},
                                   {"taxNumber", orNull(headerTaxNumber(period))}});
    return headers;
}

// The "handEdit" key is present only on rows that have an edit, found by the row's id. Rows taken
// out by hand are not in this list; readJson puts them under "removedByHand".
QJsonArray rowsArray(const AuditReport& report) {
    QJsonArray rows;
    for (const ZRow& row : report.rows) {
        QJsonObject object = rowObject(row);
        if (const ZRowEdit* edit = report.handEdits.find(row.id))
            object.insert(QStringLiteral("handEdit"), handEditObject(*edit));
        rows.append(object);
    }
    return rows;
}

// Each finding has the same five keys, with null for a negative row or a column outside the table.
// The switch then adds the keys that belong to its kind, and a kind without a case has just the
// five.
QJsonArray findingsArray(const std::vector<Finding>& findings) {
    QJsonArray array;
    for (const Finding& finding : findings) {
        QJsonObject object{{"kind", findingKindKey(finding.kind)},
                           {"z", finding.z},
                           {"row", finding.row < 0 ? QJsonValue() : QJsonValue(finding.row)},
                           {"column", columnKey(finding.column)},
                           {"text", finding.text}};
        switch (finding.kind) {
            case FindingKind::Difference:
                object.insert(QStringLiteral("earlier"), finding.earlier);
                object.insert(QStringLiteral("now"), finding.now);
                object.insert(QStringLiteral("earlierSource"), comparisonSourceKey(finding.source));
                break;
            case FindingKind::HandEdit:
                // For a hand edit, `earlier` holds what the printer had sent, so it goes out under
                // a key that says so.
                object.insert(QStringLiteral("printerValue"), finding.earlier);
                object.insert(QStringLiteral("now"), finding.now);
                break;
            case FindingKind::HeaderChange:
            case FindingKind::AfmChange:
                object.insert(QStringLiteral("oldLines"), linesArray(finding.oldLines));
                object.insert(QStringLiteral("newLines"), linesArray(finding.newLines));
                break;
            default:
                break;
        }
        array.append(object);
    }
    return array;
}

// Gives null when the report was not compared with anything, which differs from a comparison with
// an empty list of differences.
QJsonValue comparisonObject(const AuditReport& report) {
    if (!report.comparison) return {};
    const AuditComparison& comparison = *report.comparison;
    QJsonArray differences;
    for (const ZDifference& d : comparison.compared.differences) {
        QJsonObject object{{"z", d.z}, {"kind", differenceKey(d.kind)}};
        // The other kinds concern a whole report, so they have no column and no pair of values.
        if (d.kind == ZDifferenceKind::Field) {
            object.insert(QStringLiteral("column"), columnKey(d.column));
            object.insert(QStringLiteral("earlier"), d.earlier);
            object.insert(QStringLiteral("now"), d.now);
        }
        differences.append(object);
    }
    return QJsonObject{{"source", comparisonSourceKey(comparison.source)},
                       {"fileName", comparison.fileName},
                       {"size", comparison.size},
                       {"modified", comparison.modified},
                       {"sha256", comparison.sha256},
                       {"differences", differences},
                       {"newReports", comparison.newReports}};
}

// Reading back.

bool fail(QString& error, const QString& text) {
    // Returning false lets a caller set the error and leave in one statement.
    error = text;
    return false;
}

// Reads a whole number that fits 32 bits, and leaves `out` alone on failure. A missing key, a
// text, 3.5 and 3000000000 are all refused.
bool readInt(const QJsonObject& object, const char* key, const QString& where, std::int32_t& out,
             QString& error) {
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.toDouble(std::nan(""));
    // The range is checked before the cast, because converting a double that does not fit an int32
    // is undefined in C++.
    if (!value.isDouble() || number != std::floor(number) ||
        number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return fail(error, QStringLiteral("%1.%2 is not a whole number").arg(where, key));
    out = std::int32_t(number);
    return true;
}

bool readBytes(const QJsonObject& object, const char* key, const QString& where, QByteArray& out,
               QString& error) {
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key gives an undefined value, which is not a string, so it fails like a value of
    // the wrong type.
    const auto bytes = value.isString() ? unescapedBytes(value.toString()) : std::nullopt;
    if (!bytes) return fail(error, QStringLiteral("%1.%2 is not escaped bytes").arg(where, key));
    out = *bytes;
    return true;
}

// Fills `row` field by field and stops at the first fault, so after false the row may be half
// filled and must be dropped, as parseReadJson does.
bool readRow(const QJsonObject& object, const QString& where, ZRow& row, QString& error) {
    const QJsonValue date = object.value(QLatin1String("date"));
    if (!date.isDouble()) return fail(error, QStringLiteral("%1.date is not a number").arg(where));
    row.madeAt = date.toDouble();
    if (!readInt(object, "z", where, row.number, error) ||
        !readInt(object, "gpn", where, row.generalNumber, error) ||
        !readBytes(object, "signature", where, row.signature, error) ||
        !readBytes(object, "secondSignature", where, row.secondSignature, error))
        return false;
    // The same column table gives both the key and the member to fill, so a count lands in the
    // member that belongs to its column.
    for (const ZCountColumn& c : ZCountColumns)
        if (!readInt(object, RowKeys[c.column], where, row.counts.*c.count, error)) return false;
    return true;
}

}  // namespace

QByteArray readJson(const AuditReport& report) {
    const QJsonObject root{{"format", ReadJsonFormat},
                           {"version", ReadJsonVersion},
                           {"printer", printerObject(report)},
                           {"read", readObject(report)},
                           {"headers", headersArray(report)},
                           {"rows", rowsArray(report)},
                           {"removedByHand",
                            [&report] {
                                QJsonArray removed;
                                for (const ZRow& row : report.handEdits.removedRows)
                                    removed.append(rowObject(row));
                                return removed;
                            }()},
                           {"findings", findingsArray(auditFindings(report))},
                           {"comparison", comparisonObject(report)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Tells this format from other files. The look at the first character spares a full parse for
// files that do not begin with a brace. The version is not checked, so a file of another version
// is still recognised here and gets its explanation from parseReadJson.
bool isReadJson(const QByteArray& bytes) {
    if (!bytes.trimmed().startsWith('{')) return false;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    return document.isObject() && document.object().value(QLatin1String("format")).toString() ==
                                      QLatin1String(ReadJsonFormat);
}

Expected<ReadJsonContents> parseReadJson(const QByteArray& bytes) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (!document.isObject())
        return unexpected(QStringLiteral("not a JSON object: %1").arg(parseError.errorString()));
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(ReadJsonFormat))
        return unexpected(QStringLiteral("format is not %1").arg(QLatin1String(ReadJsonFormat)));
    // A version that is missing or not a number becomes -1 and is refused like a different one.
    if (root.value(QLatin1String("version")).toInt(-1) != ReadJsonVersion)
        return unexpected(QStringLiteral("version is not %1").arg(ReadJsonVersion));
    ReadJsonContents contents;
    QString error;
    // If "printer" is missing or not an object, this is an empty object, and the serial number
    // below reports the fault. The model is not checked here: without one, `printerModel` is
    // empty.
    const QJsonObject printer = root.value(QLatin1String("printer")).toObject();
    contents.printerModel = printer.value(QLatin1String("model")).toString().toLatin1();
    if (!readBytes(printer, "serialNumber", QStringLiteral("printer"), contents.serialNumber,
                   error))
        return unexpected(error);
    const QJsonValue rows = root.value(QLatin1String("rows"));
    if (!rows.isArray()) return unexpected(QStringLiteral("rows is not an array"));
    const QJsonArray array = rows.toArray();
    contents.rows.reserve(std::size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Names the row in error texts, counting from 0: a bad number in the first row reads
        // "rows[0].z is not a whole number".
        const QString where = QStringLiteral("rows[%1]").arg(i);
        if (!array[i].isObject()) return unexpected(where + QStringLiteral(" is not an object"));
        ZRow row;
        // The file holds no row ids, so they are given by position, from 1: rows[0] gets id 1.
        row.id = i + 1;
        if (!readRow(array[i].toObject(), where, row, error)) return unexpected(error);
        contents.rows.push_back(std::move(row));
    }
    return contents;
}

}  // namespace korvalen
