/*
 * Checks the rows in one pass, comparing each row's date with the latest date seen and its Z
 * number with the row directly above. The text functions supply the Greek wording.
 */
#include "readout/ZIntegrity.h"

#include <algorithm>

namespace korvalen {

QString undatedText() {
    return QStringLiteral("Χωρίς ημερομηνία");
}

QString dateBeforeEarlierReportText() {
    return QStringLiteral("Ημερομηνία πριν από προηγούμενη αναφορά Ζ");
}

QString missingReportsText(std::int32_t first, std::int32_t last) {
    if (first == last) return QStringLiteral("Λείπει η αναφορά Ζ %1").arg(first);
    return QStringLiteral("Λείπουν οι αναφορές Ζ %1–%2").arg(first).arg(last);
}

QString repeatedReportText(std::int32_t z) {
    return QStringLiteral("Η αναφορά Ζ %1 υπάρχει ξανά").arg(z);
}

std::vector<IntegrityFinding> integrityFindings(const std::vector<ZRow>& rows) {
    std::vector<IntegrityFinding> findings;
    DateTime latest = 0;  // the latest learnt date of the rows above
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ZRow& row = rows[i];
        const auto add = [&](const QString& text, FindingKind kind) {
            findings.push_back({int(i), row.number, text, kind});
        };
        if (row.madeAt == 0)
            add(undatedText(), FindingKind::UndatedZ);
        else if (row.madeAt < latest)
            add(dateBeforeEarlierReportText(), FindingKind::DateBackwards);
        // The maximum is kept, so one early date does not lower the bar: after days 10 and 3, a
        // row of day 8 is flagged too. An undated row, being 0, changes nothing.
        latest = std::max(latest, row.madeAt);

        // The first row has no predecessor, so a table that starts at Z 50 reports no gap.
        if (i == 0) continue;
        // 64 bits: an edited cell may hold any 32-bit number.
        const qint64 previous = rows[i - 1].number;
        // A 7 after a 4 reports 5–6 as missing, on the row of the 7. A number below the previous
        // one matches neither branch, hence the need for rows in ascending Z.
        if (row.number == previous)
            add(repeatedReportText(row.number), FindingKind::RepeatedZ);
        else if (row.number > previous + 1)
            add(missingReportsText(std::int32_t(previous + 1), row.number - 1), FindingKind::Gap);
    }
    return findings;
}

}  // namespace korvalen
