/*
 * Runs korvalen-read against an emulated printer and checks what a read leaves behind: exit
 * status, exported file, standard output and the integrity lines on standard error. The tests that
 * read start their own emulator first and pass its address as the port; the usage error test needs
 * none. Exports in text form are compared with stored files or a known heading, while PDF reports
 * are turned back into text by pdftotext and searched for phrases. Two tests also keep an image of
 * the read and replay it, and expect the same phrases in both reports. Output files live in a
 * temporary folder that goes away with the test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/e2e/ProcessRun.h"

// korvalen-read over a damaged memory: the clock set back at Z 3, Z 5 and 6 lost, a second Z 7
// whose stamp does not convert; and over a clean one.

namespace {

// Ends with a slash, so file names are appended directly. The fixture from here is passed as a
// full path, unlike fp700-small, which goes by its bare name.
const QString AuditDir = QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/");

// Picks the findings out of standard error, in the order they were written, so that other messages
// there cannot disturb a comparison. "a\nintegrity: x\n" gives "integrity: x\n"; with no such line
// the result is empty.
QByteArray integrityLines(const QByteArray& err) {
    QByteArray lines;
    // Splitting removes the line feeds, so one is put back after each kept line. Text that ends in
    // a line feed also yields an empty last piece, which the prefix test drops.
    for (const QByteArray& line : err.split('\n'))
        if (line.startsWith("integrity:")) lines += line + '\n';
    return lines;
}

// One way to ask for the export. The options go after the common arguments, and the legend is
// added to the failure messages to tell the cases apart.
struct FormatCase {
    const char* legend;
    QStringList options;
    const char* expectedFile;
};

// The parameterised tests are registered as Formats/AuditRead, so the plain TESTs below can use
// the suite name AuditRead without this fixture class.
class AuditRead : public ::testing::TestWithParam<FormatCase> {};

// Findings do not make the read fail: the status stays 0, the export matches the stored file byte
// for byte, and the findings go to standard error alone. They must be the same whatever the
// format.
TEST_P(AuditRead, ReportsTheFindingsWithoutChangingTheExport) {
    const FormatCase& c = GetParam();
    EmulatorProcess emulator({"--fixture", AuditDir + "fp500-audit.json", "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    QTemporaryDir dir;
    const QString out = dir.filePath("export");
    const ProgramRun run = runReader(
        QStringList{"--model", "fp500", "--port", emulator.address(), "--out", out} + c.options);
    // Stops here on a failed read, because comparing the export would then only add noise.
    ASSERT_EQ(run.exitCode, 0) << c.legend << "\n" << run.err.constData();
    EXPECT_EQ(readFileBytes(out), readFileBytes(AuditDir + c.expectedFile)) << c.legend;
    // The whole text is compared, so wording, order and number of lines all count. The gap 5–6 is
    // reported at Z 7, the first report after it, and the second Z 7 adds two lines of its own.
    EXPECT_EQ(integrityLines(run.err),
              "integrity: Z 3: Ημερομηνία πριν από προηγούμενη αναφορά Ζ\n"
              "integrity: Z 7: Λείπουν οι αναφορές Ζ 5–6\n"
              "integrity: Z 7: Χωρίς ημερομηνία\n"
              "integrity: Z 7: Η αναφορά Ζ 7 υπάρχει ξανά\n")
        << c.legend;
}

// The first two cases share one expected file, which pins log as the default format.
INSTANTIATE_TEST_SUITE_P(
    Formats, AuditRead,
    ::testing::Values(
        FormatCase{"the fixed-width file by default", {}, "fp500-audit.export"},
        FormatCase{"the fixed-width file asked for", {"--format", "log"}, "fp500-audit.export"},
        FormatCase{"the spreadsheet file", {"--format", "csv"}, "fp500-audit.csv"}));

TEST(AuditRead, ACleanMemoryGivesNoIntegrityLine) {
    EmulatorProcess emulator({"--fixture", "fp700-small", "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    // Without --out the export arrives on standard output, so its start can be checked in run.out:
    // the UTF-8 byte order mark, then the column headings.
    const ProgramRun run =
        runReader({"--model", "fp700", "--port", emulator.address(), "--format", "csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Searches all of standard error for the word, which is stricter than looking for lines that
    // begin with it.
    EXPECT_FALSE(run.err.contains("integrity")) << run.err.constData();
    // The FP-700's spreadsheet file carries the second signature's column.
    EXPECT_TRUE(run.out.startsWith("\xEF\xBB\xBF" +
                                   QStringLiteral("Ημερομηνία - Ώρα;α/α Ζ;Γεν. ΔΦΣΣ.;Γενική "
                                                  "Ημερήσια Υπογραφή;Hμερήσια Σύνοψη "
                                                  "Υπογραφής Δεδομένων;")
                                       .toUtf8()));
}

// COM1 is a well-formed port name, so the format is the only thing to refuse. No emulator is
// needed, as the run ends with status 1 before a read.
TEST(AuditRead, AnUnknownFormatIsAUsageError) {
    const ProgramRun run = runReader({"--model", "fp500", "--port", "COM1", "--format", "xls"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("--format takes log, csv or pdf, not xls")) << run.err.constData();
}

// Gives the text of a PDF as pdftotext writes it to standard output (the "-"). With -layout, cells
// of one table row stay on one line, which the patterns that look for a Z range followed by its
// header rely on.
QString pdfText(const QString& file) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. The
    // failure is recorded and the function goes on.
    EXPECT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    return QString::fromUtf8(runProgram(pdftotext, {"-layout", file, "-"}).out);
}

// The audit report of the damaged memory: the printer's identity, every row with the reasons of
// the marked ones, the same integrity lines on standard error.
TEST(AuditRead, ThePdfCarriesTheIdentityTheRowsAndTheirMarks) {
    EmulatorProcess emulator({"--fixture", AuditDir + "fp500-audit.json", "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    QTemporaryDir dir;
    const QString out = dir.filePath("audit.pdf");
    const ProgramRun run = runReader(
        {"--model", "fp500", "--port", emulator.address(), "--format", "pdf", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(readFileBytes(out).startsWith("%PDF-"));
    EXPECT_TRUE(run.out.isEmpty());
    // The helper ends each line with one line feed, so the count of line feeds is the count of
    // findings.
    EXPECT_EQ(integrityLines(run.err).count('\n'), 4) << run.err.constData();
    const QString text = pdfText(out);
    // The two findings on the second Z 7, separate lines on standard error, are one phrase here,
    // joined by a full stop. Z 5 and 6 are lost together, so they count as one gap: (1).
    for (const QString& expected :
         {QStringLiteral("Αναφορά φορολογικής μνήμης"), QStringLiteral("Casio FP500 / FP600"),
          QStringLiteral("CAS50067890"), emulator.address(), QStringLiteral("Πλήθος αναφορών Ζ"),
          QStringLiteral("Ημερομηνία πριν από προηγούμενη αναφορά Ζ"),
          QStringLiteral("Λείπουν οι αναφορές Ζ 5–6"),
          QStringLiteral("Χωρίς ημερομηνία. Η αναφορά Ζ 7 υπάρχει ξανά"),
          // The findings before the table, counted in the title block.
          QStringLiteral("Ευρήματα ελέγχου"), QStringLiteral("Κενά στην αρίθμηση (1)"),
          QStringLiteral("Σελίδα 1 από ")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
}

// A read that keeps an image, or replays one, names the image's hash in the report: the paper
// can be checked against the image it came from.
TEST(AuditRead, ThePdfNamesTheImagesHash) {
    EmulatorProcess emulator({"--fixture", "fp700-small", "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    QTemporaryDir dir;
    const QString image = dir.filePath("read.image");
    const QString live = dir.filePath("live.pdf");
    const QString replayed = dir.filePath("replayed.pdf");
    ProgramRun run = runReader({"--model", "fp700", "--port", emulator.address(), "--format", "pdf",
                                "--out", live, "--image", image});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The expected hash comes from the program's own check of the image, so it need not be fixed
    // in the test.
    run = runReader({"--verify-image", image});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const qsizetype at = run.out.indexOf("sha256: ");
    // indexOf gives -1 when the label is absent; the cut below would then start at byte 7 and take
    // unrelated text.
    ASSERT_GE(at, 0) << run.out.constData();
    // Skips the 8 characters of "sha256: " and takes 64 hex digits, 256 bits at 4 bits a digit.
    // The search is case-sensitive and the report has the hash in capitals, hence toUpper.
    const QString hash = QString::fromLatin1(run.out.mid(at + 8, 64)).toUpper();
    // A replay needs neither model nor port.
    run = runReader({"--from-image", image, "--format", "pdf", "--out", replayed});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    for (const QString& pdf : {live, replayed}) {
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("SHA-256 εικόνας μνήμης"))) << text.toStdString();
        EXPECT_TRUE(text.contains(hash)) << hash.toStdString() << "\n" << text.toStdString();
    }
}

// The report names the business as the printer prints it (the fixture's headers through time,
// each with the Z reports it stood over), who read, the time zone and the program, says that
// nothing was changed by hand, and ends; a replay of the read's image gives the same.
TEST(AuditRead, ThePdfStandsOnItsOwn) {
    EmulatorProcess emulator({"--fixture", "fp700-small", "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    QTemporaryDir dir;
    const QString image = dir.filePath("read.image");
    const QString live = dir.filePath("live.pdf");
    const QString replayed = dir.filePath("replayed.pdf");
    const QString reader = QStringLiteral("Μαρία Παπαδοπούλου");
    ProgramRun run = runReader({"--model", "fp700", "--port", emulator.address(), "--format", "pdf",
                                "--out", live, "--image", image, "--operator", reader});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The operator's name is given again, since the loop below looks for it in both reports.
    run = runReader(
        {"--from-image", image, "--format", "pdf", "--out", replayed, "--operator", reader});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    for (const QString& pdf : {live, replayed}) {
        const QString text = pdfText(pdf);
        // "(UTC" and "Korvalen 0." are cut short on purpose of the match: the offset and the rest
        // of the version may vary without failing the test.
        for (const QString& expected :
             {QStringLiteral("ΦΑΡΜΑΚΕΙΟ ΚΩΝΣΤΑΝΤΙΝΟΥ"), QStringLiteral("ΤΣΙΜΙΣΚΗ 103"),
              QStringLiteral("ΑΦΜ 012345678"), QStringLiteral("ΔΟΥ Δ ΘΕΣΣΑΛΟΝΙΚΗΣ"),
              QStringLiteral("Ανάγνωση από"), reader, QStringLiteral("(UTC"),
              QStringLiteral("Korvalen 0."), QStringLiteral("Χωρίς χειροκίνητες αλλαγές"),
              QStringLiteral("Τέλος αναφοράς — 5 αναφορές Ζ"),
              QStringLiteral("Υπογραφή / Σφραγίδα"), QStringLiteral("Επικεφαλίδες")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                                 << text.toStdString();
        // \s+ allows any spacing between the columns. Street numbers 101 and 103 tell the two
        // headers apart, and the ranges 1–3 and 4–5 add up to the 5 reports of the closing line.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Ζ 1–3\\s+ΦΑΡΜΑΚΕΙΟ "
                                                                    "ΚΩΝΣΤΑΝΤΙΝΟΥ · ΤΣΙΜΙΣΚΗ 101"))))
            << "the header before the latest change, with its Z reports";
        EXPECT_TRUE(text.contains(QRegularExpression(
            QStringLiteral("Ζ 4–5\\s+ΦΑΡΜΑΚΕΙΟ ΚΩΝΣΤΑΝΤΙΝΟΥ · ΤΣΙΜΙΣΚΗ 103"))));
    }
}

// A read that fails writes no PDF either: the old file stays, and no temporary file is left.
TEST(AuditRead, AFailedReadWritesNoPdf) {
    EmulatorProcess emulator({"--fixture", "fp700-small", "--baud", "0", "--wrong-port", "error"});
    ASSERT_FALSE(emulator.address().isEmpty());
    QTemporaryDir dir;
    const QString out = dir.filePath("audit.pdf");
    // With a file already in place the test shows that its content survives, not just that no
    // report appears. It is closed before the run, so its bytes are on disk by then.
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older report");
    old.close();
    const ProgramRun run = runReader(
        {"--model", "fp700", "--port", emulator.address(), "--format", "pdf", "--out", out});
    EXPECT_EQ(run.exitCode, 3) << run.err.constData();
    EXPECT_EQ(readFileBytes(out), "an older report");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

}  // namespace
