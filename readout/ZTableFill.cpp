/*
 * Turns device records into table rows and then fills the gaps in their counts. The rows must go
 * in first, because findZ looks them up for the other records, and the carry pass runs last,
 * because it reads the counts those records set.
 */
#include "readout/ZTableFill.h"

#include "readout/ZTable.h"

namespace korvalen {

void fillZTable(ZTable& table, const std::vector<ZRecord>& zRecords,
                const std::vector<HeaderChangeRecord>& headerChanges,
                const std::vector<FaultRecord>& faultRecords) {
    ZTable::Batch batch(table);
    for (const ZRecord& record : zRecords) {
        ZRow row;
        row.z = record.zNo;
        row.zdate = record.zDate;
        row.ds = record.ds;
        row.ds2 = record.ds2;
        row.gpn = record.gpn;
        row.counts.disconnections = record.disconnections;
        table.insert(row);
    }
    for (const HeaderChangeRecord& record : headerChanges) {
        if (const auto id = table.findZ(record.zNo))
            table.setField(*id, ZColumn::HeaderChanges, record.headerChanges);
    }
    for (const FaultRecord& record : faultRecords) {
        if (const auto id = table.findZ(record.zNo)) {
            table.setField(*id, ZColumn::Faults, record.faults);
            table.setField(*id, ZColumn::Interventions, record.interventions);
        }
    }
    carryCountsForward(table);
}

void carryCountsForward(ZTable& table) {
    // Nested inside fillZTable's batch when called from there, so everything commits together.
    ZTable::Batch batch(table);
    ZCounts carried;
    // rows() returns a snapshot, so writing during the loop does not disturb it. A column reading
    // 0, 3, 0, 5, 0 becomes 0, 3, 3, 5, 5.
    for (const ZRow& row : table.rows()) {
        for (const ZCountColumn& c : ZCountColumns) {
            std::int32_t value = row.counts.*c.count;
            if (value == 0 && carried.*c.count > 0) {
                value = carried.*c.count;
                table.setField(row.id, c.column, value);
            }
            carried.*c.count = value;
        }
    }
}

}  // namespace korvalen
