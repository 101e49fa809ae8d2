#pragma once

#include <QByteArray>
#include <vector>

#include "readout/ZRow.h"

namespace korvalen {

// The spreadsheet export, as Greek spreadsheet programs open it without an import wizard: UTF-8
// with a byte order mark, ';' between fields, CR LF after every row. A first row of the grid's
// column captions (DS2's only with `withSecondSignature`, the FP-700's), then one row per Z in
// table order: the date as dd/MM/yyyy HH:mm (empty when it was not learnt), Z, GPN and the four
// counts as plain integers, the signatures decoded from code page 1253 without trailing blanks.
// A field holding ';', '"', CR or LF is quoted, its quotes doubled.
QByteArray csvRows(const std::vector<ZRow>& rows, bool withSecondSignature);
template <class RowTable>
QByteArray csvZTable(const RowTable& table, bool withSecondSignature) {
    return csvRows(table.rows(), withSecondSignature);
}
// One field of a row as the CSV holds it, before any quoting.
QString csvField(const ZRow& row, int column);

}  // namespace korvalen
