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
    rows[2].number = 5;  // Z 3 and 4 missing: one mark
    const AuditReport report = sampleReport(rows, true);
    EXPECT_EQ(auditTitleLines(report),
              (std::vector<AuditTitleLine>{
                  {"Τύπος Φ/Μ", "Casio FP700"},
                  {"Αριθμός μητρώου", "CAS70012345"},
                  {"Θύρα επικοινωνίας", "COM3:"},
                  {"Ανάγνωση", "15/01/2025 09:41:00"},
                  {"Ανάγνωση από", ""},
                  {"Πρόγραμμα", report.program},
                  {"Αναφορές Ζ", "1 (01/03/2024 21:30) έως 5 (03/03/2024 21:30)"},
                  {"Πλήθος αναφορών Ζ", "3"},
                  {"Σημάνσεις ελέγχου", "1"},
                  {"Ευρήματα ελέγχου", "1 (1 Κενά στην αρίθμηση)"},
                  {"Χειροκίνητες αλλαγές", "Χωρίς χειροκίνητες αλλαγές"},
              }));
    EXPECT_TRUE(report.withSecondSignature);
    EXPECT_TRUE(report.program.startsWith("Korvalen 0.")) << report.program.toStdString();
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
    EXPECT_EQ(lines[4].value, "") << "no reader named: left blank";
    EXPECT_EQ(lines[6].value, "—");
    EXPECT_EQ(lines[7].value, "0");
    EXPECT_EQ(auditFooterIdentity(report), "Casio FP500 / FP600");
}

// A row with several findings gets them all, in the findings' order; an undated row says so in
// the Z range too.
TEST(AuditReport, MarksJoinEveryFindingOfARow) {
    std::vector<ZRow> rows = cleanRows(3, false);
    rows[2].number = 2;
    rows[2].madeAt = 0;
    EXPECT_EQ(auditRowMarks(rows),
              (std::vector<QString>{"", "", "Χωρίς ημερομηνία. Η αναφορά Ζ 2 υπάρχει ξανά"}));
    EXPECT_EQ(auditTitleLines(sampleReport(rows, false))[6].value,
              "1 (01/03/2024 21:30) έως 2 (χωρίς ημερομηνία)");
}

// Who and what: the reader's name, the read's offset from UTC.
TEST(AuditReport, TheTitleBlockSaysWhoReadAndInWhichTimeZone) {
    AuditReport report = sampleReport(cleanRows(2, false), false);
    report.operatorName = QStringLiteral("Μαρία Παπαδοπούλου");
    report.readUtcOffset = 2 * 3600;
    std::vector<AuditTitleLine> lines = auditTitleLines(report);
    EXPECT_EQ(lines[3], (AuditTitleLine{"Ανάγνωση", "15/01/2025 09:41:00 (UTC+02:00)"}));
    EXPECT_EQ(lines[4], (AuditTitleLine{"Ανάγνωση από", "Μαρία Παπαδοπούλου"}));
    report.readUtcOffset = -(3 * 3600 + 30 * 60);
    EXPECT_EQ(auditTitleLines(report)[3].value, "15/01/2025 09:41:00 (UTC-03:30)");
}

// The report certifies no number typed by hand without saying so: the count in the title
// block, each changed row's printer values in its marks, deleted rows by Z, and that the image
// holds the printer's values.
TEST(AuditReport, ChangesByHandAreCountedAndTheirPrinterValuesListed) {
    AuditReport report = sampleReport(cleanRows(3, false), false);
    report.imageSha256 = QString(64, u'e');
    const std::size_t plainLines = auditTitleLines(report).size();
    report.rows[0].generalNumber = 12345;
    report.rows[0].madeAt = 0;
    ZRow printer = cleanRows(3, false)[0];
    ZRow deleted = printer;
    deleted.number = 4;
    report.handEdits.rows = {{report.rows[0].id, printer, {ZColumn::ZDate, ZColumn::Gpn}},
                             {report.rows[2].id, std::nullopt, {}}};
    report.handEdits.removedRows = {deleted};
    const std::vector<AuditTitleLine> lines = auditTitleLines(report);
    ASSERT_EQ(lines.size(), plainLines + 2);
    // The findings agree: the date emptied by hand, and the four changes.
    EXPECT_EQ(lines[9],
              (AuditTitleLine{"Ευρήματα ελέγχου",
                              "5 (1 Αναφορές Ζ χωρίς ημερομηνία, 4 Αλλαγές με το χέρι)"}));
    EXPECT_EQ(lines[10],
              (AuditTitleLine{"Χειροκίνητες αλλαγές", "Περιέχει 4 χειροκίνητες αλλαγές"}));
    EXPECT_EQ(lines[11], (AuditTitleLine{"Διαγράφηκαν με το χέρι", "Ζ 4"}));
    EXPECT_EQ(lines.back().value, imageHoldsPrinterValuesText());
    EXPECT_EQ(auditHandEditMarks(report),
              (std::vector<QString>{
                  "Αλλαγή με το χέρι· του Φ/Μ: Ημερομηνία - Ώρα 01/03/2024 21:30, Γεν. ΔΦΣΣ. 1000",
                  "", "Αλλαγή με το χέρι: γραμμή που δεν έδωσε ο φορολογικός μηχανισμός"}));
    EXPECT_EQ(handEditsNotice(1), "Περιέχει 1 χειροκίνητη αλλαγή");
}

// The business as the printer prints it: the latest header block's lines, decoded, without
// their padding; blank lines inside kept, blank lines at the end left out.
TEST(AuditReport, TheBusinessIsTheLatestHeaderBlocksLines) {
    HeaderChangeRecord first{1, 1, {}};
    first.headerLines[0] = QByteArray("OLD NAME").leftJustified(24, ' ');
    HeaderChangeRecord latest{40, 2, {}};
    const QByteArray lines[] = {
        "\xCA\xC1\xD6\xC5\xD4\xC5\xD1\xC9\xC1", "", "\xC1\xD6\xCC 099887766", "  ", "", ""};
    for (int i = 0; i < 6; ++i)
        latest.headerLines[std::size_t(i)] = lines[i].leftJustified(24, ' ');
    EXPECT_EQ(auditBusinessLines({first, latest}), (QStringList{"ΚΑΦΕΤΕΡΙΑ", "", "ΑΦΜ 099887766"}));
    EXPECT_TRUE(auditBusinessLines({}).isEmpty());
}

TEST(AuditReport, TheEndLine) {
    EXPECT_EQ(auditEndLine(300, 7), "Τέλος αναφοράς — 300 αναφορές Ζ, σελίδες 7");
    EXPECT_EQ(auditEndLine(1, 1), "Τέλος αναφοράς — 1 αναφορά Ζ, σελίδα 1");
}

TEST(AuditReport, ReaderNames) {
    EXPECT_TRUE(isAcceptableOperatorName(""));
    EXPECT_TRUE(isAcceptableOperatorName(QString(60, u'Ω')));
    EXPECT_FALSE(isAcceptableOperatorName(QString(61, u'a')));
    EXPECT_FALSE(isAcceptableOperatorName(QStringLiteral("a\nb")));
    EXPECT_FALSE(isAcceptableOperatorName(QStringLiteral("a\x1b[2Jb")));
}

TEST(AuditReport, FooterTexts) {
    EXPECT_EQ(auditPageNumberText(3, 218), "Σελίδα 3 από 218");
    EXPECT_EQ(auditFooterIdentity(sampleReport({}, true)), "Casio FP700 · Α/Μ CAS70012345");
}

}  // namespace
