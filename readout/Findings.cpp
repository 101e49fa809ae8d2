/*
 * Gathers what an auditor must look at in a read into one flat list. Four collectors append to the
 * same vector in turn, from the rows, the header history, the comparisons and the hand edits, and
 * findingsOf then sorts it by Z and kind. The sort is stable, so the order of the collectors and
 * the order inside each one still show among findings of equal Z and kind. A finding points to its
 * row by index, so the list holds only as long as the rows it was made from keep their order.
 */
#include "readout/Findings.h"

#include <algorithm>

#include "readout/ZIntegrity.h"

namespace korvalen {

namespace {

// Seconds are dropped from the text, while the caller compares the full values: a date some
// seconds after the read can show the same minute twice in its sentence.
QString minuteOf(DateTime value) {
    return formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN"), value);
}

// Where the earlier value was, as the sentence says it.
QString sourcePlace(ComparisonSource source) {
    switch (source) {
        case ComparisonSource::LatestArchivedRead:
            return QStringLiteral("στην τελευταία αρχειοθετημένη ανάγνωση");
        case ComparisonSource::FirstRecorded:
            return QStringLiteral("στην πρώτη καταγραφή του αρχείου αναγνώσεων");
        case ComparisonSource::EarlierFile:
            break;
    }
    return QStringLiteral("στο προηγούμενο αρχείο");
}

// The kinds about a whole Z report name only the place; Field leaves the switch and builds the
// sentence with the column's label and both values.
QString differenceText(const ZDifference& difference, ComparisonSource source) {
    const QString place = sourcePlace(source);
    switch (difference.kind) {
        case ZDifferenceKind::Missing:
            return QStringLiteral("Λείπει από την ανάγνωση, υπάρχει %1").arg(place);
        case ZDifferenceKind::MissingFromEarlier:
            return QStringLiteral("Δεν υπάρχει %1").arg(place);
        case ZDifferenceKind::ListedTwice:
            return QStringLiteral("Δύο φορές %1").arg(place);
        case ZDifferenceKind::OutOfOrder:
            return QStringLiteral("Εκτός σειράς %1").arg(place);
        case ZDifferenceKind::Field:
            break;
    }
    // One arg call with all four texts fills the markers in a single pass, so a cell value that
    // itself contains "%1" is not taken for a marker, as it could be with chained calls.
    return QStringLiteral("%1: %2 %3, τώρα %4")
        .arg(zColumnInfoOf(difference.column).label.trimmed(), place, difference.earlier,
             difference.now);
}

// An empty value would leave a hole in the sentence, such as an arrow pointing at nothing.
QString shownValue(const QString& value) {
    return value.isEmpty() ? QStringLiteral("(κενό)") : value;
}

// The count columns whose rise is a finding, with their kinds and sentences.
struct CountFinding {
    // A pointer to member lets one loop compare the three counts without a branch for each.
    std::int32_t ZCounts::*count;
    FindingKind kind;
    int column;
};
constexpr CountFinding CountFindings[] = {
    {&ZCounts::interventions, FindingKind::NewIntervention, ZColumn::Interventions},
    {&ZCounts::faults, FindingKind::NewFault, ZColumn::Faults},
    {&ZCounts::disconnections, FindingKind::NewDisconnection, ZColumn::Disconnections},
};

// Any kind without a case of its own gets the disconnection sentence, so a new entry in
// CountFindings also needs a case here.
QString countRiseText(FindingKind kind, std::int32_t before, std::int32_t after) {
    switch (kind) {
        case FindingKind::NewIntervention:
            return QStringLiteral("Νέα επέμβαση: επεμβάσεις %1 → %2").arg(before).arg(after);
        case FindingKind::NewFault:
            return QStringLiteral("Νέα βλάβη: βλάβες %1 → %2").arg(before).arg(after);
        default:
            break;
    }
    return QStringLiteral("Νέα αποσύνδεση: αποσυνδέσεις %1 → %2").arg(before).arg(after);
}

// The first row of Z `z`, -1 for none.
int rowOfZ(const std::vector<ZRow>& rows, std::int32_t z) {
    // The binary search relies on ascending Z numbers, and among repeated ones it lands on the
    // first. It stops at the first row not below z, hence the equality test: with rows 1, 2, 4 and
    // z 3 it stops at 4, which is no match.
    const auto found =
        std::lower_bound(rows.begin(), rows.end(), z,
                         [](const ZRow& row, std::int32_t n) { return row.number < n; });
    if (found != rows.end() && found->number == z) return int(found - rows.begin());
    // Rows out of order (edited by hand): look at each.
    const auto any =
        std::find_if(rows.begin(), rows.end(), [z](const ZRow& row) { return row.number == z; });
    // A Z that no row has costs one full scan before the answer is -1.
    return any == rows.end() ? -1 : int(any - rows.begin());
}

// Walks the rows once and adds for each its integrity findings, then a date after the read, then
// the counts that rose.
void addRowFindings(std::vector<Finding>& findings, const std::vector<ZRow>& rows,
                    DateTime readAt) {
    // A cursor into the integrity findings that moves only forward, in step with the rows. It
    // needs them in ascending order of row: with findings at rows 2, 2 and 5, row 2 takes two and
    // row 5 the third. One out of order would hold up the cursor and keep back those behind it.
    std::size_t integrity = 0;
    const std::vector<IntegrityFinding> found = integrityFindings(rows);
    ZCounts before;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ZRow& row = rows[i];
        for (; integrity < found.size() && found[integrity].row == int(i); ++integrity) {
            const IntegrityFinding& f = found[integrity];
            // The two date kinds point to the date cell; the others, about the numbering, point to
            // the Z number.
            const int column =
                f.kind == FindingKind::UndatedZ || f.kind == FindingKind::DateBackwards
                    ? int(ZColumn::ZDate)
                    : int(ZColumn::Z);
            // The values follow the order of Finding's members: after the text come earlier, now,
            // source, oldLines and newLines. An empty source becomes EarlierFile, so the field has
            // a meaning only for a Difference.
            findings.push_back({f.kind, f.z, f.row, column, f.text, {}, {}, {}, {}, {}});
        }
        // A readAt of 0 means the time of the read is not known; without this test every dated row
        // would count as later than it.
        if (readAt != 0 && row.madeAt > readAt)
            findings.push_back({FindingKind::DateAfterRead,
                                row.number,
                                int(i),
                                ZColumn::ZDate,
                                QStringLiteral("Ημερομηνία %1 μετά από την ανάγνωση της %2")
                                    .arg(minuteOf(row.madeAt), minuteOf(readAt)),
                                {},
                                {},
                                {},
                                {},
                                {}});
        for (const CountFinding& c : CountFindings) {
            // For the first row this is a fresh ZCounts, so a printer whose first report already
            // counts 2 interventions gets the finding 0 → 2.
            const std::int32_t was = before.*c.count;
            const std::int32_t is = row.counts.*c.count;
            if (is > was)
                findings.push_back({c.kind,
                                    row.number,
                                    int(i),
                                    c.column,
                                    countRiseText(c.kind, was, is),
                                    {},
                                    {},
                                    {},
                                    {},
                                    {}});
        }
        // The base moves on even when a count fell, which by itself gives no finding. Counts of 2,
        // 1, 2 over three rows therefore give 0 → 2 at the first and 1 → 2 at the third.
        before = row.counts;
    }
}

void addHeaderFindings(std::vector<Finding>& findings, const std::vector<ZRow>& rows,
                       const std::vector<HeaderPeriod>& headers) {
    // Starts at the second header because each change needs the one before it; with no header or a
    // single one there is nothing to add.
    for (std::size_t i = 1; i < headers.size(); ++i) {
        const HeaderPeriod& was = headers[i - 1];
        const HeaderPeriod& is = headers[i];
        // This is -1 when no row has that Z, for instance after the row was deleted by hand; the
        // change is still reported under its Z.
        const int row = rowOfZ(rows, is.firstZ);
        const QStringList oldLines = headerLinesShown(was);
        const QStringList newLines = headerLinesShown(is);
        findings.push_back({FindingKind::HeaderChange,
                            is.firstZ,
                            row,
                            ZColumn::HeaderChanges,
                            QStringLiteral("Αλλαγή επικεφαλίδας: %1 → %2")
                                .arg(headerOneLine(was), headerOneLine(is)),
                            {},
                            {},
                            {},
                            oldLines,
                            newLines});
        const QString oldTax = headerTaxNumber(was);
        const QString newTax = headerTaxNumber(is);
        // A new tax number gives a second finding at the same Z, beside the header change. The
        // sentence shows an empty number as a placeholder, while the earlier and now fields keep
        // it empty.
        if (oldTax != newTax)
            findings.push_back(
                {FindingKind::AfmChange,
                 is.firstZ,
                 row,
                 ZColumn::HeaderChanges,
                 QStringLiteral("Αλλαγή ΑΦΜ: %1 → %2").arg(shownValue(oldTax), shownValue(newTax)),
                 oldTax,
                 newTax,
                 {},
                 oldLines,
                 newLines});
    }
}

// The row index is taken over from the comparison as it stands, so the comparison must have been
// made with the same rows that findingsOf gets.
void addComparisonFindings(std::vector<Finding>& findings,
                           const std::vector<ComparedRows>& comparisons) {
    for (const ComparedRows& compared : comparisons)
        for (const ZDifference& d : compared.comparison.differences)
            findings.push_back({FindingKind::Difference,
                                d.z,
                                d.nowRow,
                                d.column,
                                differenceText(d, compared.source),
                                d.earlier,
                                d.now,
                                compared.source,
                                {},
                                {}});
}

// Changed cells and added rows are found by walking the present rows; deleted rows are no longer
// among them and come from their own list at the end.
void addHandEditFindings(std::vector<Finding>& findings, const std::vector<ZRow>& rows,
                         const ZHandEdits& handEdits) {
    if (handEdits.rows.empty() && handEdits.removedRows.empty()) return;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Edits are looked up by the row's id, not by its Z or position, so a row whose Z number
        // was itself changed is still matched. Its findings then stand under the present number.
        const ZRowEdit* edit = handEdits.find(rows[i].id);
        if (!edit) continue;
        const ZRow& row = rows[i];
        // An added row gets one finding for the whole row. This test must come before the loop
        // over columns, which dereferences the printer's row.
        if (edit->added()) {
            findings.push_back({FindingKind::HandEdit,
                                row.number,
                                int(i),
                                -1,
                                QStringLiteral("Γραμμή που πρόσθεσε ο χρήστης, όχι ο Φ/Μ"),
                                {},
                                {},
                                {},
                                {},
                                {}});
            continue;
        }
        // One finding for each changed column: the printer's value is read from the row kept in
        // the edit, the present one from the row itself.
        for (const int column : edit->columns) {
            const QString printer = zCellText(*edit->printerRow, column);
            const QString present = zCellText(row, column);
            findings.push_back({FindingKind::HandEdit,
                                row.number,
                                int(i),
                                column,
                                QStringLiteral("Αλλαγή με το χέρι: %1 του Φ/Μ %2, τώρα %3")
                                    .arg(zColumnInfoOf(column).label.trimmed(), shownValue(printer),
                                         shownValue(present)),
                                printer,
                                present,
                                {},
                                {},
                                {}});
        }
    }
    // A deleted row has no index to point to, so row and column are -1; its own Z number still
    // puts it at its place in the sorted list.
    for (const ZRow& removed : handEdits.removedRows)
        findings.push_back(
            {FindingKind::HandEdit,
             removed.number,
             -1,
             -1,
             QStringLiteral("Η αναφορά Ζ %1 του Φ/Μ διαγράφηκε με το χέρι").arg(removed.number),
             {},
             {},
             {},
             {},
             {}});
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a kind without
// a case. The last kind leaves the switch to reach the return that ends the function.
const char* findingKindKey(FindingKind kind) {
    switch (kind) {
        case FindingKind::Gap:
            return "gap";
        case FindingKind::RepeatedZ:
            return "repeated-z";
        case FindingKind::UndatedZ:
            return "undated-z";
        case FindingKind::DateBackwards:
            return "date-backwards";
        case FindingKind::DateAfterRead:
            return "date-after-read";
        case FindingKind::HeaderChange:
            return "header-change";
        case FindingKind::AfmChange:
            return "afm-change";
        case FindingKind::NewIntervention:
            return "new-intervention";
        case FindingKind::NewFault:
            return "new-fault";
        case FindingKind::NewDisconnection:
            return "new-disconnection";
        case FindingKind::Difference:
            return "difference";
        case FindingKind::HandEdit:
            break;
    }
    return "hand-edit";
}

const char* comparisonSourceKey(ComparisonSource source) {
    switch (source) {
        case ComparisonSource::LatestArchivedRead:
            return "latest-archived-read";
        case ComparisonSource::FirstRecorded:
            return "first-recorded";
        case ComparisonSource::EarlierFile:
            break;
    }
    return "earlier-file";
}

// Captions are plural because each stands over a group; the sentence about a single case is the
// finding's own text.
QString findingKindCaption(FindingKind kind) {
    switch (kind) {
        case FindingKind::Gap:
            return QStringLiteral("Κενά στην αρίθμηση");
        case FindingKind::RepeatedZ:
            return QStringLiteral("Αναφορές Ζ που υπάρχουν ξανά");
        case FindingKind::UndatedZ:
            return QStringLiteral("Αναφορές Ζ χωρίς ημερομηνία");
        case FindingKind::DateBackwards:
            return QStringLiteral("Ημερομηνίες πριν από προηγούμενη αναφορά Ζ");
        case FindingKind::DateAfterRead:
            return QStringLiteral("Ημερομηνίες μετά από την ανάγνωση");
        case FindingKind::HeaderChange:
            return QStringLiteral("Αλλαγές επικεφαλίδας");
        case FindingKind::AfmChange:
            return QStringLiteral("Αλλαγές ΑΦΜ");
        case FindingKind::NewIntervention:
            return QStringLiteral("Νέες επεμβάσεις");
        case FindingKind::NewFault:
            return QStringLiteral("Νέες βλάβες");
        case FindingKind::NewDisconnection:
            return QStringLiteral("Νέες αποσυνδέσεις");
        case FindingKind::Difference:
            return QStringLiteral("Διαφορές σύγκρισης");
        case FindingKind::HandEdit:
            break;
    }
    return QStringLiteral("Αλλαγές με το χέρι");
}

std::vector<Finding> findingsOf(const std::vector<ZRow>& rows,
                                const std::vector<HeaderPeriod>& headers, DateTime readAt,
                                const std::vector<ComparedRows>& comparisons,
                                const ZHandEdits& handEdits) {
    std::vector<Finding> findings;
    addRowFindings(findings, rows, readAt);
    addHeaderFindings(findings, rows, headers);
    addComparisonFindings(findings, comparisons);
    addHandEditFindings(findings, rows, handEdits);
    // By Z, then by kind; each source's own order kept within.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        // Z decides first and the kind's enum value second, so moving an entry in FindingKind
        // changes the order shown. If two comparisons both differ at Z 7, their findings stay in
        // the order the comparisons were given.
        if (a.z != b.z) return a.z < b.z;
        return int(a.kind) < int(b.kind);
    });
    return findings;
}

std::vector<int> findingCounts(const std::vector<Finding>& findings) {
    std::vector<int> counts(AllFindingKinds.size(), 0);
    // The enum value serves as the index, which fits AllFindingKinds only while both list the
    // kinds in the same order. A kind added to the enum alone would index past the end of the
    // vector.
    for (const Finding& finding : findings) ++counts[std::size_t(finding.kind)];
    return counts;
}

}  // namespace korvalen
