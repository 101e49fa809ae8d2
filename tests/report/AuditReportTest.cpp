#include <gtest/gtest.h>

#include "readout/AuditReport.h"
#include "tests/report/ReportSamples.h"

using namespace korvalen;

namespace korvalen {
// Lets a failed comparison print the lines readably.
void PrintTo(const AuditTitleLine& line, std::ostream* out) {
    *out << line.label.toStdString() << ": " << line.value.toStdString();
}
}  // namespace korvalen

namespace {

TEST(AuditReport, TheTitleBlockNamesThePrinterTheReadAndTheZRange) {
    std::vector<ZRow> rows = cleanRows(3, true);
    rows[2].z = 5;  // Z 3 and 4 missing: one mark
    const AuditReport report = sampleReport(rows, true);
    EXPECT_EQ(auditTitleLines(report),
              (std::vector<AuditTitleLine>{
                  {"Τύπος Φ/Μ", "Casio FP700"},
                  {"Αριθμός μητρώου", "CAS70012345"},
                  {"Θύρα επικοινωνίας", "COM3:"},
                  {"Ανάγνωση", "15/01/2025 09:41:00"},
                  {"Αναφορές Ζ", "1 (01/03/2024 21:30) έως 5 (03/03/2024 21:30)"},
                  {"Πλήθος αναφορών Ζ", "3"},
                  {"Σημάνσεις ελέγχου", "1"},
              }));
    EXPECT_TRUE(report.withSecondSignature);
}

TEST(AuditReport, AKeptImageAddsItsHashAndNothingElseChanges) {
    AuditReport report = sampleReport(cleanRows(2, false), false);
    const std::vector<AuditTitleLine> without = auditTitleLines(report);
    report.imageSha256 = QString(64, u'e');
    std::vector<AuditTitleLine> with = auditTitleLines(report);
    ASSERT_EQ(with.size(), without.size() + 1);
    EXPECT_EQ(with.back(), (AuditTitleLine{"SHA-256 εικόνας μνήμης", QString(64, u'E')}));
    with.pop_back();
    EXPECT_EQ(with, without);
}

TEST(AuditReport, ASignedImageAddsItsSignersFingerprintAfterItsHash) {
    AuditReport report = sampleReport(cleanRows(2, false), false);
    report.imageSha256 = QString(64, u'e');
    const std::vector<AuditTitleLine> unsignedLines = auditTitleLines(report);
    report.imageSigner = QString(64, u'a');
    std::vector<AuditTitleLine> with = auditTitleLines(report);
    ASSERT_EQ(with.size(), unsignedLines.size() + 1);
    EXPECT_EQ(with.back(),
              (AuditTitleLine{"Υπογραφή εικόνας, αποτύπωμα κλειδιού", QString(64, u'A')}));
    with.pop_back();
    EXPECT_EQ(with, unsignedLines);
}

// The serial number and the port come from the printer and from a file: what is not printable
// shows escaped, on one line.
TEST(AuditReport, TheSerialNumberAndThePortShowEscaped) {
    const AuditReport report =
        makeAuditReport(PrinterType::CasioFp700, "CAS\\7005\xFF\n   ",
                        QStringLiteral("COM1\ncompare: 0 differences"), 0, {});
    EXPECT_EQ(report.serialNumber, "CAS\\\\7005\\xFF\\x0A");
    EXPECT_EQ(report.port, "COM1\\x0Acompare: 0 differences");
    EXPECT_EQ(auditFooterIdentity(report), "Casio FP700 · Α/Μ CAS\\\\7005\\xFF\\x0A");
}

TEST(AuditReport, BeforeAnyReadAndWithoutRowsTheUnknownsAreDashes) {
    const AuditReport report =
        makeAuditReport(PrinterType::CasioFp500, "", QStringLiteral("COM1:"), 0, {});
    const std::vector<AuditTitleLine> lines = auditTitleLines(report);
    EXPECT_EQ(lines[0].value, "Casio FP500 / FP600");
    EXPECT_EQ(lines[1].value, "—");
    EXPECT_EQ(lines[3].value, "—");
    EXPECT_EQ(lines[4].value, "—");
    EXPECT_EQ(lines[5].value, "0");
    EXPECT_EQ(auditFooterIdentity(report), "Casio FP500 / FP600");
}

// A row with several findings gets them all, in the findings' order; an undated row says so in
// the Z range too.
TEST(AuditReport, MarksJoinEveryFindingOfARow) {
    std::vector<ZRow> rows = cleanRows(3, false);
    rows[2].z = 2;
    rows[2].zdate = 0;
    EXPECT_EQ(auditRowMarks(rows),
              (std::vector<QString>{"", "", "Χωρίς ημερομηνία; Η αναφορά Ζ 2 υπάρχει ξανά"}));
    EXPECT_EQ(auditTitleLines(sampleReport(rows, false))[4].value,
              "1 (01/03/2024 21:30) έως 2 (χωρίς ημερομηνία)");
}

TEST(AuditReport, FooterTexts) {
    EXPECT_EQ(auditPageNumberText(3, 218), "Σελίδα 3 από 218");
    EXPECT_EQ(auditFooterIdentity(sampleReport({}, true)), "Casio FP700 · Α/Μ CAS70012345");
}

}  // namespace
