#include "readout/ZCompare.h"

#include <map>
#include <utility>

namespace korvalen {

namespace {

using Key = std::pair<std::int32_t, int>;  // Z and its occurrence

std::map<Key, const ExportedRow*> byZ(const std::vector<ExportedRow>& rows) {
    std::map<Key, const ExportedRow*> keyed;
    std::map<std::int32_t, int> seen;
    for (const ExportedRow& row : rows) keyed[{row.z, seen[row.z]++}] = &row;
    return keyed;
}

}  // namespace

ZComparison compareRows(const std::vector<ExportedRow>& earlier,
                        const std::vector<ExportedRow>& now) {
    ZComparison comparison;
    const auto nowByZ = byZ(now);
    const auto earlierByZ = byZ(earlier);
    for (const auto& [key, before] : earlierByZ) {
        const auto found = nowByZ.find(key);
        if (found == nowByZ.end()) {
            comparison.differences.push_back({key.first, true, {}, {}, {}});
            continue;
        }
        const ExportedRow& after = *found->second;
        for (const auto& [name, value] : before->fields) {
            QString current;
            for (const auto& [otherName, otherValue] : after.fields)
                if (otherName == name) current = otherValue;
            if (current != value)
                comparison.differences.push_back({key.first, false, name, value, current});
        }
    }
    for (const auto& entry : nowByZ)
        if (!earlierByZ.count(entry.first)) ++comparison.newReports;
    return comparison;
}

QString differenceLine(const ZDifference& difference) {
    if (difference.missing) return QStringLiteral("compare: Z %1: missing").arg(difference.z);
    return QStringLiteral("compare: Z %1: %2 %3 → %4")
        .arg(difference.z)
        .arg(difference.field, difference.earlier, difference.now);
}

QString comparisonSummary(const ZComparison& comparison) {
    return QStringLiteral("compare: %1 differences, %2 new Z reports")
        .arg(comparison.differences.size())
        .arg(comparison.newReports);
}

}  // namespace korvalen
