#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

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
    for (int i = std::max(c.gapAt, 0); c.gapAt >= 0 && i < c.rows; ++i) ++rows[std::size_t(i)].z;
    const AuditReport report = sampleReport(rows, c.fp700);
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
            if (c.gapAt >= 0 && zSeen.back() == rows[std::size_t(c.gapAt)].z)
                reasonBesideItsRow =
                    line.contains(QStringLiteral("Λείπει η αναφορά Ζ %1").arg(zSeen.back() - 1));
        }
    }
    std::vector<int> expected;
    for (const ZRow& row : rows) expected.push_back(row.z);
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

// The text of a PDF as pdftotext gives it, one string per page.
QStringList pdfPages(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString file = dir.filePath("report.pdf");
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();
    QStringList pages =
        QString::fromUtf8(poppler("pdftotext", {"-layout", file, "-"})).split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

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
