#include "readout/ZTableFill.h"

#include <array>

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
        row.err = {record.disconnectionCount, 0, 0, 0};
        table.insert(row);
    }
    for (const HeaderChangeRecord& record : headerChanges) {
        if (const auto id = table.findZ(record.zNo))
            table.setField(*id, ZColumn::Err3, record.headerChangeCount);
    }
    for (const FaultRecord& record : faultRecords) {
        if (const auto id = table.findZ(record.zNo)) {
            table.setField(*id, ZColumn::Err2, record.faultCount);
            table.setField(*id, ZColumn::Err4, record.interventionCount);
        }
    }
    carryCountsForward(table);
}

void carryCountsForward(ZTable& table) {
    ZTable::Batch batch(table);
    std::array<std::int32_t, 4> carried{};
    for (const ZRow& row : table.rows()) {
        for (std::size_t k = 0; k < carried.size(); ++k) {
            std::int32_t value = row.err[k];
            if (value == 0 && carried[k] > 0) {
                value = carried[k];
                table.setField(row.id, ZColumn::Err1 + int(k), value);
            }
            carried[k] = value;
        }
    }
}

}  // namespace korvalen
