#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "common/Cp1253.h"
#include "report/AuditReportPainter.h"
#include "tests/report/ReportSamples.h"

using namespace korvalen;

namespace {

// A poppler tool's standard output; fails the test when the tool is missing or fails.
QByteArray poppler(const QString& tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(tool);
    EXPECT_FALSE(program.isEmpty()) << tool.toStdString() << " (poppler-utils) is not installed";
    if (program.isEmpty()) return {};
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120'000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return process.readAllStandardOutput();
}

// The PDF's text page by page, as pdftotext -layout reads it.
QStringList pdfPages(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString file = dir.filePath("report.pdf");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(pdf);
    out.close();
    QStringList pages =
        QString::fromUtf8(poppler("pdftotext", {"-layout", file, "-"})).split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// What a receiver of the PDF reads of a grid edited by hand: the notice in the title block,
// the edited cells marked, the printer's values beside them, the image named as the printer's;
// and who and what made it, the business as the printer prints it, and the end on the last page
// only.
TEST(AuditPdfStandsOnItsOwn, TellsTheEditsTheBusinessAndWhereItEnds) {
    AuditReport report = sampleReport(cleanRows(120, false), false);
    report.imageSha256 = QString(64, u'a');
    report.operatorName = QStringLiteral("Μαρία Παπαδοπούλου");
    report.readUtcOffset = 7200;
    report.businessLines = {QStringLiteral("ΚΑΦΕΤΕΡΙΑ Ο ΓΙΑΝΝΗΣ"), QStringLiteral("ΕΡΜΟΥ 12"),
                            QStringLiteral("ΑΘΗΝΑ"), QStringLiteral("ΑΦΜ 099887766")};
    const ZRow printer = report.rows[9];
    report.rows[9].generalNumber = 12345;
    report.rows[9].counts.faults = 7;
    report.handEdits.rows = {{printer.id, printer, {ZColumn::Gpn, ZColumn::Faults}}};
    const QStringList pages = pdfPages(auditReportPdf(report));
    ASSERT_GE(pages.size(), 2);
    const QString& first = pages.front();
    EXPECT_TRUE(first.contains("Περιέχει 2 χειροκίνητες αλλαγές"));
    EXPECT_TRUE(first.contains(imageHoldsPrinterValuesText().left(40)));
    EXPECT_TRUE(first.contains("Μαρία Παπαδοπούλου"));
    EXPECT_TRUE(first.contains("(UTC+02:00)"));
    EXPECT_TRUE(first.contains(report.program));
    for (const QString& line : report.businessLines)
        EXPECT_TRUE(first.contains(line)) << line.toStdString();
    // Z 10's line: both edited cells marked, the printer's values in its marks.
    const QRegularExpression z10(
        QStringLiteral("^\\s*\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d\\s+10\\s.*$"),
        QRegularExpression::MultilineOption);
    const QString row = z10.match(first).captured(0);
    ASSERT_FALSE(row.isEmpty()) << first.toStdString();
    EXPECT_TRUE(row.contains(QRegularExpression("✎\\s*12345"))) << row.toStdString();
    EXPECT_TRUE(row.contains(QRegularExpression("✎\\s*7\\s"))) << row.toStdString();
    // The marks' column wraps: the printer's values on the lines about the row.
    const QString marks = first.mid(first.indexOf(row) - 600, 1800).simplified();
    EXPECT_TRUE(marks.contains("Αλλαγή με το χέρι· του Φ/Μ: Γεν. ΔΦΣΣ. 1117"))
        << marks.toStdString();
    EXPECT_TRUE(marks.contains("Βλάβες 0")) << marks.toStdString();
    EXPECT_EQ(QString(pages.join(u'\f')).count(u'✎'), 2);

    const QString end = auditEndLine(120, int(pages.size()));
    for (int p = 0; p + 1 < pages.size(); ++p) {
        EXPECT_FALSE(pages[p].contains("Τέλος αναφοράς")) << "page " << p + 1;
        EXPECT_TRUE(pages[p].contains("Α/Μ CAS70012345"));
    }
    EXPECT_TRUE(pages.back().contains(end)) << pages.back().toStdString();
    EXPECT_TRUE(pages.back().contains("Υπογραφή / Σφραγίδα"));
    EXPECT_TRUE(pages.back().contains("Ημερομηνία:"));
    EXPECT_TRUE(pages.back().contains(auditPageNumberText(int(pages.size()), int(pages.size()))));
}

TEST(AuditPdfStandsOnItsOwn, WithoutEditsItSaysSo) {
    const QStringList pages = pdfPages(auditReportPdf(sampleReport(cleanRows(3, true), true)));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Χωρίς χειροκίνητες αλλαγές"));
    EXPECT_FALSE(pages[0].contains(u'✎'));
    EXPECT_TRUE(pages[0].contains("Τέλος αναφοράς — 3 αναφορές Ζ, σελίδα 1"));
}

struct PdfCase {
    const char* legend;
    int rows;
    bool fp700;
    int gapAt;  // the row index from which the Z numbers skip one; -1: none
};

class AuditPdf : public ::testing::TestWithParam<PdfCase> {};

// The PDF read back as a reader would: its page count, the header row and the footer on every
// page, every Z report once and in order, the reason of a marked row beside it, Greek text that
// extracts as Greek, and every font embedded.
TEST_P(AuditPdf, ReadsBackWholeAndInGreek) {
    const PdfCase& c = GetParam();
    std::vector<ZRow> rows = cleanRows(c.rows, c.fp700);
    for (int i = std::max(c.gapAt, 0); c.gapAt >= 0 && i < c.rows; ++i) ++rows[std::size_t(i)].number;
    AuditReport report = sampleReport(rows, c.fp700);
    report.readAt = rows.back().madeAt + 1;  // no row dated after the read
    const QByteArray pdf = auditReportPdf(report);
    ASSERT_TRUE(pdf.startsWith("%PDF-")) << c.legend;
    QTemporaryDir dir;
    const QString file = dir.filePath("report.pdf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();

    const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                       QRegularExpression::MultilineOption);
    const int pages =
        pagesLine.match(QString::fromUtf8(poppler("pdfinfo", {file}))).captured(1).toInt();
    ASSERT_GE(pages, 1) << c.legend;

    const QString text = QString::fromUtf8(poppler("pdftotext", {"-layout", file, "-"}));
    QStringList pageTexts = text.split(u'\f');
    if (pageTexts.size() > pages && pageTexts.back().trimmed().isEmpty()) pageTexts.removeLast();
    ASSERT_EQ(pageTexts.size(), pages) << c.legend;
    EXPECT_TRUE(pageTexts.front().contains("Αναφορά φορολογικής μνήμης"));
    EXPECT_TRUE(pageTexts.front().contains("Πλήθος αναφορών Ζ"));

    const QRegularExpression rowLine(
        QStringLiteral("^\\s*\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d\\s+(\\d+)\\s+\\d+\\s+(\\S+)"),
        QRegularExpression::MultilineOption);
    std::vector<int> zSeen;
    bool reasonBesideItsRow = c.gapAt < 0;
    for (int p = 0; p < pages; ++p) {
        const QString& page = pageTexts[p];
        SCOPED_TRACE(testing::Message() << c.legend << ", page " << p + 1);
        for (const char* caption :
             {"Γενική Ημερήσια Υπογραφή", "Αποσυνδέσεις", "Επεμβάσεις", "Σήμανση ελέγχου"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(caption))) << caption;
        EXPECT_EQ(page.contains("Hμερήσια Σύνοψη"), c.fp700);
        EXPECT_TRUE(page.contains(QStringLiteral("Σελίδα %1 από %2").arg(p + 1).arg(pages)));
        EXPECT_TRUE(page.contains("Α/Μ CAS70012345"));
        for (const QString& line : page.split(u'\n')) {
            const QRegularExpressionMatch match = rowLine.match(line);
            if (!match.hasMatch()) continue;
            zSeen.push_back(match.captured(1).toInt());
            if (c.gapAt >= 0 && zSeen.back() == rows[std::size_t(c.gapAt)].number)
                reasonBesideItsRow =
                    line.contains(QStringLiteral("Λείπει η αναφορά Ζ %1").arg(zSeen.back() - 1));
        }
    }
    std::vector<int> expected;
    for (const ZRow& row : rows) expected.push_back(row.number);
    EXPECT_EQ(zSeen, expected) << c.legend;
    EXPECT_TRUE(reasonBesideItsRow) << c.legend;

    // pdffonts: two header lines, then one line per font whose "emb" column says yes.
    const QStringList fonts =
        QString::fromUtf8(poppler("pdffonts", {file})).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2);
    for (const QString& font : fonts.mid(2)) {
        EXPECT_TRUE(font.startsWith("DejaVuSans")) << font.toStdString();
        EXPECT_TRUE(font.contains(QRegularExpression("Identity-H\\s+yes"))) << font.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, AuditPdf,
                         ::testing::Values(PdfCase{"one FP-500 Z report", 1, false, -1},
                                           PdfCase{"10,000 FP-700 Z reports, Z 4322 missing", 10000,
                                                   true, 4321}));

}  // namespace

namespace {

AuditComparison sampleComparison(int fieldDifferences) {
    AuditComparison comparison;
    comparison.fileName = QStringLiteral("ΠΡΟΗΓΟΥΜΕΝΗ-earlier.log");
    comparison.size = 12345;
    comparison.modified = QStringLiteral("01/03/2024 10:15:00");
    comparison.sha256 = QString(64, u'a');
    comparison.newReports = 1;
    comparison.differences.push_back(
        {200, QStringLiteral("Λείπει από το προηγούμενο αρχείο"), {}, {}});
    for (int i = 0; i < fieldDifferences; ++i)
        comparison.differences.push_back(
            {300 + i, QStringLiteral("Γενική Ημερήσια Υπογραφή"),
             QStringLiteral("«%1»").arg(QString(39, u'E') + QString::number(i % 10)),
             QStringLiteral("«%1»").arg(QString(39, u'N') + QString::number(i % 10))});
    return comparison;
}

// The comparison section read back: the title block's counts, the earlier file's name, size,
// date and hash, and every difference once with its Z, its column by its caption and both values,
// the differences' header row on every page they reach.
TEST(AuditPdfComparison, ListsTheEarlierFileAndEveryDifference) {
    for (const int fields : {2, 400}) {
        SCOPED_TRACE(fields);
        AuditReport report = sampleReport(cleanRows(20, true), true);
        report.comparison = sampleComparison(fields);
        const QStringList pages = pdfPages(auditReportPdf(report));
        ASSERT_FALSE(pages.isEmpty());
        const QString all = pages.join(u'\n');
        EXPECT_TRUE(pages.front().contains(QStringLiteral("Σύγκριση με αρχείο")));
        EXPECT_TRUE(
            pages.front().contains(QStringLiteral("%1 διαφορές, 1 νέα αναφορά Ζ").arg(fields + 1)));
        EXPECT_TRUE(all.contains(QStringLiteral("Σύγκριση με προηγούμενο αρχείο")));
        EXPECT_TRUE(all.contains(QStringLiteral("ΠΡΟΗΓΟΥΜΕΝΗ-earlier.log")));
        EXPECT_TRUE(all.contains(QStringLiteral("12345 byte")));
        EXPECT_TRUE(all.contains(QStringLiteral("01/03/2024 10:15:00")));
        EXPECT_TRUE(all.contains(QString(64, u'A')));
        const QRegularExpression missing(QStringLiteral("^\\s*200\\s+Λείπει από το προηγούμενο "
                                                        "αρχείο\\s*$"),
                                         QRegularExpression::MultilineOption);
        EXPECT_TRUE(missing.match(all).hasMatch()) << all.toStdString();
        const QRegularExpression field(
            QStringLiteral(
                "^\\s*(\\d+)\\s+Γενική Ημερήσια Υπογραφή\\s+«E{39}(\\d)»\\s+«N{39}(\\d)»"),
            QRegularExpression::MultilineOption);
        std::vector<int> seen;
        for (auto match = field.globalMatch(all); match.hasNext();) {
            const auto found = match.next();
            const int z = found.captured(1).toInt();
            EXPECT_EQ(found.captured(2).toInt(), (z - 300) % 10);
            EXPECT_EQ(found.captured(3).toInt(), (z - 300) % 10);
            seen.push_back(z);
        }
        std::vector<int> expected;
        for (int i = 0; i < fields; ++i) expected.push_back(300 + i);
        EXPECT_EQ(seen, expected);
        for (int p = 0; p < pages.size(); ++p) {
            EXPECT_TRUE(
                pages[p].contains(QStringLiteral("Σελίδα %1 από %2").arg(p + 1).arg(pages.size())));
            // A page with differences starts them under their header row.
            if (field.match(pages[p]).hasMatch()) {
                EXPECT_TRUE(pages[p].contains(QStringLiteral("Προηγούμενο αρχείο"))) << p;
            }
        }
    }
}

TEST(AuditPdfComparison, AReportWithoutOneHasNoSection) {
    const QStringList pages = pdfPages(auditReportPdf(sampleReport(cleanRows(3, false), false)));
    EXPECT_FALSE(pages.join(u'\n').contains(QStringLiteral("Σύγκριση")));
}

}  // namespace

namespace {

HeaderChangeRecord headerAt(std::int32_t z, std::int32_t count, const QString& name,
                            const QString& taxNumber) {
    HeaderChangeRecord record{z, count, {}};
    record.headerLines[0] = encodeCp1253(name);
    record.headerLines[1] = encodeCp1253(QStringLiteral("ΑΦΜ ") + taxNumber);
    return record;
}

// The auditor's first page: every finding grouped under its kind with its Z, the headers
// through time as a table, and the title block's count agreeing with the list.
TEST(AuditPdfFindings, TheFirstPageNamesEveryFindingAndTheHeadersThroughTime) {
    std::vector<ZRow> rows = cleanRows(430, false);
    for (std::size_t i = 199; i < rows.size(); ++i) rows[i].counts.interventions = 1;
    rows.erase(rows.begin() + 300);  // Z 301 missing
    AuditReport report = sampleReport(std::move(rows), false);
    report.readAt = at(2026, 12, 18, 14, 5);
    setAuditHeaders(
        report,
        {headerAt(1, 1, QStringLiteral("ΒΙΒΛΙΟΠΩΛΕΙΟ ΑΛΦΑ"), QStringLiteral("981825017")),
         headerAt(429, 2, QStringLiteral("ΤΑΒΕΡΝΑ ΤΟ ΛΙΜΑΝΙ"), QStringLiteral("934328097"))});
    const std::vector<Finding> findings = auditFindings(report);
    ASSERT_EQ(findings.size(), 4u);  // the intervention, the gap, the header and ΑΦΜ change

    const QByteArray pdf = auditReportPdf(report);
    const QStringList pages = pdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    const QString first = pages.front();
    const qsizetype section = first.indexOf(QStringLiteral("Ευρήματα ελέγχου\n"));
    ASSERT_GE(section, 0) << first.toStdString();
    // The table's first row: Z 1's date and number.
    const qsizetype table = first.indexOf(QRegularExpression(
        QStringLiteral("^\\s*01/03/2024 21:30\\s+1\\s"), QRegularExpression::MultilineOption));
    EXPECT_LT(section, table) << "the findings come before the table";
    const QString listed = first.mid(section, table - section).simplified();
    for (const Finding& finding : findings) {
        EXPECT_TRUE(listed.contains(QStringLiteral("Ζ %1 ").arg(finding.z) + finding.text))
            << finding.text.toStdString() << "\n"
            << listed.toStdString();
        EXPECT_TRUE(listed.contains(findingKindCaption(finding.kind) + QStringLiteral(" (1)")));
    }
    EXPECT_TRUE(first.contains(QRegularExpression(
        QStringLiteral("Ευρήματα ελέγχου\\s+4 \\(1 Κενά στην αρίθμηση, 1 Αλλαγές επικεφαλίδας, "
                       "1 Αλλαγές ΑΦΜ, 1 Νέες επεμβάσεις\\)"))))
        << first.toStdString();
    // Two headers: their table, with the Z reports each stood over, and none in the title block.
    EXPECT_TRUE(first.contains(QStringLiteral("Επικεφαλίδες")));
    EXPECT_TRUE(first.contains(QRegularExpression(
        QStringLiteral("Ζ 1–428\\s+ΒΙΒΛΙΟΠΩΛΕΙΟ ΑΛΦΑ · ΑΦΜ 981825017\\s+981825017"))))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression(
        QStringLiteral("Ζ 429–430\\s+ΤΑΒΕΡΝΑ ΤΟ ΛΙΜΑΝΙ · ΑΦΜ 934328097\\s+934328097"))));
    EXPECT_FALSE(first.contains(auditBusinessCaption()));
}

TEST(AuditPdfFindings, OneHeaderGoesInTheTitleBlockAndNoFindingIsSaid) {
    AuditReport report = sampleReport(cleanRows(5, true), true);
    setAuditHeaders(
        report, {headerAt(1, 1, QStringLiteral("ΒΙΒΛΙΟΠΩΛΕΙΟ ΑΛΦΑ"), QStringLiteral("981825017"))});
    const QStringList pages = pdfPages(auditReportPdf(report));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(auditBusinessCaption()));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("ΑΦΜ 981825017")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Επικεφαλίδες")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Κανένα εύρημα")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Ευρήματα ελέγχου\\s+0\\s"))));
}

}  // namespace
