#include "readout/ExportFile.h"

#include <QStringList>

#include "common/Cp1253.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"

namespace korvalen {

namespace {

const QByteArray Bom("\xEF\xBB\xBF");
constexpr qsizetype SignatureWidth = 40;
constexpr qsizetype DateWidth = 10;

bool allDigits(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// A log line: the date (10), then the Z and the GPN (each as wide as its digits, at least 4 and
// 8), the two signatures (40 each) and four counts (at least 3 digits), each after one blank.
bool parseLogLine(const QByteArray& line, int number, ExportedRow& row, QString* error) {
    const auto tooShort = [&] {
        return fail(error, QStringLiteral("line %1 is too short for an export line (%2 "
                                          "characters)")
                               .arg(number)
                               .arg(line.size()));
    };
    qsizetype at = 0;
    const auto blank = [&]() -> bool {
        if (at >= line.size()) return false;
        return line[at++] == ' ';
    };
    // A number right-aligned in at least `width` characters: blanks, then digits up to a blank.
    const auto numberField = [&](qsizetype width, QString& out) -> bool {
        const qsizetype start = at;
        while (at < line.size() && line[at] == ' ' && at - start < width) ++at;
        const qsizetype digits = at;
        while (at < line.size() && line[at] != ' ') ++at;
        out = QString::fromLatin1(line.mid(digits, at - digits));
        return at - start >= width && allDigits(out);
    };
    if (line.size() < DateWidth) return tooShort();
    row.fields.push_back({QStringLiteral("ZDATE"), QString::fromLatin1(line.left(DateWidth))});
    at = DateWidth;
    QString z;
    QString gpn;
    if (!blank() || !numberField(4, z))
        return at >= line.size()
                   ? tooShort()
                   : fail(error,
                          QStringLiteral("line %1 has no Z number where an export line has it")
                              .arg(number));
    row.z = z.toInt();
    if (!blank() || !numberField(8, gpn))
        return at >= line.size()
                   ? tooShort()
                   : fail(error, QStringLiteral("line %1 has no GPN where an export line has it")
                                     .arg(number));
    row.fields.push_back({QStringLiteral("GPN"), gpn});
    for (const char* name : {"DS", "DS2"}) {
        if (!blank() || at + SignatureWidth > line.size()) return tooShort();
        row.fields.push_back(
            {QLatin1String(name), decodeCp1253(line.mid(at, SignatureWidth)).trimmed()});
        at += SignatureWidth;
    }
    for (const char* name : {"ERR1", "ERR2", "ERR3", "ERR4"}) {
        QString count;
        if (!blank() || !numberField(3, count))
            return at >= line.size() ? tooShort()
                                     : fail(error, QStringLiteral("line %1 has no count %2 where "
                                                                  "an export line has it")
                                                       .arg(number)
                                                       .arg(QLatin1String(name)));
        row.fields.push_back({QLatin1String(name), count});
    }
    if (at != line.size())
        return fail(error, QStringLiteral("line %1 is longer than an export line").arg(number));
    return true;
}

std::optional<ExportFile> parseLog(const QByteArray& bytes, QString* error) {
    ExportFile file;
    file.kind = ExportFileKind::Log;
    const QList<QByteArray> lines = bytes.split('\n');
    int number = 0;
    for (QByteArray line : lines) {
        ++number;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() && number == lines.size()) break;  // after the last line's end
        ExportedRow row;
        if (!parseLogLine(line, number, row, error)) return std::nullopt;
        file.rows.push_back(std::move(row));
    }
    return file;
}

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
    QStringList names{QStringLiteral("ZDATE"), QStringLiteral("Z"), QStringLiteral("GPN"),
                      QStringLiteral("DS")};
    if (file.kind == ExportFileKind::CsvWithSecondSignature) names << QStringLiteral("DS2");
    names << QStringLiteral("ERR1") << QStringLiteral("ERR2") << QStringLiteral("ERR3")
          << QStringLiteral("ERR4");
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
        ExportedRow row;
        for (qsizetype k = 0; k < columns; ++k) {
            const QString& name = names[k];
            const bool numeric = name == QLatin1String("Z") || name == QLatin1String("GPN") ||
                                 name.startsWith(QLatin1String("ERR"));
            if (numeric && !allDigits(record[k])) {
                fail(error, QStringLiteral("line %1 of the CSV file has no number as %2: \"%3\"")
                                .arg(line)
                                .arg(name, record[k].left(40)));
                return std::nullopt;
            }
            if (name == QLatin1String("Z"))
                row.z = record[k].toInt();
            else
                row.fields.push_back({name, record[k]});
        }
        file.rows.push_back(std::move(row));
    }
    return file;
}

}  // namespace

std::optional<ExportFile> parseExportFile(const QByteArray& bytes, QString* error) {
    if (bytes.startsWith(Bom)) return parseCsv(bytes, error);
    const qsizetype firstLineEnd = bytes.indexOf('\n');
    const QByteArray firstLine = bytes.left(firstLineEnd < 0 ? bytes.size() : firstLineEnd);
    // A log line has no ';'; the CSV's caption row has one between every two captions.
    if (firstLine.contains(';')) return parseCsv(bytes, error);
    return parseLog(bytes, error);
}

std::vector<ExportedRow> exportedRows(const std::vector<ZRow>& rows, ExportFileKind kind) {
    const QByteArray bytes = kind == ExportFileKind::Log
                                 ? exportRows(rows)
                                 : csvRows(rows, kind == ExportFileKind::CsvWithSecondSignature);
    const auto file = parseExportFile(bytes, nullptr);
    return file ? file->rows : std::vector<ExportedRow>{};
}

}  // namespace korvalen
