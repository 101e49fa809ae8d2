#pragma once

#include <vector>

#include "device/Records.h"

namespace korvalen {

class ZTable;

// One row per Z record; the header-change and fault counts on the rows of their Z numbers (a
// later record for the same Z wins, a record whose Z has no row is skipped); then each count
// carried forward over the rows without one. Adds to what the table holds, in one transaction.
void fillZTable(ZTable& table, const std::vector<ZRecord>& zRecords,
                const std::vector<HeaderChangeRecord>& headerChanges,
                const std::vector<FaultRecord>& faultRecords);

// The carry-forward pass alone, over the rows in table order: a zero count takes the last
// positive count of an earlier row of its column.
void carryCountsForward(ZTable& table);

}  // namespace korvalen
