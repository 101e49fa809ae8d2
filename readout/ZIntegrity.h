#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "readout/FindingKind.h"
#include "readout/ZRow.h"

namespace korvalen {

// One thing an auditor must look at in the Z table: the row (in table order), its Z number and
// what is wrong, in Greek, and its kind (a gap, a repeated Z, an undated Z, a date backwards).
struct IntegrityFinding {
    int row = 0;
    std::int32_t z = 0;
    QString text;
    FindingKind kind = FindingKind::Gap;

    bool operator==(const IntegrityFinding&) const = default;
};

// The findings over rows in table order (ascending Z), in row order, a row's own in the order
// date then Z number: a date that was not learnt; a date earlier than the latest date of the rows
// above; a Z number that does not follow the previous row's (a gap or a repeat). It reads the
// rows only.
std::vector<IntegrityFinding> integrityFindings(const std::vector<ZRow>& rows);

// The texts of the findings.
QString undatedText();
QString dateBeforeEarlierReportText();
QString missingReportsText(std::int32_t first, std::int32_t last);
QString repeatedReportText(std::int32_t z);

}  // namespace korvalen
