/*
 * Starts the programs with one set of arguments at a time and judges them by exit status and by
 * the text they write. Tables of cases feed two parameterised suites: one for command lines that
 * must be refused, one for --help and --version, which must end with status 0. Two plain tests
 * cover the other side, options that are accepted, by letting the read go on until it fails at the
 * port. The status tells these apart: 1 is a refusal, 2 a port that could not be used. No case
 * needs a printer, real or emulated.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include "tests/e2e/ProcessRun.h"

// The three programs' command lines: what each refuses, and what it says on --help and
// --version. A refused command line ends at once with status 1, before any window or port.

namespace {

// The build passes the three paths in as macros, so the tests do not search the system for the
// programs.
const QString Read = QStringLiteral(KORVALEN_READ_PATH);
const QString Emulator = QStringLiteral(KORVALEN_EMU_PATH);
const QString Window = QStringLiteral(KORVALEN_PATH);

// A command line with exactly one thing to object to, as far as possible, and the words the
// program must use about it. The program is part of the case, so one test body serves all three.
struct RefusedCase {
    const char* legend;
    QString program;
    QStringList arguments;
    // Only a part of the output has to match, so a case can leave out a prefix, or a folder that
    // differs between machines, as the fixture cases do.
    QString message;  // on standard error
};

// Google Test numbers the cases, as in KorvalenEmu/Refused.IsAUsageErrorThatSaysWhy/0, which says
// little when one fails. The legend in each message names the case in words, and cases can be
// added or moved without renaming anything.
class Refused : public ::testing::TestWithParam<RefusedCase> {};

// Runs the program once and makes three checks. They are EXPECTs, so a run with the wrong status
// still shows whether the message was right.
TEST_P(Refused, IsAUsageErrorThatSaysWhy) {
    const RefusedCase& c = GetParam();
    const ProgramRun run = runProgram(c.program, c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.legend << "\n" << run.err.constData();
    // Standard error is decoded from UTF-8 first, because the expected message is a QString. On
    // failure the raw bytes are printed, to show what was said instead.
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(c.message)) << c.legend << "\n"
                                                                << run.err.constData();
    // korvalen-read writes its export to standard output when no --out is given, so a refusal must
    // leave that stream empty for whoever reads from it.
    EXPECT_TRUE(run.out.isEmpty()) << c.legend << "\n" << run.out.constData();
}

// A complete command line that would be accepted as it stands, so what a case adds is the only
// reason to refuse. Port 1 on the local machine is expected to have no listener: should an option
// be let through by mistake, the run ends with status 2 and the case fails on the status.
const QStringList ReadBase{"--model", "fp700", "--port", "rfc2217://127.0.0.1:1"};
// A folder that exists, so the refusal must come from what kind of file it is and not from a wrong
// path.
const QString FixtureFolder = QStringLiteral(KORVALEN_SOURCE_DIR "/emulator/fixtures");
// Its serialNumber field holds something other than text, which the last fixture case expects to
// be named.
const QString WrongTypeFixture =
    QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/wrong-type.json");

// COM0 and COM256 lie one step outside the range 1 to 255. COM-1 and com0: must still be taken for
// COM names and get the same message, with the name as it was typed. With no options at all, the
// port is what the program asks for, not the model. An empty value is refused in both spellings,
// --model= and --port "", and --format=log followed by --format csv counts as a repeat. "Missing
// value after" and "Unknown option" are the wording of Qt's command line parser; the other
// messages are the program's own.
INSTANTIATE_TEST_SUITE_P(
    KorvalenRead, Refused,
    ::testing::Values(
        RefusedCase{"no options", Read, {}, "--port is required"},
        RefusedCase{"no port", Read, {"--model", "fp700"}, "--port is required"},
        RefusedCase{"an unknown model",
                    Read,
                    {"--model", "fp900", "--port", "COM1"},
                    "--model takes auto, fp500, fp600 or fp700, not fp900"},
        RefusedCase{"a repeated model", Read, ReadBase + QStringList{"--model", "fp500"},
                    "--model is given more than once"},
        RefusedCase{
            "an empty model", Read, {"--model=", "--port", "COM1"}, "--model needs a value"},
        RefusedCase{
            "an empty port", Read, {"--model", "fp700", "--port", ""}, "--port needs a value"},
        RefusedCase{"a missing file name", Read, ReadBase + QStringList{"--out"},
                    "Missing value after '--out'"},
        RefusedCase{"an unknown format", Read, ReadBase + QStringList{"--format", "xml"},
                    "--format takes log, csv or pdf, not xml"},
        RefusedCase{"a repeated format", Read,
                    ReadBase + QStringList{"--format=log", "--format", "csv"},
                    "--format is given more than once"},
        RefusedCase{"an unknown option", Read, ReadBase + QStringList{"--baud", "9600"},
                    "Unknown option 'baud'"},
        RefusedCase{"a stray argument", Read, ReadBase + QStringList{"export.log"},
                    "unexpected argument: export.log"},
        RefusedCase{"COM0, below the first port",
                    Read,
                    {"--model", "fp700", "--port", "COM0"},
                    "--port takes COM1 to COM255, not COM0"},
        RefusedCase{"COM256, beyond the last port",
                    Read,
                    {"--model", "fp700", "--port", "COM256"},
                    "--port takes COM1 to COM255, not COM256"},
        RefusedCase{"a negative COM number",
                    Read,
                    {"--model", "fp700", "--port", "COM-1"},
                    "--port takes COM1 to COM255, not COM-1"},
        RefusedCase{"COM0: written as the window writes ports",
                    Read,
                    {"--model", "fp700", "--port", "com0:"},
                    "--port takes COM1 to COM255, not com0:"}));

// «Ανάγνωση από» for the report: any text up to 60 characters, no control characters.
INSTANTIATE_TEST_SUITE_P(
    KorvalenReadOperator, Refused,
    ::testing::Values(
        RefusedCase{"a name of 61 characters", Read,
                    ReadBase + QStringList{"--operator", QString(61, u'Ω')},
                    "--operator takes up to 60 characters without control characters"},
        RefusedCase{"a line feed", Read, ReadBase + QStringList{"--operator", "Maria\ncompare: x"},
                    "--operator takes up to 60 characters without control characters"},
        RefusedCase{"a tab", Read, ReadBase + QStringList{"--operator=a\tb"},
                    "--operator takes up to 60 characters without control characters"},
        RefusedCase{"an escape sequence", Read, ReadBase + QStringList{"--operator", "\x1b[2Jname"},
                    "--operator takes up to 60 characters without control characters"},
        RefusedCase{"an empty name", Read, ReadBase + QStringList{"--operator="},
                    "--operator needs a value"},
        RefusedCase{"beside --verify-image",
                    Read,
                    {"--verify-image", "x.image", "--operator", "Maria"},
                    "--verify-image takes no --operator"}));

// The archive's commands: each needs an archive, and takes nothing of a read it does not make.
INSTANTIATE_TEST_SUITE_P(
    KorvalenReadArchive, Refused,
    ::testing::Values(
        RefusedCase{"a list without an archive", Read, {"--archive-list"},
                    "--archive-list needs --archive or KORVALEN_ARCHIVE"},
        RefusedCase{"a check without an archive", Read, {"--archive-verify"},
                    "--archive-verify needs --archive or KORVALEN_ARCHIVE"},
        RefusedCase{"an archived read without an archive", Read, {"--from-archive", "CAS1"},
                    "--from-archive needs --archive or KORVALEN_ARCHIVE"},
        RefusedCase{"a list with a port", Read,
                    {"--archive", "a.sqlite", "--archive-list", "--port", "COM1"},
                    "--archive-list takes no --port"},
        RefusedCase{"a check with a list", Read,
                    {"--archive", "a.sqlite", "--archive-verify", "--archive-list"},
                    "--archive-list takes no --archive-verify"},
        RefusedCase{"an archived read with a port", Read,
                    {"--archive", "a.sqlite", "--from-archive", "CAS1", "--port", "COM1"},
                    "--from-archive takes no --port"},
        RefusedCase{"an archived read kept as an image", Read,
                    {"--archive", "a.sqlite", "--from-archive", "CAS1", "--image", "x.image"},
                    "--from-archive takes no --image"},
        RefusedCase{"a day without an archived read", Read,
                    ReadBase + QStringList{"--at", "2026-01-31"}, "--at needs --from-archive"},
        RefusedCase{"a day that is none", Read,
                    {"--archive", "a.sqlite", "--from-archive", "CAS1", "--at", "2026-02-30"},
                    "--at takes a day as YYYY-MM-DD, not 2026-02-30"},
        RefusedCase{"an empty archive", Read, ReadBase + QStringList{"--archive", " "},
                    "--archive takes a file or a postgresql:// address"},
        RefusedCase{"the new Z reports without an archive", Read,
                    ReadBase + QStringList{"--new-only"},
                    "--new-only needs --archive or KORVALEN_ARCHIVE"},
        RefusedCase{"the new Z reports of an image", Read,
                    {"--archive", "a.sqlite", "--new-only", "--from-image", "x.image"},
                    "--new-only takes no --from-image"},
        RefusedCase{"an image check with an archive", Read,
                    {"--verify-image", "x.image", "--archive", "a.sqlite"},
                    "--verify-image takes no --archive"}));

// Many of these sit just past a limit: 10000 for 9999, 256 for 255, 0 for a block of at least 1.
// --seed and --drop-after name no upper limit, so only negative numbers are tried. A fixture rules
// out --generate and --seed altogether, but --model only when it contradicts the fixture, as fp700
// does for fp500-small. In the repeated --baud both 9600 and 0 are in range, so the repeat alone
// is refused. K:0 gets the same message as K without a code. The models listed here do not include
// auto, which korvalen-read does take.
INSTANTIATE_TEST_SUITE_P(
    KorvalenEmu, Refused,
    ::testing::Values(RefusedCase{"a speed that is no number",
                                  Emulator,
                                  {"--baud", "abc"},
                                  "--baud takes a whole number from 0 to 4000000, not abc"},
                      RefusedCase{"a memory size that is no number",
                                  Emulator,
                                  {"--generate", "abc"},
                                  "--generate takes a whole number from 0 to 9999, not abc"},
                      RefusedCase{"a memory larger than the printer's",
                                  Emulator,
                                  {"--generate", "10000"},
                                  "--generate takes a whole number from 0 to 9999, not 10000"},
                      RefusedCase{"a corruption rate above 1",
                                  Emulator,
                                  {"--corrupt", "5"},
                                  "--corrupt takes a share from 0 to 1, not 5"},
                      RefusedCase{"a negative loss rate",
                                  Emulator,
                                  {"--loss", "-1"},
                                  "--loss takes a share from 0 to 1, not -1"},
                      RefusedCase{"a model the fixture overrides",
                                  Emulator,
                                  {"--fixture", "fp500-small", "--model", "fp700"},
                                  "the fixture fp500-small is an FP-500, not --model fp700"},
                      RefusedCase{"a generated size beside a fixture",
                                  Emulator,
                                  {"--fixture", "fp500-small", "--generate", "5"},
                                  "--fixture excludes --generate and --seed"},
                      RefusedCase{"a seed beside a fixture",
                                  Emulator,
                                  {"--fixture", "fp500-small", "--seed", "3"},
                                  "--fixture excludes --generate and --seed"},
                      RefusedCase{"an unknown model",
                                  Emulator,
                                  {"--model", "fp900"},
                                  "--model takes fp500, fp600 or fp700, not fp900"},
                      RefusedCase{"a port beyond 65535",
                                  Emulator,
                                  {"--port", "70000"},
                                  "--port takes a whole number from 0 to 65535, not 70000"},
                      RefusedCase{"an adapter latency beyond an FTDI chip's timer",
                                  Emulator,
                                  {"--adapter-latency", "256"},
                                  "--adapter-latency takes a whole number from 0 to 255, not 256"},
                      RefusedCase{"an empty block",
                                  Emulator,
                                  {"--chunk", "0"},
                                  "--chunk takes a whole number from 1 to 900, not 0"},
                      RefusedCase{"a negative seed",
                                  Emulator,
                                  {"--seed", "-3"},
                                  "--seed takes a whole number from 0, not -3"},
                      RefusedCase{"a negative frame count",
                                  Emulator,
                                  {"--drop-after", "-1"},
                                  "--drop-after takes a whole number from 0"},
                      RefusedCase{"a command failure without a code",
                                  Emulator,
                                  {"--fail-command", "K"},
                                  "--fail-command takes PREFIX:CODE"},
                      RefusedCase{"a command failure with code 0, which means no failure",
                                  Emulator,
                                  {"--fail-command", "K:0"},
                                  "--fail-command takes PREFIX:CODE"},
                      RefusedCase{"an unknown wrong-port behaviour",
                                  Emulator,
                                  {"--wrong-port", "maybe"},
                                  "--wrong-port takes unanswered or error"},
                      RefusedCase{"a repeated speed",
                                  Emulator,
                                  {"--baud", "9600", "--baud=0"},
                                  "--baud is given more than once"},
                      RefusedCase{"an empty frame log",
                                  Emulator,
                                  {"--frame-log="},
                                  "--frame-log needs a value"}));

// A fixture is read only from a regular file, and only with each field of its own type.
INSTANTIATE_TEST_SUITE_P(
    KorvalenEmuFixtures, Refused,
    ::testing::Values(RefusedCase{"a device as the fixture",
                                  Emulator,
                                  {"--fixture", "/dev/null"},
                                  "cannot load /dev/null: /dev/null is not a regular file"},
                      RefusedCase{"a folder as the fixture",
                                  Emulator,
                                  {"--fixture", FixtureFolder},
                                  "emulator/fixtures is not a regular file"},
                      RefusedCase{"a fixture field of the wrong type",
                                  Emulator,
                                  {"--fixture", WrongTypeFixture},
                                  "wrong-type.json: serialNumber is not a text"}));

// The unknown dialog is given together with --screenshot, so its name is the only thing wrong; the
// message lists the accepted names in a fixed order, and a new dialog means a change here.
// --auto-read alone is refused because it depends on --screenshot. --port belongs to the other two
// programs, and here it is unknown to the parser.
INSTANTIATE_TEST_SUITE_P(
    Korvalen, Refused,
    ::testing::Values(
        RefusedCase{"an unknown option", Window, {"--port", "COM1"}, "Unknown option 'port'"},
        RefusedCase{"a read without a picture",
                    Window,
                    {"--auto-read"},
                    "--auto-read goes with --screenshot"},
        RefusedCase{"a dialog it does not know",
                    Window,
                    {"--screenshot", "/tmp/korvalen-never.png", "--dialog", "settings"},
                    "--dialog takes save, print-preview, print, page-setup, guide, "
                    "guide-messages, about, what-to-do, archive, with --screenshot"},
        RefusedCase{
            "an empty picture name", Window, {"--screenshot="}, "--screenshot needs a value"},
        RefusedCase{"two pictures",
                    Window,
                    {"--screenshot", "a.png", "--screenshot", "b.png"},
                    "--screenshot is given more than once"}));

// What a program's help must and must not mention. The phrases are chosen for facts a user relies
// on, such as defaults, ranges and exit statuses, and leave the rest of the wording free.
struct HelpCase {
    const char* legend;
    QString program;
    // Each of these must be found. Write them with single spaces, because the help text is
    // searched after its line breaks and indents are collapsed.
    QStringList says;
    // None of these may be found. It is for options that the program takes but does not list.
    QStringList keepsQuiet;
};

// Kept apart from Refused because the expectations are reversed: status 0, and the text on
// standard output.
class Help : public ::testing::TestWithParam<HelpCase> {};

// Starts the program twice, once for --help and once for --version, since each option ends its
// run.
TEST_P(Help, ListsTheOptionsWithTheirDefaultsAndEndsWell) {
    const HelpCase& c = GetParam();
    const ProgramRun run = runProgram(c.program, {"--help"});
    EXPECT_EQ(run.exitCode, 0) << c.legend << "\n" << run.err.constData();
    // The parser wraps long descriptions and indents the next line, so a phrase can be split
    // anywhere. simplified() turns every run of white space into one space: "0 to\n    9999"
    // becomes "0 to 9999" and can be found.
    const QString help = QString::fromUtf8(run.out).simplified();
    for (const QString& text : c.says)
        EXPECT_TRUE(help.contains(text)) << c.legend << ": " << qPrintable(text);
    // The search is for plain text anywhere in the help, so an option named in another option's
    // description would fail this too.
    for (const QString& text : c.keepsQuiet)
        EXPECT_FALSE(help.contains(text)) << c.legend << ": " << qPrintable(text);

    const ProgramRun version = runProgram(c.program, {"--version"});
    EXPECT_EQ(version.exitCode, 0) << c.legend;
    // The version line starts with the program's file name and a space. The space matters: without
    // it, "korvalen" would also match a line that starts with "korvalen-read".
    EXPECT_TRUE(version.out.startsWith(QFileInfo(c.program).fileName().toUtf8() + ' '))
        << c.legend << ": " << version.out.constData();
}

// The ranges 0 to 9999, 1 to 900, 0 to 1 and 0 to 255 are also quoted by the refusals of
// korvalen-emu above, so a changed limit has to be changed in both tables. Only the window program
// has options to keep quiet about: the three in its last list are accepted, as its refusals above
// show, but are left out of its help. For the other two programs that list is empty.
INSTANTIATE_TEST_SUITE_P(
    AllPrograms, Help,
    ::testing::Values(
        HelpCase{"korvalen-read",
                 Read,
                 {"fp500 or fp600 for the FP-500/FP-600 family", "an FP-600 is read as an FP-500",
                  "--format <format>", "log", "csv", "pdf", "Default: log.",
                  "Exit status: 0 done", "--archive <location>", "Default: KORVALEN_ARCHIVE",
                  "8 the archive could not be opened", "--archive-list", "--archive-verify",
                  "--from-archive <serial>", "--at <day>", "--new-only"},
                 {}},
        HelpCase{"korvalen-emu",
                 Emulator,
                 {"0 to 9999. Default: 300", "Default: 38400.", "1 to 900. Default: 256.",
                  "0 to 1. Default: 0.", "in ms, 0 to 255 (0: no adapter)", "packets of 62 bytes",
                  "with or without its read/write letter: K, S, F001, I, "
                  "or wK, rI"},
                 {}},
        HelpCase{"korvalen",
                 Window,
                 {"--help", "--version"},
                 {"--screenshot", "--auto-read", "--dialog"}}));

// Options written as --name=value are the same as --name value; fp600 and --format csv or pdf
// pass the command line and the read goes on to the port, which nobody listens on.
TEST(Accepted, OptionsWithEqualsSignsReachThePort) {
    // The capitals in PDF are deliberate: the format's name is accepted in either case.
    for (const char* format : {"--format=csv", "--format=PDF"}) {
        const ProgramRun run =
            runProgram(Read, {"--model=fp600", "--port=rfc2217://127.0.0.1:1", format});
        // Status 2 and not 1 is the proof that the options were accepted: the command line was
        // passed and the port failed.
        EXPECT_EQ(run.exitCode, 2) << format << "\n" << run.err.constData();
        // The message confirms that it was the port that stopped the run, and not something else
        // with the same status.
        EXPECT_TRUE(run.err.contains("COM PORT ERROR")) << format << "\n" << run.err.constData();
    }
}

// Names the report may carry pass the command line: the read goes on to the port.
TEST(Accepted, OperatorNamesUpToSixtyCharacters) {
    // 60 characters is the longest name allowed, and 61 of the same letter are refused above. Ω
    // takes two bytes in UTF-8, so this name is 120 bytes long and shows that the limit counts
    // characters, not bytes. The other names bring in a space, digits, punctuation and two
    // alphabets in one name, which must all pass.
    for (const QString& name : {QStringLiteral("Μαρία Παπαδοπούλου"), QString(60, u'Ω'),
                                QStringLiteral("J. Smith (ΤΕΧΝ. 12/3)")}) {
        const ProgramRun run = runProgram(Read, ReadBase + QStringList{"--operator", name});
        // A refused name would give status 1, so the status alone decides. The name is printed on
        // failure, as the loop has no legend to tell the runs apart.
        EXPECT_EQ(run.exitCode, 2) << name.toStdString() << "\n" << run.err.constData();
    }
}

}  // namespace
