/*
 * Runs the whole way of a read: the window, the CASIO driver on the device's thread, an emulated
 * printer, the grid and the saved file. A test first calls start or startWith, which makes the
 * window and waits for the connection, then reads and compares the table with an expected export
 * byte for byte. Other tests make the printer or the port fail, hold a read at a gate to stop it
 * or to change the lists meanwhile, or edit cells and watch the audit marks move.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ui/CursorStack.h"
#include "emulator/MemoryGenerator.h"
#include "readout/ConnectionTexts.h"
#include "readout/ReadTexts.h"
#include "readout/ZExport.h"
#include "tests/support/MessageCapture.h"
#include "tests/ui/PrinterTestSupport.h"
#include "tests/ui/RecordedCasioDevices.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ElidedLabel.h"
#include "ui/MessageWindows.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

// Reads an expected export from the program's resources. A missing one gives a marker text, which
// no comparison can take for an empty export.
QByteArray fixtureExport(const QString& name) {
    QFile file(QStringLiteral(":/emulator/fixtures/%1.export").arg(name));
    if (!file.open(QIODevice::ReadOnly)) return "<no fixture>";
    return file.readAll();
}

// The program's window, its CASIO drivers on the device's thread and an emulated printer at the
// end of every port. The engine is touched from the test only while the device is idle, or from
// its own hooks, which run on the device's thread.
class EmulatorReadTest : public WindowTest {
  protected:
    void TearDown() override {
        form_.reset();  // the devices and their ports go before the emulated printer
        printer_.reset();
        WindowTest::TearDown();
    }

    // The printer is made before the window connects. Tests that must change the printer before
    // the connection make it themselves and call startWith.
    void start(const QString& fixture, PrinterType type) {
        printer_ = std::make_unique<EmulatedPrinter>(fixture);
        startWith(type);
    }
    // Borrows the printer of a fixture and swaps its memory before the window connects, so already
    // the connection sees the new Z reports. The fixture's own reports are never read.
    void start(FiscalMemory memory, PrinterType type) {
        printer_ = std::make_unique<EmulatedPrinter>(QStringLiteral("fp500-small"));
        printer_->engine.memory() = std::move(memory);
        startWith(type);
    }
    // Program start: the window, then the first device selection, once its connection ended.
    void startWith(PrinterType type) {
        newWindow();
        captureModalMessages();
        form_->setDeviceMaker(made_.maker());
        form_->controls().printerTypeList->setCurrentIndex(int(type));
        selectAndWait(*form_);
    }

    // Starts a read and waits until the device's thread is held in its first block read.
    void readUntilHeld(QSignalSpy& ended) {
        // Set before the read starts, or the first block could pass before there is anything to
        // hold it.
        made_.holdNextBlock = true;
        form_->readFiscalMemory();
        // On a timeout this macro returns from the helper without a value, so the helper has to be
        // void; the calling test goes on, already marked as failed.
        QTRY_VERIFY_WITH_TIMEOUT(made_.gate.entered(), DeviceWaitMs);
        EXPECT_TRUE(ended.isEmpty());
    }
    // Gives the result of the read that the spy watched, once the device is idle again. The wait
    // for idleness matters when the end of the read sets off more work, such as list changes that
    // were put off.
    static ReadResult waitEnded(QSignalSpy& ended, MainWindow& form) {
        // wait() waits for a further signal, so it is called only while none has come; otherwise a
        // read that had already ended would run into the timeout.
        if (ended.isEmpty() && !ended.wait(DeviceWaitMs)) {
            ADD_FAILURE() << "the read did not end";
            // Some value must be returned after a timeout; the test has already failed by then.
            return ReadResult::CommunicationProblem;
        }
        EXPECT_TRUE(waitDeviceIdle(form));
        return ended.first().first().value<ReadResult>();
    }

    // Saves through the window with a dialog that gives a fixed path at once, then reads the file
    // back. If no file was written the marker "<not saved>" comes back, which keeps that apart
    // from an empty file.
    QByteArray savedExport() {
        const QString path = dir_.filePath("export.LOG");
        // path is captured by value because the window keeps this callback after the helper has
        // returned.
        form_->setSaveDialog(
            [path](QWidget*, const QString&, const SaveProposal&) { return path; });
        form_->saveToFile();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not saved>");
    }

    std::unique_ptr<EmulatedPrinter> printer_;
    RecordedCasioDevices made_;  // outlives the window
    // Removed together with its files when the fixture goes, so no export of an earlier test can
    // be taken for a new one.
    QTemporaryDir dir_;
};

// rows is the number of Z reports in the fixture. 0 also changes what FullRead expects of the
// save: no file at all.
struct FixtureCase {
    const char* fixture;
    PrinterType type;
    int rows;
};

class FullRead : public EmulatorReadTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(FullRead, FillsTheTableAndExportsItByteForByte) {
    const FixtureCase& c = GetParam();
    start(QString::fromLatin1(c.fixture), c.type);
    // Stops here if the port did not open, since the later differences would only be consequences
    // of that.
    ASSERT_TRUE(form_->controls().portErrorLabel->isHidden());
    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(form_->table().rowCount(), c.rows);
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), c.rows);
    // The second signature belongs to the FP700, so its column is hidden for the other type.
    EXPECT_EQ(form_->controls().grid->isColumnHidden(ZColumn::Ds2),
              c.type != PrinterType::CasioFp700);
    const QByteArray expected = fixtureExport(QString::fromLatin1(c.fixture));
    // Compared twice: here straight from the table, and below as the file the window saves, which
    // also covers the writing.
    EXPECT_EQ(exportZTable(form_->table()), expected);
    // A printer with no Z report yet leaves nothing to save: no empty file replaces an old one.
    EXPECT_EQ(savedExport(), c.rows > 0 ? expected : QByteArray("<not saved>"));
    EXPECT_EQ(screenCursor(), CursorId::Default);
    EXPECT_TRUE(form_->controls().readProgressBar->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FullRead,
                         ::testing::Values(FixtureCase{"fp500-small", PrinterType::CasioFp500, 7},
                                           FixtureCase{"fp700-small", PrinterType::CasioFp700, 5},
                                           FixtureCase{"fp600-fresh", PrinterType::CasioFp500, 0}),
                         [](const auto& info) {
                             // GoogleTest allows no hyphen in a test name, so "fp500-small"
                             // becomes "fp500small".
                             QString name = QString::fromLatin1(info.param.fixture);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

TEST_F(EmulatorReadTest, AFP700ReadKeepsTheSecondSignaturesBytes) {
    start(QStringLiteral("fp700-small"), PrinterType::CasioFp700);
    readAndWait(*form_);
    const std::vector<ZRow> rows = form_->table().rows();
    ASSERT_GE(rows.size(), 2u);
    // 0xFF and 0x81 are no characters in Windows-1253, so a detour through text that dropped or
    // replaced such bytes would show here.
    EXPECT_TRUE(rows[1].secondSignature.startsWith(QByteArray("\xFF\x81\xE1\xE2", 4)));
}

// The failures of the read against a printer that misbehaves after a good connection.
struct PrinterFailure {
    const char* name;
    // Set while the device is idle; hooks set here run on the device's thread.
    std::function<void(CasioEmulator&)> arrange;
    ShownMessage message;
};

class ReadAgainstAFailingPrinter : public EmulatorReadTest,
                                   public ::testing::WithParamInterface<PrinterFailure> {};

TEST_P(ReadAgainstAFailingPrinter, ShowsItsMessageAndAnEmptyTable) {
    start(QStringLiteral("fp500-small"), PrinterType::CasioFp500);
    // A row put in beforehand, so that the empty table at the end shows the read cleared it and
    // not that it was empty all along.
    form_->table().insert(ZRow{});
    GetParam().arrange(printer_->engine);
    // Asks only that the read did not succeed; the message compared next is what tells the cases
    // apart.
    EXPECT_NE(readAndWait(*form_), ReadResult::Done);
    EXPECT_EQ(shown_, std::vector<ShownMessage>{GetParam().message});
    EXPECT_EQ(form_->table().rowCount(), 0);
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), 0);
    EXPECT_EQ(screenCursor(), CursorId::Default);
    // The failing path must undo what the read set up: the hourglass here and the suspended table
    // updates below. Otherwise the window would stay busy or stop following its table.
    EXPECT_TRUE(screenCursors.cursors().empty());
    EXPECT_FALSE(form_->table().updatesSuspended());
}

// Expected when the read's port check gets no good answer; Communication is for a printer that
// answered the check and fell silent later.
const ShownMessage WrongPort{wrongPortText(), MessageKind::Warning};
const ShownMessage Communication{communicationProblemText(), MessageKind::Error};
const char* const BadCharacter = "Λανθασμένος χαρακτήρας στην μεταφορά δεδομένων στο Φορολ.Μηχ/σμό";

// Builds the expected text for an error answer. Code 5 gives "(5)" and its meaning, then a line
// break and the advice from printerErrorStepText(5).
ShownMessage printerError(int code, const char* meaning) {
    return {QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (%1) %2\r\n")
                    .arg(code)
                    .arg(QString::fromUtf8(meaning)) +
                printerErrorStepText(code),
            MessageKind::Error};
}

// Starts from default faults and lets the callback change one of them, so that a case in the table
// can state its fault within a single expression.
EmulatorFaults faults(std::function<void(EmulatorFaults&)> set) {
    EmulatorFaults faults;
    set(faults);
    return faults;
}

// The printer falls silent once it has started to answer the command `prefix`: its first
// answer to it goes out, nothing after.
std::function<void(CasioEmulator&)> silentOnceAsked(const QByteArray& prefix) {
    // prefix is captured by value because the returned function runs long after this call has
    // ended.
    return [prefix](CasioEmulator& engine) {
        engine.clearCommands();  // the connect asked for the last Z record already
        // Called for traffic in both directions, on the device's thread. Only the printer's own
        // bytes count, and only while the newest command starts with the prefix. With "L" the
        // answers to the "I" commands still go out; the first answer after an "L" command turns
        // the silence on, and what follows is lost.
        engine.onTrace = [&engine, prefix](bool fromHost, const QByteArray&) {
            const auto& commands = engine.commands();
            if (fromHost || commands.empty() || !commands.back().text.startsWith(prefix)) return;
            engine.setFaults(faults([](EmulatorFaults& f) { f.silent = true; }));
        };
    };
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadAgainstAFailingPrinter,
    ::testing::Values(
        PrinterFailure{"SilentLine",
                       [](CasioEmulator& e) {
                           e.setFaults(faults([](EmulatorFaults& f) { f.silent = true; }));
                       },
                       WrongPort},
        PrinterFailure{"NoCts",
                       [](CasioEmulator& e) {
                           e.setFaults(faults([](EmulatorFaults& f) { f.ctsNeverRises = true; }));
                       },
                       WrongPort},
        PrinterFailure{"OtherPortUnanswered",
                       [](CasioEmulator& e) {
                           e.setFaults(faults([](EmulatorFaults& f) {
                               f.wrongPortMode = EmulatorFaults::WrongPort::Unanswered;
                           }));
                       },
                       WrongPort},
        PrinterFailure{"OtherPortWithAnErrorCode",
                       [](CasioEmulator& e) {
                           // An error code given to the port check still means the wrong port. It
                           // must not turn into the printer error that the same kind of answer
                           // gives later in the read.
                           e.setFaults(faults([](EmulatorFaults& f) {
                               f.wrongPortMode = EmulatorFaults::WrongPort::ErrorCode;
                           }));
                       },
                       WrongPort},
        // The printer's error answer names what went wrong; read as data it would have made
        // an empty table or counts of 0.
        PrinterFailure{"ZRecordsRefused", [](CasioEmulator& e) { e.failCommand("I", 5); },
                       printerError(5, "άγνωστος κωδικός")},
        PrinterFailure{"StatusWithPaperEnd", [](CasioEmulator& e) { e.failCommand("S", 92); },
                       printerError(92, "Τέλος χαρτιού")},
        PrinterFailure{"HeaderChangesRefused", [](CasioEmulator& e) { e.failCommand("L", 103); },
                       printerError(103, BadCharacter)},
        PrinterFailure{"FaultRecordsRefused", [](CasioEmulator& e) { e.failCommand("N", 103); },
                       printerError(103, BadCharacter)},
        PrinterFailure{"LineLostDuringTheZRecords", silentOnceAsked("I"), Communication},
        PrinterFailure{"LineLostDuringTheHeaderChanges", silentOnceAsked("L"), Communication},
        PrinterFailure{"LineLostDuringTheFaultRecords", silentOnceAsked("N"), Communication},
        PrinterFailure{"PrinterSwitchedOff", [](CasioEmulator& e) { e.setPowered(false); },
                       WrongPort}),
    [](const auto& info) { return std::string(info.param.name); });

// A click on «Διακοπή» in the middle of the block read: the grid keeps every byte of the read
// before it, and the hourglass and the progress bar go.
TEST_F(EmulatorReadTest, AStopInTheBlockReadKeepsTheGridAndTakesTheHourglassAway) {
    printer_ = std::make_unique<EmulatedPrinter>(QStringLiteral("fp500-small"));
    // Set before the port is opened, which is why this test does not use start().
    printer_->burstSize = 16;
    startWith(PrinterType::CasioFp500);
    // The first read gives the rows that the stopped one must leave alone; checking them against
    // the fixture keeps the later comparison from passing on an empty table.
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    const QByteArray before = exportZTable(form_->table());
    ASSERT_EQ(before, fixtureExport(QStringLiteral("fp500-small")));

    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    readUntilHeld(ended);
    EXPECT_EQ(screenCursor(), CursorId::Busy);
    // Polled, because the bar does not have to be visible yet at the moment the device's thread
    // reaches the gate.
    QTRY_VERIFY_WITH_TIMEOUT(!form_->controls().readProgressBar->isHidden(), DeviceWaitMs);
    QTest::mouseClick(form_->controls().readButton, Qt::LeftButton);
    EXPECT_EQ(waitEnded(ended, *form_), ReadResult::Stopped);
    EXPECT_TRUE(shown_.empty());
    // Compared as an export, so a single changed byte would show even with the same number of
    // rows.
    EXPECT_EQ(exportZTable(form_->table()), before);
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), 7);
    EXPECT_EQ(screenCursor(), CursorId::Default);
    EXPECT_TRUE(screenCursors.cursors().empty());
    EXPECT_TRUE(form_->controls().readProgressBar->isHidden());
    EXPECT_EQ(form_->controls().readButton->text(), QStringLiteral("Ανάγνωση"));
}

TEST_F(EmulatorReadTest, ListChangesDuringTheReadAreCarriedOutOnceItEnds) {
    start(QStringLiteral("fp500-small"), PrinterType::CasioFp500);
    // Taken before the read, as the base for counting the devices made afterwards.
    const std::size_t madeBefore = made_.size();
    const RecordedCasioDevices::Made reading = made_.last();
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    readUntilHeld(ended);
    // Three choices by key while the read is held. They must be gathered into a single selection,
    // carried out with the final state of the three lists.
    QTest::keyClick(form_->controls().printerTypeList, Qt::Key_Down);
    QTest::keyClick(form_->controls().portList, Qt::Key_Down);
    QTest::keyClick(form_->controls().speedList, Qt::Key_Down);
    // Gives a change that is wrongly carried out at once the chance to happen before the two
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(*reading.alive) << "the reading device stays while the read runs";
    EXPECT_EQ(made_.size(), madeBefore) << "no device is made while the read runs";
    made_.gate.open();
    // waitEnded also waits for an idle device, so the selection that was put off, and the type
    // switch it leads to, are finished when it returns.
    EXPECT_EQ(waitEnded(ended, *form_), ReadResult::Done);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(exportZTable(form_->table()), fixtureExport(QStringLiteral("fp500-small")));
    EXPECT_FALSE(*reading.alive);
    // One new device for the three changes; the FP-500 that answers it is then made as its own.
    ASSERT_EQ(made_.size(), madeBefore + 2);
    // madeBefore is the index of the first device made after the read, because the list counts
    // from 0. It has the type, port and speed from the three lists.
    const DeviceChoice chosen = made_.all()[madeBefore].choice;
    EXPECT_EQ(chosen.type, PrinterType::CasioFp700);
    EXPECT_EQ(chosen.line.port, QStringLiteral("COM2:"));
    EXPECT_EQ(comNumberOf(chosen.line), 2);
    EXPECT_EQ(chosen.line.baud, 57600);
    // The emulated printer is still an FP-500, so its answer switches the type back, while the new
    // speed is kept.
    EXPECT_EQ(made_.last().choice.type, PrinterType::CasioFp500);
    EXPECT_EQ(made_.last().choice.line.baud, 57600);
    // One port for the device that read, and one for each of the two made after it.
    EXPECT_EQ(printer_->ports.size(), 3u);
}

TEST_F(EmulatorReadTest, ThousandsOfZReportsWithProgress) {
    GeneratorOptions options;
    options.model = PrinterModel::FP700;
    // Enough reports to need many blocks, so that progress is told again and again during a single
    // read.
    options.zReports = 2500;
    start(generateFiscalMemory(options), PrinterType::CasioFp700);
    int progressShown = 0;
    qint64 lastReceived = 0;
    // After the window's own handler of the same signal.
    QObject::connect(&form_->session(), &DeviceSession::progress, form_.get(),
                     [&](qint64 received, qint64) {
                         // Counts only the signals that come while the bar is visible, so more
                         // than 10 means the user could watch it advance.
                         if (!form_->controls().readProgressBar->isHidden()) ++progressShown;
                         lastReceived = received;
                     });
    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_TRUE(shown_.empty());
    const std::vector<ZRow> rows = form_->table().rows();
    ASSERT_EQ(rows.size(), 2500u);
    EXPECT_EQ(rows.front().number, 1);
    EXPECT_EQ(rows.back().number, 2500);
    EXPECT_GT(progressShown, 10);
    EXPECT_GT(lastReceived, 0);
    EXPECT_TRUE(form_->controls().readProgressBar->isHidden());
    // A row of the FP700 export takes 124 bytes, so 2500 rows make 310000. A row lost or written
    // twice would change the size.
    EXPECT_EQ(exportZTable(form_->table()).size(), 2500 * 124);
}

// A damaged FP-500 memory: the clock set back at Z 3, Z 5 and 6 lost, then a second Z 7 whose
// stamp does not convert.
FiscalMemory auditMemory() {
    // A file that cannot be loaded gives an empty memory, which the tests notice by their row
    // count or their export.
    return FiscalMemory::load(
               QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/fp500-audit.json"))
        .value_or(FiscalMemory{});
}

// Reads from the source tree, unlike fixtureExport, which reads the program's resources. The
// marker keeps a missing file from matching an empty result.
QByteArray sourceFile(const char* path) {
    QFile file(QStringLiteral(KORVALEN_SOURCE_DIR "/") + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST_F(EmulatorReadTest, MarksWhatAnAuditorMustLookAtAfterTheReadAndAfterEveryEdit) {
    start(auditMemory(), PrinterType::CasioFp500);
    readAndWait(*form_);
    ASSERT_EQ(form_->table().rowCount(), 7);
    QAbstractItemModel* grid = form_->controls().grid->model();
    // The explanation hangs on the Ds column, while the background colour is asked of the Z column
    // below.
    const auto tip = [grid](int row) {
        return grid->index(row, ZColumn::Ds).data(Qt::ToolTipRole).toString();
    };
    const auto marked = [grid](int row) {
        return grid->index(row, ZColumn::Z).data(Qt::BackgroundRole) ==
               QVariant(ZTableDisplay::markColour());
    };
    // Marked rows are counted, not findings: the second Z 7 has two findings but counts once, so
    // rows 2, 4 and 5 make 3.
    EXPECT_EQ(form_->controls().integrityLabel->text(),
              QStringLiteral("7 αναφορές Ζ, 3 σημάνσεις"));
    // Rows count from 0: row 2 is Z 3, row 4 the first Z 7 and row 5 the second one.
    EXPECT_EQ(tip(2), QStringLiteral("Ημερομηνία πριν από προηγούμενη αναφορά Ζ"));
    EXPECT_EQ(tip(4), QStringLiteral("Λείπουν οι αναφορές Ζ 5–6"));
    EXPECT_EQ(tip(5), QStringLiteral("Χωρίς ημερομηνία\nΗ αναφορά Ζ 7 υπάρχει ξανά"));
    for (int row = 0; row < 7; ++row) EXPECT_EQ(marked(row), row == 2 || row == 4 || row == 5);
    EXPECT_TRUE(tip(0).isEmpty());
    EXPECT_EQ(form_->controls().grid->currentIndex().row(), 6) << "the newest report is current";

    // The first Z 7 was Z 5: then only Z 6 is missing, before the second (undated) Z 7.
    ASSERT_TRUE(grid->setData(grid->index(4, ZColumn::Z), QStringLiteral("5")));
    // The summary is read only after pending events have run, since it need not change within
    // setData itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(form_->controls().integrityLabel->text(),
              QStringLiteral("7 αναφορές Ζ, 2 σημάνσεις; 1 αλλαγή με το χέρι"));
    EXPECT_FALSE(marked(4));
    EXPECT_EQ(tip(5), QStringLiteral("Χωρίς ημερομηνία\nΛείπει η αναφορά Ζ 6"));

    // The marks change no value and no byte of the export.
    ASSERT_TRUE(grid->setData(grid->index(4, ZColumn::Z), QStringLiteral("7")));
    QCoreApplication::processEvents();
    EXPECT_EQ(form_->controls().integrityLabel->text(), QStringLiteral("7 αναφορές Ζ, 3 σημάνσεις"))
        << "changed back: no change by hand";
    // The saved file must equal the one expected for the damaged memory, with no trace of the
    // marks or of the two edits.
    EXPECT_EQ(savedExport(), sourceFile("tests/e2e/fixtures/fp500-audit.export"));
}

TEST_F(EmulatorReadTest, ACleanMemorySaysSoAndMarksNothing) {
    start(QStringLiteral("fp700-small"), PrinterType::CasioFp700);
    // Connected but not yet read: the line already speaks of an empty table.
    EXPECT_EQ(form_->controls().integrityLabel->text(),
              QStringLiteral("0 αναφορές Ζ, καμία σήμανση"));
    readAndWait(*form_);
    EXPECT_EQ(form_->controls().integrityLabel->text(),
              QStringLiteral("5 αναφορές Ζ, καμία σήμανση"));
    EXPECT_FALSE(form_->controls().integrityLabel->isHidden());
}

TEST_F(EmulatorReadTest, TheNewestReportIsCurrentAndInViewAfterARead) {
    // The lambda is called on the spot, only to set one option within the expression; the rest
    // keep their defaults.
    FiscalMemory memory = generateFiscalMemory([] {
        GeneratorOptions options;
        options.zReports = 200;
        return options;
    }());
    start(std::move(memory), PrinterType::CasioFp500);
    // The window must be shown, because the view needs a real size and layout before the
    // rectangles below mean anything.
    form_->show();
    readAndWait(*form_);
    ZGrid* view = form_->controls().grid;
    ASSERT_EQ(view->model()->rowCount(), 200);
    // 200 rows are numbered 0 to 199, so the last one is current.
    EXPECT_EQ(view->currentIndex().row(), 199);
    // visualRect is given in the viewport's coordinates. A row that was current but not scrolled
    // to would lie below the viewport's rectangle.
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
}

struct SaveCase {
    const char* name;  // the file name the save dialog gives
    const char* expected;
};

class SaveAs : public EmulatorReadTest, public ::testing::WithParamInterface<SaveCase> {};

// The file type follows the name the dialog gives; the fixed-width file stays as it was.
TEST_P(SaveAs, WritesTheFileTypeItsNameSays) {
    start(auditMemory(), PrinterType::CasioFp500);
    readAndWait(*form_);
    // The name alone decides the file type here; the callback neither looks at the proposal nor
    // reports a chosen filter.
    const QString path = dir_.filePath(QLatin1String(GetParam().name));
    form_->setSaveDialog([path](QWidget*, const QString&, const SaveProposal&) { return path; });
    form_->saveToFile();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), sourceFile(GetParam().expected)) << GetParam().name;
}

// .LOG and .txt give the same fixed-width file, and .CSV in capitals counts like .csv. The tests
// are named by index because file names contain dots and hyphens, which GoogleTest does not allow.
INSTANTIATE_TEST_SUITE_P(
    Types, SaveAs,
    ::testing::Values(SaveCase{"FP500-600.LOG", "tests/e2e/fixtures/fp500-audit.export"},
                      SaveCase{"export.txt", "tests/e2e/fixtures/fp500-audit.export"},
                      SaveCase{"export.csv", "tests/e2e/fixtures/fp500-audit.csv"},
                      SaveCase{"EXPORT.CSV", "tests/e2e/fixtures/fp500-audit.csv"}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace

namespace {

// The read learns the last Z from the printer itself, right after the port check.
TEST_F(EmulatorReadTest, APrinterSilentAtConnectIsReadInFullOnceItAnswers) {
    printer_ = std::make_unique<EmulatedPrinter>(QStringLiteral("fp500-small"));
    EmulatorFaults silent;
    silent.silent = true;
    // Set before startWith, so the connection itself meets the silence and learns no last Z.
    printer_->engine.setFaults(silent);
    startWith(PrinterType::CasioFp500);
    ASSERT_EQ(form_->controls().connectionLabel->text(), printerSilentText(QStringLiteral("COM1:")))
        << "nothing answered at connect";
    // Default faults make the printer answer again. No device is selected anew, so the read that
    // follows works on the device that heard nothing at its connection.
    printer_->engine.setFaults({});
    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(exportZTable(form_->table()), fixtureExport(QStringLiteral("fp500-small")));
}

TEST_F(EmulatorReadTest, AZReportClosedAfterConnectingIsRead) {
    start(QStringLiteral("fp500-small"), PrinterType::CasioFp500);
    // A reference into the running engine, allowed because start has waited until the device is
    // idle.
    FiscalMemory& memory = printer_->engine.memory();
    // A copy of the newest report with the next number: the connection saw 7 as the last Z, and
    // the printer now holds 8. A read that relied on the number from the connection would stop at
    // 7.
    emu::ZReportRecord next = memory.zReports.back();
    next.zNo += 1;
    memory.zReports.push_back(next);
    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_TRUE(shown_.empty());
    ASSERT_EQ(form_->table().rowCount(), 8);
    EXPECT_EQ(form_->table().rows().back().number, 8);
}

TEST_F(EmulatorReadTest, AStatusThatCannotBeReadAfterThePortCheckIsACommunicationProblem) {
    start(QStringLiteral("fp500-small"), PrinterType::CasioFp500);
    // Forgets the commands of the connection, so that the hook below reacts to the port check of
    // the read.
    printer_->engine.clearCommands();
    // Silent from the moment the port check has been answered.
    printer_->engine.onTrace = [this](bool fromHost, const QByteArray&) {
        const auto& commands = printer_->engine.commands();
        // Only the printer's own bytes count. The answer to the check has then started out, and
        // the question about the status after it stays unanswered.
        if (!fromHost && !commands.empty() && commands.back().text == "F") {
            EmulatorFaults silent;
            silent.silent = true;
            printer_->engine.setFaults(silent);
        }
    };
    readAndWait(*form_);
    // The check was answered, so the port is right: the message must be the communication problem
    // and not the warning about the port.
    EXPECT_EQ(shown_,
              (std::vector<ShownMessage>{{communicationProblemText(), MessageKind::Error}}));
    EXPECT_EQ(form_->table().rowCount(), 0);
}

// A printer of the other type than the one chosen: its answer to the last Z at the connection
// tells it, and the window takes its type, says so and reads it, without a conversion warning.
struct OtherTypeCase {
    const char* fixture;
    PrinterType chosen;
    PrinterType found;
};

class ConnectionWithTheOtherTypeChosen : public EmulatorReadTest,
                                         public ::testing::WithParamInterface<OtherTypeCase> {};

TEST_P(ConnectionWithTheOtherTypeChosen, SwitchesTheTypeAndReadsThePrinter) {
    const OtherTypeCase& c = GetParam();
    start(QString::fromLatin1(c.fixture), c.chosen);
    // The list itself must move to the type found, not only the text in the strip.
    EXPECT_EQ(form_->controls().printerTypeList->currentIndex(), int(c.found));
    // The notice about the switch comes first and the usual line about the printer follows it, so
    // both facts are visible at once.
    EXPECT_TRUE(form_->controls().connectionLabel->text().startsWith(
        printerTypeSwitchedText(c.found) + QStringLiteral(" — ") + printerTypeName(c.found)))
        << form_->controls().connectionLabel->text().toStdString();
    EXPECT_EQ(deviceMessages_.messages(), std::vector<MessageCapture::Message>{})
        << "the other type's record was decoded";
    // The device made last belongs to the type found: the switch makes a new device instead of
    // changing the old one.
    EXPECT_EQ(made_.last().choice.type, c.found);

    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(form_->controls().grid->isColumnHidden(ZColumn::Ds2),
              c.found != PrinterType::CasioFp700);
    EXPECT_EQ(savedExport(), fixtureExport(QString::fromLatin1(c.fixture)));
}

INSTANTIATE_TEST_SUITE_P(Types, ConnectionWithTheOtherTypeChosen,
                         ::testing::Values(OtherTypeCase{"fp700-small", PrinterType::CasioFp500,
                                                         PrinterType::CasioFp700},
                                           OtherTypeCase{"fp500-small", PrinterType::CasioFp700,
                                                         PrinterType::CasioFp500}),
                         [](const auto& info) {
                             // The first five characters, such as "fp700" from "fp700-small", make
                             // a valid and distinct test name.
                             return std::string(info.param.fixture).substr(0, 5);
                         });

// Paper end: the printer answers, with an error. The strip says so from the connection on, and
// after the read says what the message says, never that nothing answered.
TEST_F(EmulatorReadTest, PaperEndIsToldAsTheMessageTellsIt) {
    printer_ = std::make_unique<EmulatedPrinter>(QStringLiteral("fp500-small"));
    // Set before the connection, so the error is already the answer when the strip is first
    // filled.
    printer_->engine.failCommand("S", 92);
    startWith(PrinterType::CasioFp500);
    const QString paperEnd = printerErrorStripText(92, QStringLiteral("Τέλος χαρτιού"));
    EXPECT_EQ(form_->controls().connectionLabel->text(), paperEnd);
    EXPECT_EQ(readAndWait(*form_), ReadResult::PrinterError);
    // The window shows the longer text with its advice, while the strip keeps the short form; both
    // name code 92.
    EXPECT_EQ(shown_, std::vector<ShownMessage>{printerError(92, "Τέλος χαρτιού")});
    EXPECT_EQ(form_->controls().connectionLabel->text(), paperEnd);
}

// The progress bar counts Z reports, not bytes, while the Z records come.
TEST_F(EmulatorReadTest, TheProgressCountsZReports) {
    printer_ = std::make_unique<EmulatedPrinter>(QStringLiteral("fp700-small"));
    // Set before startWith, because the port is opened there.
    printer_->burstSize = 16;
    startWith(PrinterType::CasioFp700);
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    readUntilHeld(ended);
    const QProgressBar* bar = form_->controls().readProgressBar;
    // While the gate holds the read the bar stays as it is, so its text can be looked at without a
    // race.
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), DeviceWaitMs);
    EXPECT_TRUE(bar->format().startsWith(QStringLiteral("Ζ "))) << bar->format().toStdString();
    // fp700-small holds 5 Z reports, so the total in the text is 5; a count in bytes would give
    // another number.
    EXPECT_TRUE(bar->format().contains(QStringLiteral(" από 5"))) << bar->format().toStdString();
    made_.gate.open();
    EXPECT_EQ(waitEnded(ended, *form_), ReadResult::Done);
}

// Without a Z report the answer cannot tell the types apart: the chosen one stays.
TEST_F(EmulatorReadTest, AFreshPrinterKeepsTheChosenType) {
    // The fixture is not an FP700, yet the chosen FP700 must stay: with no record to look at, a
    // switch would be a guess.
    start(QStringLiteral("fp600-fresh"), PrinterType::CasioFp700);
    EXPECT_EQ(form_->controls().printerTypeList->currentIndex(), int(PrinterType::CasioFp700));
    // The notice about a switch starts with this word, so its absence shows that none was
    // announced.
    EXPECT_FALSE(form_->controls().connectionLabel->text().startsWith(QStringLiteral("Βρέθηκε")));
}

}  // namespace

namespace {

// A line that went away is opened again by the next read, with the connection's settle.
TEST_F(EmulatorReadTest, ALostLineIsOpenedAgainByTheNextRead) {
    start(QStringLiteral("fp500-small"), PrinterType::CasioFp500);
    // The port that the connection opened last, taken while the device is idle.
    ScriptedSerialPort* port = printer_->lastPort();
    ASSERT_NE(port, nullptr);
    const QString reason = QStringLiteral("The remote host closed the connection");
    // On the port's own thread, as the system tells of it.
    QMetaObject::invokeMethod(port, [port, reason] { port->loseLine(reason); });
    // Besides checking the text, this makes sure the window knows of the loss before the read
    // starts; otherwise the read could run into the loss itself.
    QTRY_COMPARE_WITH_TIMEOUT(form_->controls().connectionLabel->text(), lineLostText(reason),
                              DeviceWaitMs);
    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(exportZTable(form_->table()), fixtureExport(QStringLiteral("fp500-small")));
    EXPECT_TRUE(form_->controls().portErrorLabel->isHidden());
}

TEST_F(EmulatorReadTest, APortThatFailedAtSelectionIsOpenedByTheRead) {
    printer_ = std::make_unique<EmulatedPrinter>(QStringLiteral("fp500-small"));
    printer_->failOpens = 2;  // both attempts of the connection
    startWith(PrinterType::CasioFp500);
    // Makes sure the connection really failed, as otherwise the read would have nothing to recover
    // from.
    ASSERT_FALSE(form_->controls().portErrorLabel->isHidden());
    // The two failures are used up, so the read's own attempt to open the port succeeds without a
    // new selection.
    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(exportZTable(form_->table()), fixtureExport(QStringLiteral("fp500-small")));
    EXPECT_TRUE(form_->controls().portErrorLabel->isHidden());
}

TEST_F(EmulatorReadTest, APortThatStillDoesNotOpenIsReportedAtOnceWithItsReason) {
    printer_ = std::make_unique<EmulatedPrinter>(QStringLiteral("fp500-small"));
    // More failures than the connection can use up, so the read's attempts fail as well. The
    // reason is not set here: the texts below count on EmulatedPrinter's default.
    printer_->failOpens = 100;
    startWith(PrinterType::CasioFp500);
    // Cleared just before the read, so that the empty list further down speaks of this read alone.
    printer_->engine.clearCommands();
    readAndWait(*form_);
    // One message that names the port's own reason. The general warning about the wrong port would
    // hide from the user why nothing was sent.
    EXPECT_EQ(shown_,
              (std::vector<ShownMessage>{
                  {portErrorText(QStringLiteral("Permission denied")), MessageKind::Error}}));
    EXPECT_TRUE(printer_->engine.commands().empty()) << "nothing was sent";
    EXPECT_FALSE(form_->controls().portErrorLabel->isHidden());
    EXPECT_EQ(form_->controls().portErrorLabel->toolTip(),
              portNotOpenedText(QStringLiteral("Permission denied")));
}

}  // namespace
