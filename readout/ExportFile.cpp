/*
 * Turns the bytes of an earlier export, a fixed-width log or a CSV, back into rows, and brings
 * decoded `ZRow` values into the same form so that both sides can be compared field by field.
 * `parseExportFile` picks the format and hands over to `LogReader` or `parseCsv`; both keep the
 * fields as bytes and turn only the Z number into an integer. `earlierRowsOf` produces matching
 * rows from values through `fieldAsWritten`. `fieldShown` makes such bytes readable and needs the
 * same kind they were written with, because the kind decides their encoding.
 */
#include "readout/ExportFile.h"

#include <QStringList>
#include <algorithm>
#include <limits>

#include "common/Cp1253.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"

namespace korvalen {

namespace {

// The UTF-8 byte order mark; `parseExportFile` takes a file that starts with it for a CSV without
// trying the log format.
const QByteArray Bom("\xEF\xBB\xBF");

bool allDigits(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// An integer as the exports write it: an optional minus, then at least `digits` digits.
bool isWrittenNumber(const QByteArray& text, qsizetype digits) {
    // The minus does not count as a digit: with `digits` 4, "0400" and "-0400" pass and "400" does
    // not, while the wider "12345" does.
    const qsizetype sign = text.startsWith('-') ? 1 : 0;
    if (text.size() - sign < digits) return false;
    // Needed besides `toLongLong`, which would also accept white space around the number.
    if (!allDigits(QString::fromLatin1(text.mid(sign)))) return false;
    bool ok = false;
    // Parsed in 64 bits so that a value just outside 32 bits, such as 2147483648, is seen and
    // refused; callers can then use `toInt()` without a check.
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// Reads the log file's lines one after another from a cursor: a line is the date (10 bytes),
// then, each after one blank, the Z and the GPN (at least 4 and 8 digits), the two signatures
// (40 bytes each, whatever bytes they are: a line feed in one is a byte of it) and the four counts
// (at least 3 digits), then CR LF. Numbers may be negative and are never cut, so a wider one
// shifts the rest of its line.
class LogReader {
  public:
    // Only a reference is kept, so the bytes must outlive the reader.
    explicit LogReader(const QByteArray& bytes) : bytes_(bytes) {}

    Expected<ExportFile> read() {
        ExportFile file;
        file.kind = ExportFileKind::Log;
        // Empty input gives a log with no rows and no error. The first bad line ends the whole
        // read, because a signature may hold line feeds and the start of the next line cannot be
        // found reliably.
        while (at_ < bytes_.size()) {
            ++line_;
            lineStart_ = at_;
            auto row = readLine();
            if (!row) return unexpected(row.error());
            file.rows.push_back(std::move(*row));
        }
        return file;
    }

  private:
    // Reads the fields strictly in order, each moving the cursor. With the smallest widths a line
    // has 10 + 5 + 9 + 41 + 41 + 4 × 4 = 122 bytes before its line end, counting the blank ahead
    // of each field after the date.
    Expected<EarlierRow> readLine() {
        EarlierRow row;
        const auto date = take(10);
        if (!date) return tooShort();
        row.fields.push_back({ZColumn::ZDate, *date});
        const auto z = blank() ? number(4) : std::nullopt;
        if (!z) return missing(QStringLiteral("no Z number"));
        row.z = z->toInt();
        const auto gpn = blank() ? number(8) : std::nullopt;
        if (!gpn) return missing(QStringLiteral("no GPN"));
        row.fields.push_back({ZColumn::Gpn, *gpn});
        for (const int column : {int(ZColumn::Ds), int(ZColumn::Ds2)}) {
            // Taken by width and not up to a blank, since blanks and line ends may be part of a
            // signature.
            const auto signature = blank() ? take(40) : std::nullopt;
            if (!signature) return tooShort();
            row.fields.push_back({column, *signature});
        }
        for (const ZCountColumn& count : ZCountColumns) {
            const auto value = blank() ? number(3) : std::nullopt;
            if (!value)
                return missing(QStringLiteral("no count %1")
                                   .arg(QLatin1String(zColumnInfoOf(count.column).name)));
            row.fields.push_back({count.column, *value});
        }
        // Checked last, so bytes left over after the final count make the line an error instead of
        // the start of another row.
        if (auto ended = lineEnd(); !ended) return unexpected(ended.error());
        return row;
    }

    // The next `width` bytes; nothing when the file ends before them.
    std::optional<QByteArray> take(qsizetype width) {
        // A field that ends exactly at the end of the file still fits; on failure the cursor stays
        // where it was.
        if (at_ + width > bytes_.size()) return std::nullopt;
        const QByteArray taken = bytes_.mid(at_, width);
        at_ += width;
        return taken;
    }

    // Steps over the byte it tests even when that is no blank, which `missing` has to allow for.
    bool blank() { return at_ < bytes_.size() && bytes_[at_++] == ' '; }

    // The bytes up to the next blank or line end, when they are a number of `digits` digits.
    std::optional<QByteArray> number(qsizetype digits) {
        const qsizetype start = at_;
        while (at_ < bytes_.size() && !QByteArrayView(" \r\n").contains(bytes_[at_])) ++at_;
        // The blank or line end that stopped the loop is not consumed; the next `blank()` or
        // `lineEnd()` expects it. An empty text fails the number test.
        const QByteArray text = bytes_.mid(start, at_ - start);
        if (!isWrittenNumber(text, digits)) return std::nullopt;
        return text;
    }

    // CR LF, or a lone LF as an editor may have left it.
    Expected<void> lineEnd() {
        if (bytes_.mid(at_, 2) == "\r\n") {
            at_ += 2;
            return {};
        }
        if (at_ < bytes_.size() && bytes_[at_] == '\n') {
            ++at_;
            return {};
        }
        // The last line needs its line end as well, so a file cut right after the final count is
        // refused.
        if (at_ >= bytes_.size())
            return unexpected(QStringLiteral("line %1 does not end with CR LF").arg(line_));
        return unexpected(QStringLiteral("line %1 is longer than an export line").arg(line_));
    }

    // A line that ends where a field should be is too short; anything else there is no field.
    Unexpected<QString> missing(const QString& what) const {
        // The line end may lie at the cursor, where `number` stopped, or one byte behind it, where
        // `blank` has just stepped over it. The end of the file is tested first to keep
        // `bytes_[at_]` in range, and the date already taken keeps `at_ - 1` in range.
        if (at_ >= bytes_.size() || bytes_[at_ - 1] == '\r' || bytes_[at_ - 1] == '\n' ||
            bytes_[at_] == '\r' || bytes_[at_] == '\n')
            return tooShort();
        return unexpected(
            QStringLiteral("line %1 has %2 where an export line has it").arg(line_).arg(what));
    }

    Unexpected<QString> tooShort() const {
        // Without a further line feed the length runs to the end of the file.
        const qsizetype end = bytes_.indexOf('\n', lineStart_);
        const qsizetype length = (end < 0 ? bytes_.size() : end) - lineStart_;
        return unexpected(QStringLiteral("line %1 is too short for an export line (%2 characters)")
                              .arg(line_)
                              .arg(length));
    }

    const QByteArray& bytes_;
    qsizetype at_ = 0;
    qsizetype lineStart_ = 0;
    int line_ = 0;
};

// Splits CSV text into records of fields: ';' between fields, quoted fields with doubled quotes,
// CR LF or LF between records.
Expected<std::vector<QStringList>> splitCsv(const QString& text) {
    // Goes through the text once, with `quoted` telling whether separators count as text. For
    // example `"a;""b";c` gives the two fields `a;"b` and `c`.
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
                    // Skips the second quote of the pair, which would otherwise close the field.
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            // A quote opens a field only at its very start; `wasQuoted` keeps a quote after an
            // already closed empty field from opening it again.
            quoted = wasQuoted = true;
        } else if (c == u';') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // The LF that follows ends the record. A CR without an LF after it stays in the field.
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
    if (quoted) return unexpected(QStringLiteral("the CSV file ends inside a quoted field"));
    // Keeps a last record that has no line end. After a final LF both are empty, so no extra
    // record appears.
    if (!field.isEmpty() || !record.isEmpty()) {
        record << field;
        records.push_back(record);
    }
    return records;
}

Expected<ExportFile> parseCsv(const QByteArray& bytes) {
    QByteArray body = bytes.startsWith(Bom) ? bytes.mid(Bom.size()) : bytes;
    const auto records = splitCsv(QString::fromUtf8(body));
    if (!records) return unexpected(records.error());
    if (records->empty()) return unexpected(QStringLiteral("the CSV file has no caption row"));
    ExportFile file;
    // The number of captions alone tells the two CSV forms apart; their wording is not looked at.
    const qsizetype columns = records->front().size();
    if (columns == ZFieldCount)
        file.kind = ExportFileKind::CsvWithSecondSignature;
    else if (columns == ZFieldCount - 1)
        file.kind = ExportFileKind::Csv;
    else
        return unexpected(QStringLiteral("the CSV file's caption row has %1 fields, not %2 or %3")
                              .arg(columns)
                              .arg(ZFieldCount - 1)
                              .arg(ZFieldCount));
    // Maps a field's position in the record to its column. Without the second signature, the
    // columns after `Ds2` each sit one position earlier.
    std::vector<int> shown;
    for (int column = 0; column < ZFieldCount; ++column)
        if (column != ZColumn::Ds2 || file.kind == ExportFileKind::CsvWithSecondSignature)
            shown.push_back(column);
    for (std::size_t r = 1; r < records->size(); ++r) {
        const QStringList& record = (*records)[r];
        const int line = int(r) + 1;
        // Must come before the loop below, which takes `columns` fields from the record without a
        // further check.
        if (record.size() != columns)
            return unexpected(QStringLiteral("line %1 of the CSV file has %2 fields, not %3")
                                  .arg(line)
                                  .arg(record.size())
                                  .arg(columns));
        EarlierRow row;
        for (qsizetype k = 0; k < columns; ++k) {
            const int column = shown[std::size_t(k)];
            const QByteArray value = record[k].toUtf8();
            const bool numeric =
                column == ZColumn::Z || column == ZColumn::Gpn || isCountColumn(column);
            // One digit is enough here, unlike in the log, where the numbers have a least width.
            if (numeric && !isWrittenNumber(value, 1))
                return unexpected(
                    QStringLiteral("line %1 of the CSV file has no number as %2: \"%3\"")
                        .arg(line)
                        .arg(QLatin1String(zColumnInfoOf(column).name), record[k].left(40)));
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
    // Index 10 is the blank after the ten bytes of date and index 11 the first character of the Z
    // number, hence at least 12 bytes.
    return bytes.size() > 11 && bytes[10] == ' ' &&
           (bytes[11] == '-' || (bytes[11] >= '0' && bytes[11] <= '9'));
}

}  // namespace

Expected<ExportFile> parseExportFile(const QByteArray& bytes) {
    if (bytes.startsWith(Bom)) return parseCsv(bytes);
    // The log is tried before the CSV because a signature may contain ';', which would make a good
    // log look like a CSV.
    auto log = LogReader(bytes).read();
    if (log) return log;
    const qsizetype firstLineEnd = bytes.indexOf('\n');
    const QByteArray firstLine = bytes.left(firstLineEnd < 0 ? bytes.size() : firstLineEnd);
    // A damaged log with ';' in a signature still begins like a log line; it then keeps the log's
    // error, which names the line at fault, instead of a complaint about CSV captions.
    if (firstLine.contains(';') && !startsLikeLogLine(bytes)) return parseCsv(bytes);
    return log;
}

QString withControlsEscaped(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Covers the control characters below 0x20 and from 0x7F to 0x9F. A line feed, 0x0A, is
        // shown as `\x0A`, the zero coming from the padding to two digits.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            shown += QStringLiteral("\\x") +
                     QString::number(int(code), 16).toUpper().rightJustified(2, u'0');
        else
            shown += c;
    }
    return shown;
}

QByteArray fieldAsWritten(const ZRow& row, int column, ExportFileKind kind) {
    // The text kinds return here in the form the parsers store, UTF-8 for CSV; only the image kind
    // goes on to the plain values below.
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
            // Seventeen significant digits are enough to give back the same double, so two
            // different times never turn into equal bytes.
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
            // In a log only the signatures are Windows-1253 text; the other fields are read as
            // Latin-1.
            return withControlsEscaped(signature ? decodeCp1253(bytes)
                                                 : QString::fromLatin1(bytes));
        case ExportFileKind::Image:
            break;
    }
    if (signature) return withControlsEscaped(decodeCp1253(bytes));
    if (column == ZColumn::ZDate) {
        // Reverses the number written by `fieldAsWritten`. A time of 0 stands for no date and is
        // shown as empty, and bytes that are no number also come out as 0.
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
            // The Z number is already in the row's own `z`, as it is in parsed rows.
            if (column == ZColumn::Z) continue;
            // A CSV of this kind has no second signature, so the field is left out here as
            // `parseCsv` leaves it out.
            if (column == ZColumn::Ds2 && kind == ExportFileKind::Csv) continue;
            shown.fields.push_back({column, fieldAsWritten(row, column, kind)});
        }
        earlier.push_back(std::move(shown));
    }
    return earlier;
}

}  // namespace korvalen
