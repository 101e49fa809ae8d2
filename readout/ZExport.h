#pragma once

#include <QByteArray>
#include <vector>

#include "readout/ZRow.h"

namespace korvalen {

// The export file: one fixed-width line per row of the Z table, in table order, each ended by
// CR LF; an empty table gives no bytes. A line is
//   "%10.10s %4.4d %8.8d %40.40s %40.40s %3.3d %3.3d %3.3d %3.3d"
// of ZDATE as "YYMMDDHHNN", Z, GPN, DS, DS2 (their bytes as stored) and ERR1 to ERR4 (the
// disconnections, faults, header changes and interventions). Numbers are never cut, so a wider
// number shifts the rest of its line to the right.
QByteArray exportLine(const ZRow& row);
// One field of a line, as the line holds it: `column` is one of the Z table's first ZFieldCount.
QByteArray exportField(const ZRow& row, int column);
QByteArray exportRows(const std::vector<ZRow>& rows);
// The export of a table that keeps rows (the window's Z table): its rows in table order.
template <class RowTable>
QByteArray exportZTable(const RowTable& table) {
    return exportRows(table.rows());
}

}  // namespace korvalen
