#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "casio/PrinterTypes.h"
#include "common/DateTime.h"
#include "device/Records.h"
#include "readout/Findings.h"
#include "readout/HeaderHistory.h"
#include "readout/ZCompare.h"
#include "readout/ZRow.h"

namespace korvalen {

// One difference of a comparison as the report lists it: the Z, what differs (a column by its
// caption, or what is wrong with the row), and a field's earlier and present values.
struct AuditDifference {
    std::int32_t z = 0;
    QString what;
    QString earlier;
    QString now;
    bool operator==(const AuditDifference&) const = default;
};

// The comparison with an earlier file shown beside the rows: which file, exactly (its name,
// size, time and SHA-256), and everything it found.
struct AuditComparison {
    QString fileName;
    qint64 size = 0;
    QString modified;  // "DD/MM/YYYY HH:NN:SS"
    QString sha256;
    std::vector<AuditDifference> differences;
    int newReports = 0;
    // What the comparison found, as it found it, and where the earlier side came from.
    ComparisonSource source = ComparisonSource::EarlierFile;
    ZComparison compared;
};

// Where a range of the read's Z reports came from: the printer, or an archived read that the
// read of the new Z reports built on (named by its SHA-256).
struct AuditZSource {
    std::int32_t firstZ = 0;
    std::int32_t lastZ = 0;
    QString buildsOnSha256;  // empty: read from the printer
    bool operator==(const AuditZSource&) const = default;
};
// The ranges of a read of Z reports 1 to `lastZ` that took those before `firstZFromPrinter`
// from the archived read `buildsOnSha256` (empty for a full read).
std::vector<AuditZSource> auditZSources(std::int32_t lastZ, std::int32_t firstZFromPrinter,
                                        const QString& buildsOnSha256);

// What the audit report tells, as plain values: the printer's identity, the read, and the rows of
// the Z table in table order. The window and korvalen-read gather it; report/ draws it.
struct AuditReport {
    QString printerType;   // as the window's type list names it
    QByteArray printerModel;  // the korvalen-read key: "fp500" or "fp700"
    QString serialNumber;  // empty when the printer never told it
    QString port;          // as the user named it
    DateTime readAt = 0;   // when the read ended; 0 before any read
    // SHA-256 of a kept image of the fiscal memory, in hex; empty when none was kept, and then
    // the title block has no line for it.
    QString imageSha256;
    // The fingerprint of the key that signed that image (64 hex digits); empty when it is
    // unsigned, and then the title block has no line for it.
    QString imageSigner;
    bool withSecondSignature = false;  // the FP-700's column
    std::vector<ZRow> rows;
    // The comparison with an earlier file, when one is shown: a title line of its counts and a
    // section of its own after the rows.
    std::optional<AuditComparison> comparison;

    // Who and what made it: the read's offset from UTC in seconds when known, the name given
    // as «Ανάγνωση από» (empty: left blank), this program and its version.
    std::optional<int> readUtcOffset;
    QString operatorName;
    QString program;
    // The business as the printer prints it: the lines of its current header, decoded; none
    // when the printer gave no header block.
    QStringList businessLines;
    // The rows' changes by hand, with the printer's values.
    ZHandEdits handEdits;
    // The read's header-change records, which make the business's headers through time; empty
    // when they were not given (then businessLines alone names the business).
    std::vector<HeaderChangeRecord> headerChanges;
    // Where each range of Z reports came from; empty when not told.
    std::vector<AuditZSource> zSources;
};

// Sets the business of `report` from the read's header records: the latest header's lines and
// the records the headers through time are made of.
void setAuditHeaders(AuditReport& report, const std::vector<HeaderChangeRecord>& headerChanges);
// The headers through time, the last up to the rows' highest Z.
std::vector<HeaderPeriod> auditHeaderHistory(const AuditReport& report);

// Every finding of the report: its rows (a date after the read's time), its headers through
// time, its comparison and its changes by hand (findingsOf).
std::vector<Finding> auditFindings(const AuditReport& report);

// The findings section: its heading, the words for none, and a kind's caption with its count
// («Αλλαγές ΑΦΜ (1)»).
QString auditFindingsHeading();
QString auditNoFindingsText();
QString auditFindingGroupCaption(FindingKind kind, int count);
// The title line's value: «5 (2 Κενά στην αρίθμηση, 3 Νέες βλάβες)», «0».
QString auditFindingsCountText(const std::vector<Finding>& findings);
// The headers table: its heading and captions (Z, lines, ΑΦΜ).
QString auditHeadersHeading();
std::vector<QString> auditHeadersCaptions();

// Gathers the report of a read: the serial number as the printer's padded ASCII field, it and
// the port escaped where they are not printable (common/PrintableText.h).
AuditReport makeAuditReport(PrinterType type, const QByteArray& serialNumber, const QString& port,
                            DateTime readAt, std::vector<ZRow> rows);

// What a difference is, in the report's words: a column's caption, or «Λείπει από το προηγούμενο
// αρχείο» and the like.
QString auditDifferenceWhat(const ZDifference& difference);
// A difference in the report's words, a signature's values between «».
AuditDifference auditDifference(const ZDifference& difference);
// The report's account of a comparison of the rows with `earlier`.
AuditComparison makeAuditComparison(const EarlierFile& earlier, const ZComparison& comparison);
// «N διαφορές, M νέες αναφορές Ζ», the title block's line.
QString auditComparisonCounts(const AuditComparison& comparison);
// The header lines of the latest header block the printer gave, code page 1253 decoded, without
// the blanks that pad them; the trailing empty lines are left out, the others kept.
QStringList auditBusinessLines(const std::vector<HeaderChangeRecord>& headerChanges);

// «Ανάγνωση από» takes any text of up to 60 characters without control characters.
inline constexpr int OperatorNameMaxLength = 60;
bool isAcceptableOperatorName(const QString& name);

// "UTC+02:00".
QString utcOffsetText(int seconds);

// «Χωρίς χειροκίνητες αλλαγές», «Περιέχει N χειροκίνητες αλλαγές».
QString handEditsNotice(int count);
// The title line under the image's hash when the rows were changed by hand.
QString imageHoldsPrinterValuesText();

// A cell of a row as the report and the grid's marks write it: the date to the minute (empty
// when there is none), numbers, the signature decoded without its padding.
QString auditCellText(const ZRow& row, int column);
// The text of a cell changed by hand; the printer's value stays in the row's marks.
QString auditEditedCellText(const QString& text);
// What a row's marks say of its changes by hand, the printer's values by column; empty for a
// row without any.
QString handEditMarkText(const ZRowEdit& edit);

// One line of the title block.
struct AuditTitleLine {
    QString label;
    QString value;
    bool operator==(const AuditTitleLine&) const = default;
};

// The comparison section's heading and its lines about the earlier file, label and value.
QString auditComparisonHeading();
std::vector<AuditTitleLine> auditComparisonFileLines(const AuditComparison& comparison);
// The captions of the differences' table: Z, what, earlier, now.
std::vector<QString> auditComparisonCaptions();

// The title block under the heading, in order: type, serial number, port, the read's date and
// time with its offset from UTC, who read, the program, the Z range with its first and last
// dates, the counts of Z reports, of marked rows and of changes by hand (and the Z numbers of
// rows deleted by hand), and the image's SHA-256 when there is one, with its signer's
// fingerprint when it is signed and a word that it holds the printer's values when rows were
// changed by hand; the comparison's counts when one is shown.
std::vector<AuditTitleLine> auditTitleLines(const AuditReport& report);

// What is wrong with each row, the integrity findings joined; empty for a row without a mark.
std::vector<QString> auditRowMarks(const std::vector<ZRow>& rows);
// Each row's changes by hand (handEditMarkText), in the order of the report's rows.
std::vector<QString> auditHandEditMarks(const AuditReport& report);

// The last page's end: «Τέλος αναφοράς — N αναφορές Ζ, σελίδες M», and the captions of the
// signature and stamp area.
QString auditEndLine(int reports, int pages);
// The caption over the business's lines.
QString auditBusinessCaption();
QString auditSignatureCaption();
QString auditSignatureDateCaption();

// The report's fixed texts.
QString auditReportHeading();
QString auditMarkColumnCaption();
// «Σελίδα N από M».
QString auditPageNumberText(int page, int pageCount);
// The footer's identity: «Casio FP700 · Α/Μ KRV10000700».
QString auditFooterIdentity(const AuditReport& report);

}  // namespace korvalen
