/*
 * Joins three lists of printer records into the rows of the Z table. zRowsOf first makes and
 * checks a row per Z record, sorts the rows, then writes the header-change and fault counts onto
 * them, and carries the counts forward last. That order matters: the lookup by Z relies on the
 * sort, and the carrying needs all the counts in place.
 */
#include "readout/ZRows.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvalen {

namespace {

// Gives the first refusal among Z, GPN and the counts, in that order. Of the counts, rowOf has
// filled in the disconnections alone; the others are still 0 and are checked when zRowsOf sets
// them.
std::optional<QString> refusalOf(const ZRow& row) {
    for (const auto& [column, number] :
         {std::pair<int, long long>{ZColumn::Z, row.number}, {ZColumn::Gpn, row.generalNumber}})
        if (const auto refusal = zNumberRefusal(column, number)) return refusal;
    for (const ZCountColumn& c : ZCountColumns)
        if (const auto refusal = zNumberRefusal(c.column, row.counts.*c.count)) return refusal;
    return std::nullopt;
}

ZRow rowOf(const ZRecord& record, qint64 id) {
    ZRow row;
    row.id = id;
    // A date that is not a number is kept as no date, as an empty cell reads.
    row.madeAt = std::isnan(record.zDate) ? 0.0 : record.zDate;
    row.number = record.zNo;
    row.generalNumber = record.gpn;
    row.signature = record.ds.left(ZSignatureLength);
    row.secondSignature = record.ds2.left(ZSignatureLength);
    row.counts.disconnections = record.disconnections;
    return row;
}

// The first row, in row order, of Z `z`.
ZRow* firstRowOf(std::vector<ZRow>& rows, std::int32_t z) {
    // Among rows of one Z this is the one whose record came first, thanks to the stable sort. The
    // pointer holds as long as the vector is not resized or reordered.
    const auto found =
        std::find_if(rows.begin(), rows.end(), [z](const ZRow& row) { return row.number == z; });
    return found == rows.end() ? nullptr : &*found;
}

}  // namespace

Expected<std::vector<ZRow>, ZRowsRefusal> zRowsOf(const std::vector<ZRecord>& zRecords,
                                    const std::vector<HeaderChangeRecord>& headerChanges,
                                    const std::vector<FaultRecord>& faultRecords) {
    std::vector<ZRow> rows;
    rows.reserve(zRecords.size());
    // Moves the rows out, so the caller must return at once. They are handed over as they stand:
    // in record order if a Z record is refused, sorted but without carried counts if a later
    // record is.
    const auto refused = [&rows](const QString& reason) {
        return unexpected(ZRowsRefusal{reason, std::move(rows)});
    };
    for (const ZRecord& record : zRecords) {
        // The key is given before the sort, so it follows the order of the records: Z 5 then Z 3
        // get keys 1 and 2, and the table shows key 2 first.
        const ZRow row = rowOf(record, qint64(rows.size()) + 1);
        if (const auto refusal = refusalOf(row)) return refused(*refusal);
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ZRow& a, const ZRow& b) { return a.number < b.number; });
    for (const HeaderChangeRecord& record : headerChanges) {
        ZRow* row = firstRowOf(rows, record.zNo);
        if (!row) continue;
        if (const auto refusal = zNumberRefusal(ZColumn::HeaderChanges, record.headerChanges))
            return refused(*refusal);
        row->counts.headerChanges = record.headerChanges;
    }
    // Each count is checked just before it is stored, so a refusal over the interventions leaves
    // this record's faults in the rows handed back.
    for (const FaultRecord& record : faultRecords) {
        ZRow* row = firstRowOf(rows, record.zNo);
        if (!row) continue;
        if (const auto refusal = zNumberRefusal(ZColumn::Faults, record.faults))
            return refused(*refusal);
        row->counts.faults = record.faults;
        if (const auto refusal = zNumberRefusal(ZColumn::Interventions, record.interventions))
            return refused(*refusal);
        row->counts.interventions = record.interventions;
    }
    carryCountsForward(rows);
    return rows;
}

void carryCountsForward(std::vector<ZRow>& rows) {
    ZCounts carried;
    for (ZRow& row : rows) {
        for (const ZCountColumn& c : ZCountColumns) {
            std::int32_t& value = row.counts.*c.count;
            // A column of 0, 2, 0, 5, 0 becomes 0, 2, 2, 5, 5. A count that is not zero stays as
            // it is, even when lower than the one carried, and becomes the one carried on.
            if (value == 0 && carried.*c.count > 0) value = carried.*c.count;
            carried.*c.count = value;
        }
    }
}

}  // namespace korvalen
