#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/DateTime.h"

namespace korvalen {

// Columns of the Z table in table order. ID is the table's own row key and never shown.
// Qt's models number columns with int, so the names convert to int.
namespace ZColumn {
enum : int {
    ZDate = 0,
    Z,
    Gpn,
    Ds,
    Ds2,
    Disconnections,  // field ERR1
    Faults,          // field ERR2
    HeaderChanges,   // field ERR3
    Interventions,   // field ERR4
    Id,
};
}  // namespace ZColumn
inline constexpr int ZFieldCount = 9;  // the columns before ID

// A signature cell keeps at most this many bytes, as a text field of that size keeps them.
inline constexpr qsizetype ZSignatureLength = 40;

// The four cumulative counts a Z row shows, as the printer had them at that Z report.
struct ZCounts {
    std::int32_t disconnections = 0;
    std::int32_t faults = 0;
    std::int32_t headerChanges = 0;
    std::int32_t interventions = 0;

    // In the order of their columns, which is the export's order too.
    std::array<std::int32_t, 4> inColumnOrder() const {
        return {disconnections, faults, headerChanges, interventions};
    }

    bool operator==(const ZCounts&) const = default;
};

// Each count with the column that shows it, in column order.
struct ZCountColumn {
    int column;
    std::int32_t ZCounts::*count;
};
inline constexpr std::array<ZCountColumn, 4> ZCountColumns = {{
    {ZColumn::Disconnections, &ZCounts::disconnections},
    {ZColumn::Faults, &ZCounts::faults},
    {ZColumn::HeaderChanges, &ZCounts::headerChanges},
    {ZColumn::Interventions, &ZCounts::interventions},
}};

inline bool isCountColumn(int column) {
    return column >= ZColumn::Disconnections && column <= ZColumn::Interventions;
}

// The count that `column` shows, 0 for a column that shows none.
inline std::int32_t countShownIn(const ZCounts& counts, int column) {
    for (const ZCountColumn& c : ZCountColumns)
        if (c.column == column) return counts.*c.count;
    return 0;
}

// Field name, display label and display width (in characters; 0 leaves the type's default).
struct ZColumnInfo {
    const char* name;
    QString label;
    int displayWidth;
};
const ZColumnInfo& zColumnInfoOf(int column);

// One row as the read and the export see it. An empty cell reads as 0 or as empty bytes.
struct ZRow {
    qint64 id = 0;            // the table's row key
    DateTime madeAt = 0;      // when the Z report was made; 0 when the printer's stamp gave no date
    std::int32_t number = 0;  // the Z report's number
    // «Γεν. ΔΦΣΣ.», the record's 8-digit number: what it counts is not known (the emulator keeps
    // a running total of signed documents in it), so it is shown and exported as it comes.
    std::int32_t generalNumber = 0;
    QByteArray signature;        // the daily signature, as the printer's bytes
    QByteArray secondSignature;  // the FP-700's second signature; empty for the FP-500/FP-600
    ZCounts counts;

    bool operator==(const ZRow&) const = default;
};

// What was changed by hand since the printer's values were kept (keepPrinterValues): the cells
// whose value is not the printer's, the rows the printer never gave and the printer's rows that
// were deleted. A cell changed back to the printer's value is no change.
struct ZRowEdit {
    qint64 id = 0;                   // the row's key
    std::optional<ZRow> printerRow;  // the printer's values; none for a row added by hand
    std::vector<int> columns;        // the cells changed, in column order (none for an added row)

    bool added() const { return !printerRow.has_value(); }
    bool changed(int column) const {
        return added() || std::find(columns.begin(), columns.end(), column) != columns.end();
    }
    bool operator==(const ZRowEdit&) const = default;
};

struct ZHandEdits {
    std::vector<ZRowEdit> rows;     // in table order
    std::vector<ZRow> removedRows;  // the printer's values of rows deleted by hand, by Z

    // Every changed cell, added row and deleted row counts once.
    int count() const {
        int counted = int(removedRows.size());
        for (const ZRowEdit& row : rows) counted += row.added() ? 1 : int(row.columns.size());
        return counted;
    }
    const ZRowEdit* find(qint64 id) const {
        for (const ZRowEdit& row : rows)
            if (row.id == id) return &row;
        return nullptr;
    }
    bool operator==(const ZHandEdits&) const = default;
};

// A cell as the grid and the reports write it: the date to the minute (empty when there is
// none), numbers in decimal, a signature decoded from code page 1253 without its padding.
QString zCellText(const ZRow& row, int column);

// Why `number` cannot be kept in `column` (one of the numeric columns), or nothing when it can:
// the counts and Z take 16 bits, GPN 32.
std::optional<QString> zNumberRefusal(int column, long long number);

}  // namespace korvalen
