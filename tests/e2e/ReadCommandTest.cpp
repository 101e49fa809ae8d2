/*
 * Starts an emulator with a chosen memory and chosen faults, runs the reader against its address,
 * and checks the exit status, the messages and the export. Successful exports are compared with
 * the ".export" file stored beside the fixture. Failing reads must leave an earlier file
 * untouched, and refused destinations must leave the emulator's frame log empty. Most of the tests
 * are tables of cases run by one parameterised body, so a new situation usually needs a new row
 * and no new code.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "tests/e2e/ProcessRun.h"

// korvalen-read against korvalen-emu over a real RFC 2217 line on loopback.

namespace {

const QString FixtureDir = QStringLiteral(KORVALEN_SOURCE_DIR "/emulator/fixtures/");
// Written before the run by two tests for opposite ends: a successful read must replace it
// completely, a failed one must leave each byte of it.
const QByteArray OldContent = "an older export that must survive a failed read\r\n";

// Shared by the cases that end with status 3, whether the printer gave a wrong answer or none, so
// the wording is kept in one place.
QString wrongPortText() {
    return QStringLiteral(
        "Λανθασμένη συνδεσμολογία θύρας. Η ανάγνωση φορολογικής μνήμης μπορεί να γίνει μόνο από "
        "τη θύρα ΘΑΦΜ: Ο Φ/Μ δεν απάντησε όπως απαντά στη θύρα ΘΑΦΜ. Ελέγξτε ότι ο Φ/Μ είναι "
        "αναμμένος");
}

// One read that must succeed. `fixture` names both the emulator's memory and the expected export,
// and `model` is given apart from it because the two need not agree: "fp600" reads the fp500-small
// fixture, and "fp500" reads fp600-fresh.
struct SuccessCase {
    const char* legend;
    const char* fixture;
    const char* model;
    QStringList emulatorOptions;
    bool toFile;
};

class ReadSucceeds : public ::testing::TestWithParam<SuccessCase> {};

// Runs one emulator and one reader per case, then compares the bytes from wherever the export was
// sent. With corrupted or lost answers the expected bytes stay the same, so the reader has to
// recover without a trace in the export.
TEST_P(ReadSucceeds, WritesTheFixturesExportByteForByte) {
    const SuccessCase& c = GetParam();
    EmulatorProcess emulator(QStringList{"--fixture", c.fixture} + c.emulatorOptions);
    ASSERT_FALSE(emulator.address().isEmpty()) << c.legend;
    QTemporaryDir dir;
    const QString out = dir.filePath("export.log");
    QStringList arguments{"--model", c.model, "--port", emulator.address()};
    if (c.toFile) {
        // The destination already holds 147 bytes, three times the 49 of OldContent. Writing over
        // them without cutting the file would leave a tail behind the new export, and the FP-600
        // without Z reports must end with an empty file.
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(OldContent + OldContent + OldContent);  // longer than a small export
        old.close();
        arguments << "--out" << out;
    }
    const ProgramRun run = runReader(arguments);
    // Fatal, so that a failed read shows its messages and not a long mismatch of exports as well.
    ASSERT_EQ(run.exitCode, 0) << c.legend << "\n" << run.err.constData();
    const QByteArray expected = readFileBytes(FixtureDir + c.fixture + ".export");
    EXPECT_EQ(c.toFile ? readFileBytes(out) : run.out, expected) << c.legend;
    // With --out, the export must not appear on standard output too.
    if (c.toFile) {
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// Rows without "--baud 0" run at the emulator's paced speed and take longer. The row with
// corruption and loss passes a fixed noise seed and also cuts the answers into chunks, so joining
// pieces and asking again are tried in the same read.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, ReadSucceeds,
    ::testing::Values(
        SuccessCase{"FP-500 to a file, paced at 38400 bit/s", "fp500-small", "fp500", {}, true},
        SuccessCase{"FP-700 to standard output", "fp700-small", "fp700", {"--baud", "0"}, false},
        SuccessCase{"FP-700 through a USB adapter at its default latency",
                    "fp700-small",
                    "fp700",
                    {"--adapter-latency", "16"},
                    true},
        SuccessCase{"FP-700 with corrupted and lost answers",
                    "fp700-small",
                    "fp700",
                    {"--baud", "0", "--corrupt", "0.15", "--loss", "0.05", "--noise-seed", "9",
                     "--chunk", "61"},
                    true},
        SuccessCase{
            "fp600 names the FP-500/FP-600 family", "fp500-small", "fp600", {"--baud", "0"}, false},
        SuccessCase{"FP-600 without Z reports: an empty export",
                    "fp600-fresh",
                    "fp500",
                    {"--baud", "0"},
                    true}));

// One read that must fail. The rows use status 2 when the port does not open, 3 when the check for
// the right port fails, and 4 when the printer refuses a later command or the connection is lost
// during the read.
struct FailureCase {
    const char* legend;
    QStringList emulatorOptions;  // empty: no emulator; the port is given instead
    // Used only when emulatorOptions is empty; otherwise the emulator's own address replaces it.
    QString port;
    int exitCode;
    // Matched as a part of standard error, so a row can stop before text that varies, such as the
    // port number the emulator was given or the system's wording for a refused connection.
    QString message;
    // Settings as "NAME=value" for the reader alone; the COM7 row uses one to point that name at a
    // device path that does not exist.
    QStringList environment;
};

class ReadFails : public ::testing::TestWithParam<FailureCase> {};

// Every failure gives its exit status and message and leaves an existing file as it was.
TEST_P(ReadFails, ExitsWithItsStatusAndKeepsTheOldFile) {
    const FailureCase& c = GetParam();
    // Declared outside the `if` so that the emulator lives until the test ends; inside it, the
    // program would be killed before the reader connects.
    std::unique_ptr<EmulatorProcess> emulator;
    QString port = c.port;
    if (!c.emulatorOptions.isEmpty()) {
        emulator = std::make_unique<EmulatorProcess>(c.emulatorOptions);
        ASSERT_FALSE(emulator->address().isEmpty());
        port = emulator->address();
    }
    QTemporaryDir dir;
    const QString out = dir.filePath("export.log");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(OldContent);
    // Closed before the run so that the old content is on disk and not still in this QFile's
    // buffer.
    old.close();

    // The model is fp700 in all rows, which fits the fp700-small memory in `Memory`; a row with
    // another fixture would meet the check of the printer's type first.
    const ProgramRun run =
        runReader({"--model", "fp700", "--port", port, "--out", out}, c.environment);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.legend << "\n" << run.err.constData();
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(c.message)) << c.legend << "\n"
                                                                << run.err.constData();
    EXPECT_EQ(readFileBytes(out), OldContent) << c.legend;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no stray temporary file";
}

// The common start of the emulator's options; each row adds its fault behind it. "--baud 0" turns
// the pacing off, so these rows spend no time on line speed.
const QStringList Memory{"--fixture", "fp700-small", "--baud", "0"};

// "--fail-command" takes a command and the error code to answer it with: "rI:91" refuses the Z
// read with 91. The command decides the status, since a refusal here comes after the port check
// and gives 4, whereas the F001 rows further down fail the check itself and give 3.
INSTANTIATE_TEST_SUITE_P(
    QuickFailures, ReadFails,
    ::testing::Values(
        FailureCase{"connection refused",
                    {},
                    "rfc2217://127.0.0.1:1",
                    2,
                    QStringLiteral("COM PORT ERROR: Η θύρα δεν άνοιξε: ο διακομιστής της θύρας "
                                   "αρνήθηκε τη σύνδεση (rfc2217://127.0.0.1:1: "),
                    {}},
        FailureCase{"a device path that does not exist",
                    {},
                    "COM7",
                    2,
                    QStringLiteral("COM PORT ERROR: Η θύρα δεν άνοιξε: η συσκευή δεν υπάρχει "
                                   "(/nonexistent/ttyKorvalen: No such file or directory). "
                                   "Ελέγξτε ότι ο μετατροπέας USB είναι συνδεδεμένος"),
                    {"KORVALEN_COM7=/nonexistent/ttyKorvalen"}},
        FailureCase{"wrong port answering with an error",
                    Memory + QStringList{"--wrong-port", "error"},
                    {},
                    3,
                    wrongPortText(),
                    {}},
        FailureCase{"the Z read refused, named as the frame log prints it",
                    Memory + QStringList{"--fail-command", "rI:91"},
                    {},
                    4,
                    QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (91) Παρουσιάσθηκε πρόβλημα στην "
                                   "εκτυπωτική κεφαλή: Ελέγξτε την κεφαλή εκτύπωσης"),
                    {}},
        // An error answer carries none of the data asked for: read as data it would give an
        // empty table or counts of 0.
        FailureCase{"the status refresh answered with paper end",
                    Memory + QStringList{"--fail-command", "S:92"},
                    {},
                    4,
                    QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (92) Τέλος χαρτιού: Βάλτε χαρτί στον "
                                   "Φ/Μ και διαβάστε ξανά."),
                    {}},
        FailureCase{"the header-change read refused",
                    Memory + QStringList{"--fail-command", "L:103"},
                    {},
                    4,
                    QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (103) Λανθασμένος χαρακτήρας"),
                    {}},
        FailureCase{"the fault read refused",
                    Memory + QStringList{"--fail-command", "N:103"},
                    {},
                    4,
                    QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (103) Λανθασμένος χαρακτήρας"),
                    {}},
        FailureCase{"connection dropped in the middle of the Z read",
                    Memory + QStringList{"--chunk", "40", "--drop-after", "20"},
                    {},
                    4,
                    QStringLiteral("error: Η σύνδεση με τη θύρα χάθηκε: ο διακομιστής της θύρας "
                                   "έκλεισε τη σύνδεση (rfc2217://127.0.0.1:"),
                    {}}));

// Error codes as the printer wrote them, past a byte's range too: cut to a byte, 256 and 768
// would pass the port check and 999 would be another printer's error; a code without a text is
// named as unknown. A serial number refused ends the read: no read stands without it.
INSTANTIATE_TEST_SUITE_P(
    ErrorCodesPastAByte, ReadFails,
    ::testing::Values(
        FailureCase{"the port check answered 256",
                    Memory + QStringList{"--fail-command", "F001:256"},
                    {},
                    3,
                    wrongPortText(),
                    {}},
        FailureCase{"the port check answered 768",
                    Memory + QStringList{"--fail-command", "F001:768"},
                    {},
                    3,
                    wrongPortText(),
                    {}},
        FailureCase{"the serial number answered 999",
                    Memory + QStringList{"--fail-command", "K:999"},
                    {},
                    4,
                    QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (999) άγνωστος κωδικός"),
                    {}},
        FailureCase{"the serial number answered 256",
                    Memory + QStringList{"--fail-command", "K:256"},
                    {},
                    4,
                    QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (256) άγνωστος κωδικός"),
                    {}},
        FailureCase{"the serial number answered paper end",
                    Memory + QStringList{"--fail-command", "K:92"},
                    {},
                    4,
                    QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (92) Τέλος χαρτιού: Βάλτε χαρτί στον "
                                   "Φ/Μ και διαβάστε ξανά."),
                    {}},
        FailureCase{"the status refresh answered 768",
                    Memory + QStringList{"--fail-command", "S:768"},
                    {},
                    4,
                    QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (768) άγνωστος κωδικός"),
                    {}}));

// Each of these waits out the protocol's own time-outs (8 transmissions of a second, or 10 s
// for CTS), so ctest runs them as entries of their own, side by side.
INSTANTIATE_TEST_SUITE_P(
    SilentPrinter, ReadFails,
    ::testing::Values(FailureCase{
        "silent printer", Memory + QStringList{"--silent"}, {}, 3, wrongPortText(), {}}));
// The 10 s wait for CTS is the one that runs out here, yet status and text are the same as for a
// silent printer.
INSTANTIATE_TEST_SUITE_P(
    NoCts, ReadFails,
    ::testing::Values(FailureCase{
        "CTS never rises", Memory + QStringList{"--no-cts"}, {}, 3, wrongPortText(), {}}));
// The emulator runs and its port opens, so the missing answer must be reported as a wrong port,
// status 3, and not as a port that failed to open, status 2.
INSTANTIATE_TEST_SUITE_P(WrongPortSilent, ReadFails,
                         ::testing::Values(FailureCase{
                             "wrong port leaving F unanswered",
                             Memory + QStringList{"--wrong-port", "unanswered"},
                             {},
                             3,
                             wrongPortText(),
                             {}}));

// --model auto, the default, reads the type from the printer's answer to its last Z and says
// which; a named type that is not the printer's ends the read, naming the one to give.
struct TypeCase {
    const char* legend;
    const char* fixture;
    // Empty leaves --model out altogether, which must act like "--model auto".
    QStringList modelOptions;
    int exitCode;
    QString message;  // on standard error
    bool notedOnly;   // the message is an info line and the export is the fixture's
};

class PrinterTypeFromTheAnswer : public ::testing::TestWithParam<TypeCase> {};

// Follows one rule through four rows: a type left open is found and announced with status 0, a
// type named wrongly is refused with status 4 and the right name in the message.
TEST_P(PrinterTypeFromTheAnswer, IsReadOrRefused) {
    const TypeCase& c = GetParam();
    EmulatorProcess emulator({"--fixture", c.fixture, "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    // No --out is given, so the export arrives in run.out and can be compared directly.
    const ProgramRun run = runReader(c.modelOptions + QStringList{"--port", emulator.address()});
    const QString err = QString::fromUtf8(run.err);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.legend << "\n" << run.err.constData();
    EXPECT_TRUE(err.contains(c.message)) << c.legend << "\n" << run.err.constData();
    // Decoded as the wrong type, the last Z's fields would not convert on the way.
    EXPECT_FALSE(err.contains(QStringLiteral("Σφάλμα στη μετατροπή"))) << c.legend;
    // The refused rows have no export to compare; their status and message are the whole result.
    if (c.notedOnly) {
        EXPECT_EQ(run.out, readFileBytes(FixtureDir + c.fixture + ".export")) << c.legend;
    }
}

// Both directions of a wrong name are tried, FP-700 as fp500 and FP-500 as fp700. The first row of
// the two pins the full Greek text, the second just the option to give instead.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, PrinterTypeFromTheAnswer,
    ::testing::Values(
        TypeCase{"an FP-700 without --model",
                 "fp700-small",
                 {},
                 0,
                 QStringLiteral("info: printer Casio FP700 (fp700)\n"),
                 true},
        TypeCase{"an FP-500 with --model auto",
                 "fp500-small",
                 {"--model", "auto"},
                 0,
                 QStringLiteral("info: printer Casio FP500 / FP600 (fp500)\n"),
                 true},
        TypeCase{"an FP-700 named fp500",
                 "fp700-small",
                 {"--model", "fp500"},
                 4,
                 QStringLiteral("Ο Φ/Μ είναι Casio FP700: επιλέξτε «Casio FP700» στη λίστα «Τύπος "
                                "Φ/Μ» και διαβάστε ξανά. (--model fp700)"),
                 false},
        TypeCase{"an FP-500 named fp700",
                 "fp500-small",
                 {"--model", "fp700"},
                 4,
                 QStringLiteral("(--model fp500)"),
                 false}));

// Without a Z report the answer tells nothing: no type is named, the read goes on as fp500.
TEST(PrinterTypeFromTheAnswer, IsNotNamedWithoutAZReport) {
    // A plain TEST beside the parameterised suite of the same name: the generated tests carry the
    // "EndToEnd/" prefix, so the two do not clash.
    EmulatorProcess emulator({"--fixture", "fp600-fresh", "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    const ProgramRun run = runReader({"--port", emulator.address()});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // Only the announcement must be missing; the read itself succeeds, and its export must still
    // equal the fixture's.
    EXPECT_FALSE(run.err.contains("info: printer")) << run.err.constData();
    EXPECT_EQ(run.out, readFileBytes(FixtureDir + "fp600-fresh.export"));
}

// Covers two kinds of failure with different statuses: 1 for a command line that cannot be used, 5
// for a destination that cannot be written.
TEST(ReadCommandLine, UsageAndUnwritableFile) {
    // These two runs come before the emulator is started because they need no printer: the first
    // has no arguments, the second names an unknown model.
    EXPECT_EQ(runReader({}).exitCode, 1);
    EXPECT_EQ(runReader({"--model", "fp900", "--port", "COM1"}).exitCode, 1);
    EmulatorProcess emulator(Memory);
    ASSERT_FALSE(emulator.address().isEmpty());
    const ProgramRun run = runReader({"--model", "fp700", "--port", emulator.address(), "--out",
                                      "/nonexistent-korvalen-dir/export.log"});
    EXPECT_EQ(run.exitCode, 5) << run.err.constData();
    // The message has to name the path, so the user can see which destination was refused.
    EXPECT_TRUE(run.err.contains("/nonexistent-korvalen-dir/export.log"));
}

// --out is looked at before the read: a destination that cannot be written ends the program
// with status 5 before a single frame goes to the printer; one that can is written as before.
struct OutCase {
    const char* legend;
    // Returns an empty string when the destination could not be set up, which stops the test
    // before any program is started.
    std::function<QString(const QDir&)> make;  // the destination, made inside a fresh folder
    int exitCode;
    QString message;
    bool written;      // the export reaches the destination
    bool readerFirst;  // a reader has the pipe open before the program starts
};

void PrintTo(const OutCase& c, std::ostream* os) {
    *os << c.legend;
}

// Gives an empty path when mkfifo fails, as OutCase::make requires. Two rows share this function
// and differ only in whether a reader has the pipe open.
QString makeFifo(const QDir& dir) {
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    return ::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0 ? fifo : QString();
}

class OutDestination : public ::testing::TestWithParam<OutCase> {};

// The emulator's frame log is the proof of the order: if the destination is refused, the log must
// exist and be empty, so a check made after the first command would fail here even with the right
// status and message.
TEST_P(OutDestination, IsCheckedBeforeTheRead) {
    const OutCase& c = GetParam();
    QTemporaryDir dir;
    const QString out = c.make(QDir(dir.path()));
    ASSERT_FALSE(out.isEmpty());
    const QString frameLog = dir.filePath(QStringLiteral("frames.log"));
    EmulatorProcess emulator({"--fixture", "fp500-small", "--baud", "0", "--frame-log", frameLog});
    ASSERT_FALSE(emulator.address().isEmpty());

    // The pipe's reader opens it first, as `cat pipe &` before the program would.
    const int reader =
        c.readerFirst ? ::open(out.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK) : -1;
    // O_NONBLOCK lets the open above return although no writer exists yet; a blocking open would
    // wait for the reader program, which starts only below. The comparison also holds for the
    // other rows, where the descriptor stays at -1.
    ASSERT_EQ(reader >= 0, c.readerFirst);
    // The pipe is not drained until this call returns, so the whole export has to fit in the
    // pipe's buffer. A fixture with a larger export would block the program until runProgram's
    // time-out.
    const ProgramRun run =
        runReader({"--model", "fp500", "--port", emulator.address(), "--out", out});
    QByteArray piped;
    if (reader >= 0) {
        char buffer[4096];
        // The program has ended and closed its end by now, so read gives the buffered bytes and
        // then 0, which ends the loop. The descriptor opened before the run is what kept those
        // bytes in the pipe.
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) piped.append(buffer, n);
        ::close(reader);
    }

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(c.message)) << run.err.constData();
    // readFileBytes gives "<missing>" for a log that was never made, so the check for an empty log
    // also fails if the emulator did not create the file.
    const QByteArray frames = readFileBytes(frameLog);
    if (c.written) {
        EXPECT_FALSE(frames.isEmpty());
        const QByteArray expected = readFileBytes(FixtureDir + "fp500-small.export");
        // What can be compared depends on the destination: a pipe by the bytes drained above, a
        // regular file by reading it back. /dev/null is neither and keeps nothing, so there the
        // status and the frame log have to do.
        if (reader >= 0) {
            EXPECT_EQ(piped, expected);
        } else if (QFileInfo(out).isFile()) {
            EXPECT_EQ(readFileBytes(out), expected);
        }
    } else {
        EXPECT_TRUE(frames.isEmpty()) << "the printer was spoken to:\n" << frames.constData();
    }
}

// The two pipe rows show that the kind of destination does not decide alone: without a reader the
// pipe is refused with 5, with one it takes the full export and gives 0.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, OutDestination,
    ::testing::Values(
        OutCase{"a folder that does not exist",
                [](const QDir& dir) { return dir.filePath("no-such-folder/export.log"); }, 5,
                QStringLiteral("error: cannot write "), false, false},
        OutCase{"a regular file where the folder should be",
                [](const QDir& dir) {
                    // Opening for writing creates "file", and the returned path then uses it as a
                    // folder, so the export can never be made there.
                    QFile file(dir.filePath("file"));
                    return file.open(QIODevice::WriteOnly) ? dir.filePath("file/export.log")
                                                           : QString();
                },
                5, QStringLiteral("file/export.log: "), false, false},
        OutCase{"a named pipe that no program reads", makeFifo, 5,
                QStringLiteral("error: Κανένα πρόγραμμα δεν διαβάζει από τον σωλήνα "), false,
                false},
        OutCase{"a named pipe with its reader", makeFifo, 0, {}, true, true},
        OutCase{"a device",
                [](const QDir&) { return QStringLiteral("/dev/null"); },
                0,
                {},
                true,
                false},
        OutCase{"a new file in a folder that exists",
                [](const QDir& dir) { return dir.filePath("export.log"); },
                0,
                {},
                true,
                false}));

}  // namespace
