#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "common/DateTime.h"
#include "readout/FindingKind.h"
#include "readout/HeaderHistory.h"
#include "readout/ZCompare.h"
#include "readout/ZRow.h"

namespace korvalen {

// Where the earlier side of a comparison came from.
enum class ComparisonSource {
    EarlierFile,         // a file the user chose (an export, an image, a JSON export)
    LatestArchivedRead,  // the printer's latest read in the archive
    FirstRecorded,       // the value as the archive first recorded it
};
// "earlier-file", "latest-archived-read", "first-recorded".
const char* comparisonSourceKey(ComparisonSource source);

// The rows compared with one earlier source.
struct ComparedRows {
    ComparisonSource source = ComparisonSource::EarlierFile;
    ZComparison comparison;
};

// One thing an auditor must look at: its kind, the Z it is at, the row and cell it points to,
// and a Greek sentence that says it whole. Differences and hand edits carry both values;
// header changes the old and the new lines.
struct Finding {
    FindingKind kind = FindingKind::Gap;
    std::int32_t z = 0;
    int row = -1;     // the index in the rows; -1 when no row shows it (a row deleted by hand)
    int column = -1;  // the Z table's column it is about; -1 for the whole row
    QString text;
    // Difference: the earlier source's value and the present one, and which source is earlier.
    // Hand edit: the printer's value and the present one.
    QString earlier;
    QString now;
    ComparisonSource source = ComparisonSource::EarlierFile;
    QStringList oldLines;  // header and ΑΦΜ changes: the header before and from this Z
    QStringList newLines;

    bool operator==(const Finding&) const = default;
};

// Every finding of a read, in ascending order of Z; those of one Z in the order of the kinds:
// the rows' own (as integrityFindings, then a date after `readAt` when it is not 0), the header
// history's changes after its first header (each also an ΑΦΜ change when the tax number
// changed), a count of interventions, faults or disconnections that went up over the row above
// (over 0 for the first row), each comparison's differences, and each change by hand (a cell, a
// row added, a row deleted).
std::vector<Finding> findingsOf(const std::vector<ZRow>& rows,
                                const std::vector<HeaderPeriod>& headers, DateTime readAt,
                                const std::vector<ComparedRows>& comparisons,
                                const ZHandEdits& handEdits);

// How many findings of each kind, in the order of AllFindingKinds.
std::vector<int> findingCounts(const std::vector<Finding>& findings);

// The kind's caption over its group, in Greek («Κενά στην αρίθμηση»).
QString findingKindCaption(FindingKind kind);

}  // namespace korvalen
