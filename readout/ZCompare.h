#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "readout/ExportFile.h"

namespace korvalen {

// One way an earlier file's Z report differs from the read now: a field with another value, or
// the whole report missing.
struct ZDifference {
    std::int32_t z = 0;
    bool missing = false;
    QString field;  // "ZDATE", "GPN", "DS", ...
    QString earlier;
    QString now;
    bool operator==(const ZDifference&) const = default;
};

struct ZComparison {
    std::vector<ZDifference> differences;
    int newReports = 0;  // Z reports read now that the earlier file did not have
};

// Compares by Z number, field by field (a Z number that repeats is matched occurrence by
// occurrence). A fiscal memory is written once: an earlier report that differs or is gone means
// the earlier file was edited or came from another printer. New reports are expected.
ZComparison compareRows(const std::vector<ExportedRow>& earlier,
                        const std::vector<ExportedRow>& now);

// "compare: Z <n>: <field> <earlier> → <now>" or "compare: Z <n>: missing".
QString differenceLine(const ZDifference& difference);
// "compare: <k> differences, <m> new Z reports".
QString comparisonSummary(const ZComparison& comparison);

}  // namespace korvalen
