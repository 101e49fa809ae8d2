#include "readout/ExportFile.h"

#include <QStringList>
#include <algorithm>
#include <limits>

#include "common/Cp1253.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"

namespace korvalen {

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

bool allDigits(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// An integer as the exports write it: an optional minus, then at least `digits` digits.
bool isWrittenNumber(const QByteArray& text, qsizetype digits) {
    const qsizetype sign = text.startsWith('-') ? 1 : 0;
    if (text.size() - sign < digits) return false;
    if (!allDigits(QString::fromLatin1(text.mid(sign)))) return false;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Reads the log file's lines one after another from a cursor: a line is the date (10 bytes),
// then, each after one blank, the Z and the GPN (at least 4 and 8 digits), the two signatures
// (40 bytes each, whatever bytes they are: a line feed in one is a byte of it) and the four counts
// (at least 3 digits), then CR LF. Numbers may be negative and are never cut, so a wider one
// shifts the rest of its line.
class LogReader {
  public:
    LogReader(const QByteArray& bytes, QString* error) : bytes_(bytes), error_(error) {}

    std::optional<ExportFile> read() {
        ExportFile file;
        file.kind = ExportFileKind::Log;
        while (at_ < bytes_.size()) {
            ++line_;
            lineStart_ = at_;
            EarlierRow row;
            if (!readLine(row)) return std::nullopt;
            file.rows.push_back(std::move(row));
        }
        return file;
    }

  private:
    bool readLine(EarlierRow& row) {
        QByteArray date;
        if (!take(10, date)) return tooShort();
        row.fields.push_back({ZColumn::ZDate, date});
        QByteArray z;
        if (!blank() || !number(4, z)) return missing(QStringLiteral("no Z number"));
        row.z = z.toInt();
        QByteArray gpn;
        if (!blank() || !number(8, gpn)) return missing(QStringLiteral("no GPN"));
        row.fields.push_back({ZColumn::Gpn, gpn});
        for (const int column : {int(ZColumn::Ds), int(ZColumn::Ds2)}) {
            QByteArray signature;
            if (!blank() || !take(40, signature)) return tooShort();
            row.fields.push_back({column, signature});
        }
        for (const ZCountColumn& count : ZCountColumns) {
            QByteArray value;
            if (!blank() || !number(3, value))
                return missing(QStringLiteral("no count %1")
                                   .arg(QLatin1String(zColumnInfoOf(count.column).name)));
            row.fields.push_back({count.column, value});
        }
        return lineEnd();
    }

    bool take(qsizetype width, QByteArray& out) {
        if (at_ + width > bytes_.size()) return false;
        out = bytes_.mid(at_, width);
        at_ += width;
        return true;
    }

    bool blank() { return at_ < bytes_.size() && bytes_[at_++] == ' '; }

    bool number(qsizetype digits, QByteArray& out) {
        const qsizetype start = at_;
        while (at_ < bytes_.size() && !QByteArrayView(" \r\n").contains(bytes_[at_])) ++at_;
        out = bytes_.mid(start, at_ - start);
        return isWrittenNumber(out, digits);
    }

    // CR LF, or a lone LF as an editor may have left it.
    bool lineEnd() {
        if (bytes_.mid(at_, 2) == "\r\n") {
            at_ += 2;
            return true;
        }
        if (at_ < bytes_.size() && bytes_[at_] == '\n') {
            ++at_;
            return true;
        }
        if (at_ >= bytes_.size())
            return fail(error_, QStringLiteral("line %1 does not end with CR LF").arg(line_));
        return fail(error_, QStringLiteral("line %1 is longer than an export line").arg(line_));
    }

    // A line that ends where a field should be is too short; anything else there is no field.
    bool missing(const QString& what) {
        if (at_ >= bytes_.size() || bytes_[at_ - 1] == '\r' || bytes_[at_ - 1] == '\n' ||
            bytes_[at_] == '\r' || bytes_[at_] == '\n')
            return tooShort();
        return fail(
            error_,
            QStringLiteral("line %1 has %2 where an export line has it").arg(line_).arg(what));
    }

    bool tooShort() {
        const qsizetype end = bytes_.indexOf('\n', lineStart_);
        const qsizetype length = (end < 0 ? bytes_.size() : end) - lineStart_;
        return fail(error_,
                    QStringLiteral("line %1 is too short for an export line (%2 characters)")
                        .arg(line_)
                        .arg(length));
    }

    const QByteArray& bytes_;
    QString* error_;
    qsizetype at_ = 0;
    qsizetype lineStart_ = 0;
    int line_ = 0;
};

// Splits CSV text into records of fields: ';' between fields, quoted fields with doubled quotes,
// CR LF or LF between records.
std::optional<std::vector<QStringList>> splitCsv(const QString& text, QString* error) {
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == u';') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            continue;
        } else if (c == u'\n') {
            record << field;
            records.push_back(record);
            record.clear();
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    if (quoted) {
        fail(error, QStringLiteral("the CSV file ends inside a quoted field"));
        return std::nullopt;
    }
    if (!field.isEmpty() || !record.isEmpty()) {
        record << field;
        records.push_back(record);
    }
    return records;
}

std::optional<ExportFile> parseCsv(const QByteArray& bytes, QString* error) {
    QByteArray body = bytes.startsWith(Bom) ? bytes.mid(Bom.size()) : bytes;
    const auto records = splitCsv(QString::fromUtf8(body), error);
    if (!records) return std::nullopt;
    if (records->empty()) {
        fail(error, QStringLiteral("the CSV file has no caption row"));
        return std::nullopt;
    }
    ExportFile file;
    const qsizetype columns = records->front().size();
    if (columns == ZFieldCount)
        file.kind = ExportFileKind::CsvWithSecondSignature;
    else if (columns == ZFieldCount - 1)
        file.kind = ExportFileKind::Csv;
    else {
        fail(error, QStringLiteral("the CSV file's caption row has %1 fields, not %2 or %3")
                        .arg(columns)
                        .arg(ZFieldCount - 1)
                        .arg(ZFieldCount));
        return std::nullopt;
    }
    std::vector<int> shown;
    for (int column = 0; column < ZFieldCount; ++column)
        if (column != ZColumn::Ds2 || file.kind == ExportFileKind::CsvWithSecondSignature)
            shown.push_back(column);
    for (std::size_t r = 1; r < records->size(); ++r) {
        const QStringList& record = (*records)[r];
        const int line = int(r) + 1;
        if (record.size() != columns) {
            fail(error, QStringLiteral("line %1 of the CSV file has %2 fields, not %3")
                            .arg(line)
                            .arg(record.size())
                            .arg(columns));
            return std::nullopt;
        }
        EarlierRow row;
        for (qsizetype k = 0; k < columns; ++k) {
            const int column = shown[std::size_t(k)];
            const QByteArray value = record[k].toUtf8();
            const bool numeric =
                column == ZColumn::Z || column == ZColumn::Gpn || isCountColumn(column);
            if (numeric && !isWrittenNumber(value, 1)) {
                fail(error,
                     QStringLiteral("line %1 of the CSV file has no number as %2: \"%3\"")
                         .arg(line)
                         .arg(QLatin1String(zColumnInfoOf(column).name), record[k].left(40)));
                return std::nullopt;
            }
            if (column == ZColumn::Z)
                row.z = value.toInt();
            else
                row.fields.push_back({column, value});
        }
        file.rows.push_back(std::move(row));
    }
    return file;
}

// The start of a log line: ten bytes of date, a blank, then a number.
bool startsLikeLogLine(const QByteArray& bytes) {
    return bytes.size() > 11 && bytes[10] == ' ' &&
           (bytes[11] == '-' || (bytes[11] >= '0' && bytes[11] <= '9'));
}

}  // namespace

Expected<ExportFile> parseExportFile(const QByteArray& bytes) {
    const auto csv = [&bytes]() -> Expected<ExportFile> {
        QString error;
        if (auto file = parseCsv(bytes, &error)) return std::move(*file);
        return unexpected(error);
    };
    if (bytes.startsWith(Bom)) return csv();
    QString logError;
    if (auto file = LogReader(bytes, &logError).read()) return std::move(*file);
    const qsizetype firstLineEnd = bytes.indexOf('\n');
    const QByteArray firstLine = bytes.left(firstLineEnd < 0 ? bytes.size() : firstLineEnd);
    if (firstLine.contains(';') && !startsLikeLogLine(bytes)) return csv();
    return unexpected(logError);
}

QString withControlsEscaped(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            shown += QStringLiteral("\\x") +
                     QString::number(int(code), 16).toUpper().rightJustified(2, u'0');
        else
            shown += c;
    }
    return shown;
}

QByteArray fieldAsWritten(const ZRow& row, int column, ExportFileKind kind) {
    switch (kind) {
        case ExportFileKind::Log:
            return exportField(row, column);
        case ExportFileKind::Csv:
        case ExportFileKind::CsvWithSecondSignature:
            return csvField(row, column).toUtf8();
        case ExportFileKind::Image:
            break;
    }
    switch (column) {
        case ZColumn::ZDate:
            return QByteArray::number(row.madeAt, 'g', 17);
        case ZColumn::Z:
            return QByteArray::number(row.number);
        case ZColumn::Gpn:
            return QByteArray::number(row.generalNumber);
        case ZColumn::Ds:
            return row.signature;
        case ZColumn::Ds2:
            return row.secondSignature;
        default:
            return QByteArray::number(countShownIn(row.counts, column));
    }
}

QString fieldShown(const QByteArray& bytes, int column, ExportFileKind kind) {
    const bool signature = column == ZColumn::Ds || column == ZColumn::Ds2;
    switch (kind) {
        case ExportFileKind::Csv:
        case ExportFileKind::CsvWithSecondSignature:
            return withControlsEscaped(QString::fromUtf8(bytes));
        case ExportFileKind::Log:
            return withControlsEscaped(signature ? decodeCp1253(bytes)
                                                 : QString::fromLatin1(bytes));
        case ExportFileKind::Image:
            break;
    }
    if (signature) return withControlsEscaped(decodeCp1253(bytes));
    if (column == ZColumn::ZDate) {
        const double value = bytes.toDouble();
        return value == 0 ? QString()
                          : formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN:SS"), value);
    }
    return QString::fromLatin1(bytes);
}

std::vector<EarlierRow> earlierRowsOf(const std::vector<ZRow>& rows, ExportFileKind kind) {
    std::vector<EarlierRow> earlier;
    earlier.reserve(rows.size());
    for (const ZRow& row : rows) {
        EarlierRow shown{row.number, {}};
        for (int column = 0; column < ZFieldCount; ++column) {
            if (column == ZColumn::Z) continue;
            if (column == ZColumn::Ds2 && kind == ExportFileKind::Csv) continue;
            shown.fields.push_back({column, fieldAsWritten(row, column, kind)});
        }
        earlier.push_back(std::move(shown));
    }
    return earlier;
}

}  // namespace korvalen
