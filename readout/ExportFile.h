#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "readout/ZTable.h"

namespace korvalen {

// The two export formats as files to read back.
enum class ExportFileKind {
    Log,  // fixed-width lines
    Csv,  // the spreadsheet file without the second signature (FP-500)
    CsvWithSecondSignature,
};

// One Z report as an export file shows it: its Z and its other fields as the file writes them,
// by the column's name ("ZDATE", "GPN", "DS", ...).
struct ExportedRow {
    std::int32_t z = 0;
    std::vector<std::pair<QString, QString>> fields;
    bool operator==(const ExportedRow&) const = default;
};

struct ExportFile {
    ExportFileKind kind = ExportFileKind::Log;
    std::vector<ExportedRow> rows;
};

// Reads an export file of either format (a CSV with its byte order mark or without; a log file
// whose lines are whole). On failure a sentence naming the line and what is wrong with it.
std::optional<ExportFile> parseExportFile(const QByteArray& bytes, QString* error);

// The rows as an export of `kind` would show them, for comparing with a file of that kind.
std::vector<ExportedRow> exportedRows(const std::vector<ZRow>& rows, ExportFileKind kind);

}  // namespace korvalen
