/*
 * Matches an earlier file's rows to the rows read now through a key of Z and occurrence, and turns
 * each mismatch into a ZDifference. compareWithEarlier indexes the current rows, walks the earlier
 * rows against that index, and last looks for current keys the walk did not meet.
 * earlierPrinterRefusal is a separate check on an image's printer, which compareWithEarlier does
 * not call itself. differenceLine and comparisonSummary put the result into words.
 */
#include "readout/ZCompare.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace korvalen {

namespace {

using Key = std::pair<std::int32_t, int>;  // Z and its occurrence

// The rows that break the file's ascending order of Z: all but a longest run in ascending order
// (equal Z may follow each other), so that one row moved or renumbered is the one named.
std::vector<bool> outOfOrder(const std::vector<EarlierRow>& rows) {
    // The Z values of these rows stay in ascending order, which is what lets upper_bound search
    // them.
    std::vector<int> tails;  // tails[k]: the row ending the best run of length k + 1
    std::vector<int> before(rows.size(), -1);
    for (int i = 0; i < int(rows.size()); ++i) {
        // Finds the first tail with a higher Z, so an equal Z extends a run instead of replacing
        // its end. For Z 1, 5, 2, 3 the 2 replaces the 5 as the end of length 2, and the 3 then
        // extends 1, 2.
        const auto place =
            std::upper_bound(tails.begin(), tails.end(), rows[std::size_t(i)].z,
                             [&](std::int32_t z, int row) { return z < rows[std::size_t(row)].z; });
        if (place != tails.begin()) before[std::size_t(i)] = *(place - 1);
        if (place == tails.end())
            tails.push_back(i);
        else
            *place = i;
    }
    // Rows start as misplaced, and the walk back from the longest run's end clears its members. In
    // 1, 5, 2, 3 that leaves the 5 alone marked.
    std::vector<bool> out(rows.size(), true);
    for (int row = tails.empty() ? -1 : tails.back(); row >= 0; row = before[std::size_t(row)])
        out[std::size_t(row)] = false;
    return out;
}

}  // namespace

ZComparison compareWithEarlier(const ExportFile& earlier, const std::vector<ZRow>& now) {
    ZComparison comparison;
    auto& differences = comparison.differences;
    std::map<Key, int> nowByKey;
    std::map<std::int32_t, int> nowCounts;
    for (int index = 0; index < int(now.size()); ++index) {
        const std::int32_t z = now[std::size_t(index)].number;
        // Occurrences count from 0: Z 7, 8, 8 gives the keys (7, 0), (8, 0) and (8, 1).
        nowByKey[{z, nowCounts[z]++}] = index;
    }
    const auto firstNowRowOf = [&](std::int32_t z) {
        const auto found = nowByKey.find({z, 0});
        return found == nowByKey.end() ? -1 : found->second;
    };

    std::set<Key> earlierKeys;
    std::map<std::int32_t, int> earlierCounts;
    std::optional<std::int32_t> highest;
    const std::vector<bool> misplaced = outOfOrder(earlier.rows);
    for (std::size_t r = 0; r < earlier.rows.size(); ++r) {
        const EarlierRow& before = earlier.rows[r];
        // A misplaced row is still matched and compared below, so it can give further differences.
        if (misplaced[r])
            differences.push_back(
                {ZDifferenceKind::OutOfOrder, before.z, -1, {}, {}, firstNowRowOf(before.z)});
        // Taken over misplaced rows too, as the file's last row need not hold its highest Z. It
        // stays empty for a file without rows, and then every report read now counts as new.
        highest = std::max(highest.value_or(before.z), before.z);
        const Key key{before.z, earlierCounts[before.z]++};
        earlierKeys.insert(key);
        const auto found = nowByKey.find(key);
        if (found == nowByKey.end()) {
            // A second row of a Z read once now was added to the file; a Z not read now at all
            // is gone from the printer's memory.
            const ZDifferenceKind kind =
                key.second > 0 ? ZDifferenceKind::ListedTwice : ZDifferenceKind::Missing;
            differences.push_back({kind, before.z, -1, {}, {}, firstNowRowOf(before.z)});
            continue;
        }
        const ZRow& after = now[std::size_t(found->second)];
        for (const EarlierField& field : before.fields) {
            const QByteArray current = fieldAsWritten(after, field.column, earlier.kind);
            if (current == field.bytes) continue;
            differences.push_back({ZDifferenceKind::Field, before.z, field.column,
                                   fieldShown(field.bytes, field.column, earlier.kind),
                                   fieldShown(current, field.column, earlier.kind), found->second});
        }
    }
    // What the file lacks up to its last Z was taken out of it: the memory had it then already.
    for (const auto& [key, index] : nowByKey) {
        // If the earlier file ends at Z 12 but lacks 10, and 1 to 14 are read now, 10 is a
        // difference while 13 and 14 are new. A second row of 12 read now would be a difference
        // too.
        if (earlierKeys.count(key)) continue;
        if (highest && key.first <= *highest)
            differences.push_back(
                {ZDifferenceKind::MissingFromEarlier, key.first, -1, {}, {}, index});
        else
            ++comparison.newReports;
    }
    // The sort must be stable: differences of one Z keep the order they were found in, a row's
    // OutOfOrder ahead of its fields.
    std::stable_sort(differences.begin(), differences.end(),
                     [](const ZDifference& a, const ZDifference& b) { return a.z < b.z; });
    return comparison;
}

QString serialNumberShown(const QByteArray& serialNumber) {
    return withControlsEscaped(QString::fromLatin1(serialNumber.trimmed()));
}

std::optional<QString> earlierPrinterRefusal(const EarlierFile& earlier, PrinterType type,
                                             const QByteArray& serialNumber) {
    if (!earlier.printer) return std::nullopt;
    const EarlierPrinter& printer = *earlier.printer;
    // An empty result equals no type, so it is refused as another model, and the message shows the
    // raw key instead of a model name.
    const auto earlierType = printerTypeFromKey(printer.printerType);
    // The earlier image's printer comes first, then the one read now.
    if (earlierType != type)
        return QStringLiteral("the earlier image is of another printer model: %1, not %2")
            .arg(earlierType ? printerTypeName(*earlierType)
                             : withControlsEscaped(QString::fromLatin1(printer.printerType)),
                 printerTypeName(type));
    // Both sides are trimmed, so serial numbers that differ in padding alone count as the same
    // printer.
    if (printer.serialNumber.trimmed() != serialNumber.trimmed())
        return QStringLiteral("the earlier image is of another printer: %1, not %2")
            .arg(serialNumberShown(printer.serialNumber), serialNumberShown(serialNumber));
    return std::nullopt;
}

QString differenceLine(const ZDifference& difference) {
    const QString prefix = QStringLiteral("compare: Z %1: ").arg(difference.z);
    switch (difference.kind) {
        case ZDifferenceKind::Missing:
            return prefix + QStringLiteral("missing");
        case ZDifferenceKind::MissingFromEarlier:
            return prefix + QStringLiteral("missing from EARLIER");
        case ZDifferenceKind::ListedTwice:
            return prefix + QStringLiteral("listed twice in EARLIER");
        case ZDifferenceKind::OutOfOrder:
            return prefix + QStringLiteral("out of order in EARLIER");
        case ZDifferenceKind::Field:
            // Field is handled after the switch because it alone has a column; the other kinds
            // carry -1, for which zColumnInfoOf would throw.
            break;
    }
    // One arg call with all three values fills the places in a single pass, so a "%1" inside a
    // value is not taken for a place.
    return prefix + QStringLiteral("%1 %2 → %3")
                        .arg(QLatin1String(zColumnInfoOf(difference.column).name),
                             difference.earlier, difference.now);
}

QString comparisonSummary(const ZComparison& comparison) {
    return QStringLiteral("compare: %1 differences, %2 new Z reports")
        .arg(comparison.differences.size())
        .arg(comparison.newReports);
}

}  // namespace korvalen
