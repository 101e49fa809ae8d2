/*
 * Drives a real main window through reads of a printer's fiscal memory, with fake devices standing
 * in for the printer. The fixture builds the window, lets it make its first device and records
 * each message it shows. A test then changes that device's answers, starts a read and checks the
 * table, the grid, the cursor, the messages and the devices' call logs. Tests about what happens
 * during a read or a connect hold the device at a gate, act on the window meanwhile, open the gate
 * and wait for the end.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/CursorStack.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ReadTexts.h"
#include "serial/SerialDeviceWatch.h"
#include "serial/SerialDevices.h"
#include "tests/support/MessageCapture.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui_dialogs/ModalAnswer.h"
#include "ui/ElidedLabel.h"
#include "ui/KorvalenApplication.h"
#include "ui/MessageWindows.h"
#include "ui/ZGrid.h"

using namespace korvalen;

namespace {

// The window over fake devices on the device's thread: each new device has three Z records and
// is prepared further by `prepare_`; every modal message of the window is recorded (and
// answered at once).
class ReadActionTest : public ::testing::Test {
  protected:
    // The message windows exist before the main window and go after it. The messages, dialog and
    // device maker are set before the first selection, so the first device is already a fake one.
    // The closing wait means a test body starts with that device made and `current_` set.
    void SetUp() override {
        createMessageWindows();
        form_ = std::make_unique<MainWindow>();
        form_->setDeviceMessages(&deviceMessages_);
        form_->setMessageDialog([this](const QString& text, MessageKind kind) {
            shown_.push_back({text, kind});
            return 1;
        });
        form_->setDeviceMaker(
            fakeDeviceMaker(made_, [this](FakeDevice& device, const DeviceChoice&) {
                // Default answer, set before `prepare_` runs so that a test can replace it.
                device.onReadZRecords = [](std::int32_t, std::int32_t) {
                    return DeviceResult<FakeDevice::ZRecords>(zRecords(3));
                };
                if (prepare_) prepare_(device);
                // Stored last, so a device reached through `device()` has been fully prepared.
                current_ = &device;
            }));
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        selectAndWait(*form_);
    }
    void TearDown() override {
        // The window goes first, while everything it was given still exists: the message windows,
        // the capture and the recorded list.
        form_.reset();
        destroyMessageWindows();
        // No event loop runs between tests, so objects marked with deleteLater are deleted here
        // instead of lingering into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The newest device; set up between requests only (the next request is posted after it).
    FakeDevice& device() const { return *current_.load(); }

    ManualTickSource clock_;
    // The window holds a pointer to this, so it is declared ahead of `form_` and outlives it.
    MessageCapture deviceMessages_;
    std::unique_ptr<MainWindow> form_;
    std::shared_ptr<MadeDevices> made_ = std::make_shared<MadeDevices>();
    // Atomic because it is set where devices are made and read by the test. It is null until
    // SetUp's selection has made the first device, and `device()` dereferences it unchecked.
    std::atomic<FakeDevice*> current_{nullptr};
    // In order of appearance. Tests compare the whole list, so an extra message fails them as much
    // as a missing one.
    std::vector<ShownMessage> shown_;
    // Still empty when SetUp's device is made; a test that sets it affects only devices made
    // afterwards, such as by a new choice of port.
    std::function<void(FakeDevice&)> prepare_;
};

// A wrong port is only a warning, while a printer that does not answer is an error; the cases
// below compare both text and kind.
const ShownMessage WrongPort{wrongPortText(), MessageKind::Warning};
const ShownMessage Communication{communicationProblemText(), MessageKind::Error};

TEST_F(ReadActionTest, FillsTheTableAndShowsItsNewestRow) {
    form_->controls().grid->setCurrentIndex(form_->controls().grid->model()->index(0, 0));
    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(zColumnOf(form_->table()), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), 3);
    EXPECT_EQ(form_->controls().grid->currentIndex().row(), 2);
    // Connect belongs to the selection in SetUp; the read itself starts at CheckPort. The exact
    // order is checked, with port and status ahead of any records and the Z records asked for as
    // one range, 1 to 3.
    EXPECT_EQ(made_->last().log->calls(),
              (QStringList{"Connect", "CheckPort", "RefreshStatus", "ReadZRecords 1 3",
                           "ReadHeaderChanges", "ReadFaultRecords"}));
}

TEST_F(ReadActionTest, ShowsTheHourglassAndTheStopButtonWhileItRuns) {
    Gate gate;
    device().onReadZRecords = [&](std::int32_t, std::int32_t) {
        gate.pass();
        return DeviceResult<FakeDevice::ZRecords>(zRecords(3));
    };
    // The spy is in place before the read starts, so the end cannot slip by unseen.
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    form_->readFiscalMemory();
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), DeviceWaitMs);
    EXPECT_TRUE(form_->reading());
    EXPECT_EQ(screenCursor(), CursorId::Busy);
    EXPECT_EQ(form_->controls().readButton->text(), QStringLiteral("Διακοπή"));
    gate.open();
    // QSignalSpy::wait counts only signals that arrive while it waits. Nothing that processes
    // events may therefore stand between opening the gate and this line.
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    EXPECT_FALSE(form_->reading());
    EXPECT_EQ(form_->controls().readButton->text(), QStringLiteral("Ανάγνωση"));
    EXPECT_FALSE(form_->table().updatesSuspended());
    // Polled rather than checked once, since the cursor need not be back yet when `readEnded`
    // arrives.
    QTRY_COMPARE_WITH_TIMEOUT(screenCursor(), CursorId::Default, DeviceWaitMs);
    EXPECT_TRUE(screenCursors.cursors().empty());
}

// Each failure: its message, an empty table, the cursor and the grid back as they were.
struct FailureCase {
    // Becomes the end of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts there.
    const char* name;
    // Applied to the device that has already completed one good read, so only the second read
    // meets the failure.
    std::function<void(FakeDevice&)> arrange;
    ShownMessage message;
    ReadResult result;
};

class ReadFailures : public ReadActionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailures, ShowTheirMessageAndLeaveTheTableEmpty) {
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);  // an earlier read, with its image
    ASSERT_TRUE(form_->lastImage().has_value());
    form_->table().insert(ZRow{});  // and its rows
    // Only now, since the first read needs the default answers. The second read uses the same
    // device.
    GetParam().arrange(device());
    EXPECT_EQ(readAndWait(*form_), GetParam().result);
    // Exactly one message over both reads: the good one stayed silent and the failure was reported
    // once.
    EXPECT_EQ(shown_, std::vector<ShownMessage>{GetParam().message});
    EXPECT_FALSE(form_->lastImage().has_value()) << "no image of another read to save";
    EXPECT_EQ(form_->table().rowCount(), 0);
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), 0);
    EXPECT_FALSE(form_->table().updatesSuspended());
    EXPECT_EQ(screenCursor(), CursorId::Default);
    EXPECT_TRUE(screenCursors.cursors().empty());
}

// `T` is what the step would have delivered, so one helper serves each request's result type.
template <class T>
DeviceResult<T> failed(DeviceFailure::Kind kind) {
    return DeviceResult<T>(failureOf(kind));
}

// The first five cases fail one step each, in the order the read takes them: port, status, Z
// records, header changes, fault records. The later a step fails, the more has already been read
// that must not show in the table.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFailures,
    ::testing::Values(
        FailureCase{"PortWrong",
                    [](FakeDevice& d) {
                        d.onCheckPort = [] { return failed<Done>(DeviceFailure::Kind::WrongPort); };
                    },
                    WrongPort, ReadResult::WrongPort},
        FailureCase{"StatusUnanswered",
                    [](FakeDevice& d) {
                        d.onRefreshStatus = [] {
                            return failed<PrinterStatus>(DeviceFailure::Kind::NoAnswer);
                        };
                    },
                    Communication, ReadResult::CommunicationProblem},
        FailureCase{"ZRecordsFail",
                    [](FakeDevice& d) {
                        d.onReadZRecords = [](std::int32_t, std::int32_t) {
                            return failed<FakeDevice::ZRecords>(DeviceFailure::Kind::NoAnswer);
                        };
                    },
                    Communication, ReadResult::CommunicationProblem},
        FailureCase{"HeaderChangesFail",
                    [](FakeDevice& d) {
                        d.onReadHeaderChanges = [] {
                            return failed<FakeDevice::HeaderChanges>(DeviceFailure::Kind::NoAnswer);
                        };
                    },
                    Communication, ReadResult::CommunicationProblem},
        FailureCase{"FaultRecordsFail",
                    [](FakeDevice& d) {
                        d.onReadFaultRecords = [] {
                            return failed<FakeDevice::FaultRecords>(DeviceFailure::Kind::NoAnswer);
                        };
                    },
                    Communication, ReadResult::CommunicationProblem},
        FailureCase{"PrinterError",
                    [](FakeDevice& d) {
                        // The Z records have been read by now, yet the table must end empty. The
                        // code 15 and its text both reach the message, whose second line comes
                        // from the code alone.
                        d.onReadHeaderChanges = [] {
                            DeviceFailure failure = failureOf(DeviceFailure::Kind::PrinterError);
                            failure.printerCode = 15;
                            failure.printerText = QStringLiteral("Λάθος");
                            return DeviceResult<FakeDevice::HeaderChanges>(failure);
                        };
                    },
                    {printerAnsweredErrorText(15, QStringLiteral("Λάθος")) +
                         QStringLiteral("\r\n") + printerErrorStepText(15),
                     MessageKind::Error},
                    ReadResult::PrinterError},
        FailureCase{
            "LineDoesNotOpenAgain",
            [](FakeDevice& d) {
                // The line must be lost first: a connected device is read without connecting
                // again, so the replaced `onConnect` would not be reached.
                d.loseLine(QStringLiteral("gone"));
                d.onConnect = [] {
                    Connection connection;
                    connection.lineError = QStringLiteral("No such file or directory");
                    return connection;
                };
            },
            {portErrorText(QStringLiteral("No such file or directory")), MessageKind::Error},
            ReadResult::PortNotOpened}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the failures above, this one strikes while rows are being entered: 1 and 2 go in, 40000
// is refused, and the two rows stay.
TEST_F(ReadActionTest, ATableErrorReachesTheErrorHookAndKeepsTheRowsSoFar) {
    device().onReadZRecords = [](std::int32_t, std::int32_t) {
        return DeviceResult<FakeDevice::ZRecords>(
            FakeDevice::ZRecords{zRecord(1), zRecord(2), zRecord(40000)});
    };
    // Set up before the read, because the modal dialog opens inside `readAndWait` and would block
    // it with nobody to press OK.
    ModalAnswer answer(pressOk);
    readAndWait(*form_);
    ASSERT_TRUE(answer.answered());
    EXPECT_TRUE(answer.seen().text.contains(QStringLiteral("40000")));
    EXPECT_EQ(answer.seen().image, 3);  // the warning icon
    EXPECT_EQ(zColumnOf(form_->table()), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(screenCursor(), CursorId::Default, DeviceWaitMs);
    EXPECT_FALSE(form_->table().updatesSuspended());
}

// The lists show a choice made during a read at once; the device is made for it after the read
// went on to its end, once, for the choice as it stands then.
TEST_F(ReadActionTest, AChoiceDuringTheReadIsCarriedOutAfterItAndTheNewestWins) {
    Gate gate;
    device().onReadZRecords = [&](std::int32_t, std::int32_t) {
        gate.pass();
        return DeviceResult<FakeDevice::ZRecords>(zRecords(3));
    };
    // Copied now, since `last()` will mean the second device later; its log and `alive` flag are
    // still consulted after the device is gone.
    const MadeDevice reading = made_->last();
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    form_->readFiscalMemory();
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), DeviceWaitMs);
    // Three choices in all: the port goes from COM1 over COM2 to COM3, the type from FP-500 to
    // FP-700. Carried out one by one they would make four devices; only two are expected, the
    // second for FP-700 on COM3.
    QTest::keyClick(form_->controls().portList, Qt::Key_Down);
    QTest::keyClick(form_->controls().printerTypeList, Qt::Key_Down);
    QTest::keyClick(form_->controls().portList, Qt::Key_Down);
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM3:"));
    EXPECT_EQ(made_->size(), 1u);
    EXPECT_TRUE(*reading.alive);
    gate.open();
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    // The read's end is not enough to wait for, because the device for the new choice is made
    // after it.
    ASSERT_TRUE(waitDeviceIdle(*form_));
    EXPECT_EQ(ended.first().first().value<ReadResult>(), ReadResult::Done);
    EXPECT_EQ(reading.log->calls().last(), QStringLiteral("ReadFaultRecords"))
        << "the read went on";
    EXPECT_EQ(zColumnOf(form_->table()), (std::vector<std::int32_t>{1, 2, 3}));
    const std::vector<MadeDevice> made = made_->all();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FALSE(*reading.alive);
    EXPECT_EQ(made[1].choice.type, PrinterType::CasioFp700);
    EXPECT_EQ(made[1].choice.line.port, QStringLiteral("COM3:"));
    EXPECT_FALSE(form_->controls().grid->isColumnHidden(ZColumn::Ds2));
    EXPECT_EQ(form_->saveFileName(), QStringLiteral("FP700.LOG"));
}

// An adapter plugged in during a read is not put into the list under the reading user's hands:
// neither opening the list nor the system's notice changes it until the read is over.
TEST_F(ReadActionTest, ThePortListRefreshIsHeldWhileTheReadRuns) {
    std::vector<SerialDeviceInfo> reported;
    setSerialDeviceLister([&] { return reported; });
    // A destructor restores the lister even when an ASSERT leaves the test early. Declared after
    // `reported`, it runs before that list is destroyed, so the window is never left with a lister
    // that refers to a dead local.
    const struct ListerBack {
        ~ListerBack() { reportNoSerialDevices(); }
    } listerBack;
    Gate gate;
    device().onReadZRecords = [&](std::int32_t, std::int32_t) {
        gate.pass();
        return DeviceResult<FakeDevice::ZRecords>(zRecords(3));
    };
    QComboBox* list = form_->controls().portList;
    const int before = list->count();
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    form_->readFiscalMemory();
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), DeviceWaitMs);
    reported = {{"ttyUSB0", "/nonexistent/ttyUSB0", "", ""}};
    list->showPopup();
    list->hidePopup();
    // Stands in for the system's notice, which no test can bring about by plugging something in.
    emit form_->findChild<SerialDeviceWatch*>()->changed();
    EXPECT_EQ(list->count(), before);
    gate.open();
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    ASSERT_TRUE(waitDeviceIdle(*form_));
    // The 256 entries from before plus the adapter. The choice stays on COM1 although the new
    // entry pushes it one place down, and no second device is made, since a refresh is not a
    // choice.
    ASSERT_EQ(list->count(), 257) << "brought up to date after the read";
    EXPECT_EQ(list->itemText(0), QStringLiteral("ttyUSB0")) << "above the COM numbers";
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM1:"));
    EXPECT_EQ(made_->size(), 1u);
}

TEST_F(ReadActionTest, AListChangeDuringAConnectIsCarriedOutAfterIt) {
    Gate gate;
    std::atomic<int> connects{0};
    prepare_ = [&](FakeDevice& device) {
        device.onConnect = [&device, &gate, &connects] {
            // Only the first connect is held; the connect of the device made afterwards goes
            // straight through.
            if (connects++ == 0) gate.pass();
            Connection connection;
            // The fake has to report an open line and an answering printer itself, as this
            // replaces its usual connect.
            connection.lineOpen = connection.answered = true;
            connection.printer = device.status;
            return connection;
        };
    };
    QTest::keyClick(form_->controls().portList, Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), DeviceWaitMs);
    EXPECT_EQ(form_->controls().connectionLabel->text(), QStringLiteral("Σύνδεση με COM2: …"));
    QTest::keyClick(form_->controls().printerTypeList, Qt::Key_Down);
    gate.open();
    ASSERT_TRUE(waitDeviceIdle(*form_));
    const std::vector<MadeDevice> made = made_->all();
    // One from SetUp on COM1, one held while connecting to COM2, and one for the type chosen
    // meanwhile. The held device is finished with and dropped, not altered.
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].choice.type, PrinterType::CasioFp500);
    EXPECT_EQ(made[1].choice.line.port, QStringLiteral("COM2:"));
    EXPECT_FALSE(*made[1].alive);
    EXPECT_EQ(made[2].choice.type, PrinterType::CasioFp700);
    EXPECT_EQ(made[2].choice.line.port, QStringLiteral("COM2:"));
    EXPECT_TRUE(*made[2].alive);
}

TEST_F(ReadActionTest, AReadDuringAConnectRunsOnTheNewDeviceAfterIt) {
    Gate gate;
    prepare_ = [&](FakeDevice& device) {
        device.onConnect = [&device, &gate] {
            gate.pass();
            Connection connection;
            connection.lineOpen = connection.answered = true;
            connection.printer = device.status;
            return connection;
        };
    };
    QTest::keyClick(form_->controls().portList, Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), DeviceWaitMs);
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    // Clicked while the device is still connecting, so the read has to wait its turn instead of
    // failing or going to the old device.
    QTest::mouseClick(form_->controls().readButton, Qt::LeftButton);
    gate.open();
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    ASSERT_TRUE(waitDeviceIdle(*form_));
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(zColumnOf(form_->table()), (std::vector<std::int32_t>{1, 2, 3}));
    ASSERT_EQ(made_->size(), 2u);
    // Entry 0 is the connect, so the read followed it directly. `value` gives an empty string for
    // a short log, which fails the check without crashing.
    EXPECT_EQ(made_->last().log->calls().value(1), QStringLiteral("CheckPort"));
}

TEST_F(ReadActionTest, ClosingWhenIdleClosesAtOnce) {
    QSignalSpy closed(form_.get(), &MainWindow::closed);
    EXPECT_TRUE(form_->close());
    // Checked without waiting: the signal must come within `close()` itself.
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ReadActionTest, ShowsTheProgressOfABlockReadUntilTheReadEnds) {
    Gate gate;
    device().onReadZRecords = [&](std::int32_t, std::int32_t) {
        // Reported before the gate, so the bar stands still at 100 of 400 while it is examined.
        device().progress(100, 400);
        gate.pass();
        return DeviceResult<FakeDevice::ZRecords>(zRecords(3));
    };
    EXPECT_FALSE(form_->controls().readProgressBar->isVisible());
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    form_->readFiscalMemory();
    QTRY_VERIFY_WITH_TIMEOUT(form_->controls().readProgressBar->isVisible(), DeviceWaitMs);
    // The bar shows when the phase starts; the block's progress comes in its own message.
    QTRY_COMPARE_WITH_TIMEOUT(form_->controls().readProgressBar->maximum(), 400, DeviceWaitMs);
    EXPECT_EQ(form_->controls().readProgressBar->value(), 100);
    gate.open();
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    EXPECT_FALSE(form_->controls().readProgressBar->isVisible());
    EXPECT_EQ(form_->controls().readProgressBar->parentWidget(), form_->controls().dataStrip);
}

// An edit begun while the read runs does not outlive it: the read's rows are what the table
// holds.
TEST_F(ReadActionTest, TheReadsRowsReplaceAnEditMadeWhileItRan) {
    // This blank row must not survive: the check at the end allows only the three rows read.
    form_->table().insert(ZRow{});
    Gate gate;
    device().onReadZRecords = [&](std::int32_t, std::int32_t) {
        gate.pass();
        return DeviceResult<FakeDevice::ZRecords>(zRecords(3));
    };
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    form_->readFiscalMemory();
    QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), DeviceWaitMs);
    ZGrid* grid = form_->controls().grid;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, ZColumn::Z));
    // The editor is neither committed nor closed by the test; replacing the rows has to deal with
    // it.
    grid->edit(grid->currentIndex());
    gate.open();
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    EXPECT_EQ(zColumnOf(form_->table()), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_FALSE(form_->table().updatesSuspended());
}

}  // namespace

namespace {

// Exception texts are UTF-8 everywhere, so Greek reaches the user whole on every platform.
TEST_F(ReadActionTest, AnExceptionsGreekTextReachesTheErrorHookIntact) {
    // Static so that the hook's lambda can reach it without a capture; cleared because a static
    // keeps its text when the test is repeated in one process.
    static QString reported;
    reported.clear();
    const auto previous = KorvalenApplication::errorHook();
    KorvalenApplication::setErrorHook([](const QString& message) { reported = message; });
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit the handler.
    device().onReadZRecords = [](std::int32_t, std::int32_t) -> DeviceResult<FakeDevice::ZRecords> {
        throw std::runtime_error("Η θύρα έκλεισε");
    };
    readAndWait(*form_);
    // Put back before the check. Nothing in between may return early, or later tests would inherit
    // this hook.
    KorvalenApplication::setErrorHook(previous);
    EXPECT_EQ(reported, QStringLiteral("Η θύρα έκλεισε"));
}

}  // namespace
