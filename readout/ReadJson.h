#pragma once

#include <QByteArray>
#include <vector>

#include "common/Expected.h"
#include "readout/AuditReport.h"
#include "readout/ZRow.h"

namespace korvalen {

// The read as JSON for other programs (docs/read-json.schema.json): the printer, the read, the
// headers through time, the rows with every field as the printer gave it (and the printer's
// values beside those changed by hand), the findings and the comparison. UTF-8, indented, keys
// in alphabetical order, so that the same report always gives the same bytes.
inline constexpr const char* ReadJsonFormat = "korvalen-read";
inline constexpr int ReadJsonVersion = 1;
QByteArray readJson(const AuditReport& report);

// What a program reads back from such a file: the printer and the rows, keyed 1, 2, ... in the
// file's order.
struct ReadJsonContents {
    QByteArray printerModel;  // "fp500" or "fp700"
    QByteArray serialNumber;  // the escaped text turned back into the printer's bytes
    std::vector<ZRow> rows;
};

// True when `bytes` are a JSON object of this format (an image is one of another).
bool isReadJson(const QByteArray& bytes);
// Reads the file back; on failure a sentence naming what is wrong.
Expected<ReadJsonContents> parseReadJson(const QByteArray& bytes);

}  // namespace korvalen
