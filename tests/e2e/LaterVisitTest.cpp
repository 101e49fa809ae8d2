/*
 * Runs the emulator and the reader as separate processes and checks the reader's exit status and
 * its "compare:" lines. Each read starts a fresh emulator, while the fixture's temporary folder
 * lasts for the whole test, so the image saved by the first read is still there for the later
 * ones. A plain test then gives the emulator option sets that it must refuse.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/e2e/ProcessRun.h"

// A later visit to the same printer through the programs: korvalen-emu with more Z reports and
// the same seed holds what the first visit read, and --tamper makes an old Z report read
// differently, which korvalen-read's comparison with the first visit's image names.

namespace {

const QString Emulator = QStringLiteral(KORVALEN_EMU_PATH);

// Keeps the comparison's own lines in their order, so that other messages on standard error do not
// disturb the exact checks on count and position.
QList<QByteArray> compareLines(const QByteArray& err) {
    QList<QByteArray> lines;
    for (const QByteArray& line : err.split('\n'))
        if (line.startsWith("compare:")) lines << line;
    return lines;
}

class LaterVisit : public ::testing::TestWithParam<const char*> {
  protected:
    // Reads the printer korvalen-emu makes of `options`, comparing with `earlier` when given.
    ProgramRun readVisit(const QStringList& options, const QString& image, const QString& earlier) {
        // Model and seed are fixed here, so visits within one test differ only by `options`.
        EmulatorProcess emulator(QStringList{"--model", GetParam(), "--seed", "5", "--baud", "0"} +
                                 options);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_FALSE(emulator.address().isEmpty());
        QStringList arguments{"--model",          GetParam(), "--port",
                              emulator.address(), "--out",    dir_.filePath("export.log")};
        if (!image.isEmpty()) arguments << "--image" << image;
        if (!earlier.isEmpty()) arguments << "--compare" << earlier;
        return runReader(arguments);
    }
    QTemporaryDir dir_;
};

TEST_P(LaterVisit, FindsTheFirstVisitUnchangedAndOnlyTheTamperedReportsChanged) {
    const QString first = dir_.filePath("first.image");
    const ProgramRun firstVisit = readVisit({"--generate", "30"}, first, {});
    ASSERT_EQ(firstVisit.exitCode, 0) << firstVisit.err.constData();

    // Reports 1 to 30 match the first image and 31 to 40 are the 10 new ones; new reports alone
    // keep the status at 0.
    const ProgramRun unchanged = readVisit({"--generate", "40"}, {}, first);
    EXPECT_EQ(unchanged.exitCode, 0) << unchanged.err.constData();
    EXPECT_EQ(compareLines(unchanged.err),
              QList<QByteArray>{"compare: 0 differences, 10 new Z reports"});

    // Z 7 and Z 9 both lie within the 30 reports of the first visit, so each edit counts as a
    // difference and not as a new report.
    const ProgramRun tampered = readVisit(
        {"--generate", "40", "--tamper", "7:gpn:123", "--tamper", "9:signature:EDITED"}, {}, first);
    EXPECT_EQ(tampered.exitCode, 6) << tampered.err.constData();
    const QList<QByteArray> lines = compareLines(tampered.err);
    ASSERT_EQ(lines.size(), 3) << tampered.err.constData();
    EXPECT_TRUE(lines[0].startsWith("compare: Z 7: GPN ") && lines[0].endsWith("→ 123"))
        << lines[0].constData();
    EXPECT_TRUE(lines[1].startsWith("compare: Z 9: DS ") && lines[1].contains("→ EDITED"))
        << lines[1].constData();
    EXPECT_EQ(lines[2], "compare: 2 differences, 10 new Z reports");
}

INSTANTIATE_TEST_SUITE_P(Models, LaterVisit, ::testing::Values("fp500", "fp700"));

struct RefusedTamper {
    QStringList arguments;
    QString message;
};

TEST(LaterVisitOptions, ATamperThatCannotBeMadeIsAUsageError) {
    // In the first case 21 is one past the last of the 20 generated reports.
    const RefusedTamper cases[] = {
        {{"--generate", "20", "--tamper", "21:gpn:1"},
         "--tamper 21:gpn:1: the memory has no Z report 21"},
        {{"--tamper", "3:colour:red"}, "--tamper 3:colour:red: no field colour"},
        {{"--tamper", "3"}, "--tamper takes Z:FIELD:VALUE, not 3"},
        {{"--model", "fp500", "--tamper", "3:counter5:1"}, "an FP-500 has no counter5"},
        {{"--image", "/nonexistent.image", "--tamper", "3:gpn:1"}, "--image excludes --tamper"},
    };
    for (const RefusedTamper& c : cases) {
        // An emulator that accepted the options and kept running would be killed at runProgram's
        // time-out, leaving exitCode at -1 and failing the check.
        const ProgramRun run = runProgram(Emulator, c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(c.message)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

}  // namespace
