#pragma once

#include <vector>

#include "common/Expected.h"
#include "device/Records.h"
#include "readout/ZRow.h"

namespace korvalen {

// The rows of a read: one per Z record, in ascending order of Z (records of one Z in the order
// they came), keyed 1, 2, ... in the order of the records. The header-change and fault counts go
// on the first row of their Z number (a later record for the same Z wins, a record whose Z has no
// row is skipped); then each count is carried forward over the rows without one. A signature is
// kept to its first ZSignatureLength bytes.
//
// A value that does not fit its column (Z and the counts take 16 bits) ends the making: the
// refusal says which, with the rows made up to it (the grid keeps those, as it always has).
struct ZRowsRefusal {
    QString reason;
    std::vector<ZRow> rowsSoFar;
};
Expected<std::vector<ZRow>, ZRowsRefusal> zRowsOf(const std::vector<ZRecord>& zRecords,
                                    const std::vector<HeaderChangeRecord>& headerChanges,
                                    const std::vector<FaultRecord>& faultRecords);

// The carry-forward pass alone, over rows in their order: a zero count takes the last positive
// count of an earlier row of its column.
void carryCountsForward(std::vector<ZRow>& rows);

}  // namespace korvalen
