#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "common/Expected.h"
#include "readout/ZRow.h"

namespace korvalen {

// The files a read can be compared with: the two export formats and the fiscal memory image.
enum class ExportFileKind {
    Log,  // fixed-width lines
    Csv,  // the spreadsheet file without the second signature (FP-500)
    CsvWithSecondSignature,
    Image,  // the rows as the image's replayed read decoded them
};

// One field of an earlier row: its Z table column and its bytes exactly as the file holds them
// (a log line's 40 bytes of a signature with their blanks, a CSV field unquoted in UTF-8, an
// image's row values as fieldAsWritten gives them).
struct EarlierField {
    int column = 0;
    QByteArray bytes;
    bool operator==(const EarlierField&) const = default;
};

// One Z report as an earlier file holds it: its Z, and every other column the file has.
struct EarlierRow {
    std::int32_t z = 0;
    std::vector<EarlierField> fields;
    bool operator==(const EarlierRow&) const = default;
};

struct ExportFile {
    ExportFileKind kind = ExportFileKind::Log;
    std::vector<EarlierRow> rows;  // in the file's order
};

// Reads an export file as the program writes it. A file that starts with the byte order mark is
// the CSV; any other is a log file, cut by column (a signature is 40 bytes whatever they are),
// unless it is no log file and its first line has the CSV's ';' (a CSV saved again without the
// mark). On failure a sentence naming the line and what is wrong with it.
Expected<ExportFile> parseExportFile(const QByteArray& bytes);

// `column` of `row` as a file of `kind` holds it: exportField, csvField in UTF-8, or for an
// image the value itself (the date's full double, the numbers in decimal, the signature's bytes).
QByteArray fieldAsWritten(const ZRow& row, int column, ExportFileKind kind);
// The field's bytes as a person reads them: a log's bytes and an image's signature decoded from
// code page 1253, an image's date as "DD/MM/YYYY HH:NN:SS"; control characters as \xNN, so that
// a line feed in a signature cannot start a line of its own.
QString fieldShown(const QByteArray& bytes, int column, ExportFileKind kind);
// The text with its control characters (C0, DEL, C1) as \xNN.
QString withControlsEscaped(const QString& text);

// The rows as a file of `kind` holds them, column by column, with no text in between.
std::vector<EarlierRow> earlierRowsOf(const std::vector<ZRow>& rows, ExportFileKind kind);

// The printer an earlier image was recorded from.
struct EarlierPrinter {
    QByteArray printerType;  // the image's key: "fp500" or "fp700"
    QByteArray serialNumber;
};

// The file a read is compared with: what it holds and what names it for the record.
struct EarlierFile {
    QString fileName;
    qint64 size = 0;
    QDateTime modified;
    QString sha256;  // of the file's bytes, 64 lower-case hex digits
    ExportFile contents;
    std::optional<EarlierPrinter> printer;  // an image's; an export does not say
};

}  // namespace korvalen
