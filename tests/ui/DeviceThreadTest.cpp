/*
 * Checks that the window stays usable while its device works on another thread: it paints during a
 * slow connection, stops a running read, and can be closed in the middle of one. Gates hold the
 * device's thread at a known point. A test sets a hold flag, starts the action, polls until the
 * gate is entered, acts on the window, and then waits for the read's end or an idle device. The
 * last test puts the CASIO driver and an emulated printer in place of the fakes.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "ui/CursorStack.h"
#include "readout/ReadTexts.h"
#include "tests/ui/PrinterTestSupport.h"
#include "tests/ui/RecordedCasioDevices.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ElidedLabel.h"
#include "ui/ZGrid.h"

using namespace korvalen;

namespace {

// The window whose device runs on the device's thread: fakes that hold the thread at a gate
// until the test opens it, or until the window stops them.
class DeviceThreadTest : public WindowTest {
  protected:
    // Sets the maker but selects no device. Each test does that itself after setting its flags,
    // because holdConnect_ is looked at when a device is made, whereas holdRead_ is looked at when
    // a read runs.
    void SetUp() override {
        WindowTest::SetUp();
        newWindow();
        captureModalMessages();
        form_->setDeviceMaker(
            fakeDeviceMaker(made_, [this](FakeDevice& device, const DeviceChoice&) {
                // Taken by value when the device is made and used for the number of records, so
                // the rows tell devices apart. StoppedRead gets 1, 2, 3 before and after the stop,
                // as it should from one and the same device.
                const std::size_t number = made_->size();
                // Runs on the device's thread. reads_ is counted only while holdRead_ is set,
                // because && skips the increment otherwise, so earlier reads do not use up the one
                // to be held.
                device.onReadZRecords = [this, &device, number](std::int32_t, std::int32_t) {
                    // The first read of each device is the one the test holds, when it asks.
                    if (holdRead_ && reads_++ == 0) {
                        // pass returns false when the device's stop ended the wait instead of the
                        // test opening the gate. The read then ends as Stopped and hands over no
                        // records.
                        if (!readGate_.pass(device.stop))
                            return DeviceResult<FakeDevice::ZRecords>(
                                failureOf(DeviceFailure::Kind::Stopped));
                    }
                    return DeviceResult<FakeDevice::ZRecords>(zRecords(3 + std::int32_t(number)));
                };
                // The read asks for the records up to this number, which shows as "ReadZRecords 1
                // 10" in the log of the closing test.
                device.status.lastZ = 10;
                if (holdConnect_) {
                    device.onConnect = [this, &device] {
                        // No stop is handed in here, so a held connection goes on only when the
                        // test opens the gate.
                        connectGate_.pass();
                        Connection connection;
                        connection.lineOpen = connection.answered = true;
                        connection.printer = device.status;
                        return connection;
                    };
                }
            }));
    }

    QString strip() const { return form_->controls().connectionLabel->text(); }

    std::shared_ptr<MadeDevices> made_ = std::make_shared<MadeDevices>();
    Gate connectGate_;
    Gate readGate_;
    bool holdConnect_ = false;
    // This flag and the counter below are set by the test and used by the hook on the device's
    // thread, hence atomic.
    std::atomic<bool> holdRead_ = false;
    std::atomic<int> reads_{0};
};

TEST_F(DeviceThreadTest, TheWindowIsPaintedBeforeTheFirstConnectionEnds) {
    holdConnect_ = true;
    form_->show();
    // Starts the connection without waiting for it. selectAndWait would wait for a connection that
    // the closed gate keeps from ending.
    form_->applyDeviceSelection();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(connectGate_.entered(), DeviceWaitMs);
    EXPECT_TRUE(form_->deviceBusy());
    EXPECT_EQ(strip(), QStringLiteral("Σύνδεση με COM1: …"));
    const QImage painted = form_->grab().toImage();
    EXPECT_FALSE(painted.isNull());
    // The picture is measured in device pixels and the window in logical ones: 800 x 600 at a
    // ratio of 2 gives 1600 x 1200.
    EXPECT_EQ(painted.size(), form_->size() * painted.devicePixelRatio());
    connectGate_.open();
    ASSERT_TRUE(waitDeviceIdle(*form_));
    EXPECT_NE(strip(), QStringLiteral("Σύνδεση με COM1: …"));
    EXPECT_TRUE(form_->controls().portErrorLabel->isHidden());
}

// A stopped read keeps the grid as it was and says so; the next read works.
struct StopCase {
    const char* name;
    std::function<void(MainWindow&)> stop;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, beside the one the fixture already has.
class StoppedRead : public DeviceThreadTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedRead, KeepsTheGridAsItWasAndTheNextReadWorks) {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    selectAndWait(*form_);
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    const std::vector<std::int32_t> before = zColumnOf(form_->table());
    ASSERT_EQ(before, (std::vector<std::int32_t>{1, 2, 3}));

    holdRead_ = true;
    reads_ = 0;
    // Connected before the read starts, so its end cannot be missed.
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    form_->readFiscalMemory();
    QTRY_VERIFY_WITH_TIMEOUT(readGate_.entered(), DeviceWaitMs);
    EXPECT_EQ(form_->controls().readButton->text(), QStringLiteral("Διακοπή"));
    GetParam().stop(*form_);
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    EXPECT_EQ(ended.first().first().value<ReadResult>(), ReadResult::Stopped);
    EXPECT_EQ(zColumnOf(form_->table()), before);
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), int(before.size()));
    EXPECT_EQ(strip(), QStringLiteral("Η ανάγνωση διακόπηκε"));
    EXPECT_EQ(strip(), readStoppedText());
    EXPECT_TRUE(shown_.empty()) << "a stop the user asked for is no failure to report";
    EXPECT_EQ(form_->controls().readButton->text(), QStringLiteral("Ανάγνωση"));
    ASSERT_TRUE(waitDeviceIdle(*form_));

    // holdRead_ is still set, but the stopped read has raised reads_ to 1, so this one passes the
    // gate without waiting.
    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_EQ(zColumnOf(form_->table()), before);
    // The fault records are the last thing a full read asks for, so this call shows that the
    // second read ran to its end.
    EXPECT_EQ(made_->last().log->calls().last(), QStringLiteral("ReadFaultRecords"));
}

INSTANTIATE_TEST_SUITE_P(ByTheUser, StoppedRead,
                         ::testing::Values(StopCase{"ReadButton",
                                                    [](MainWindow& form) {
                                                        QTest::mouseClick(
                                                            form.controls().readButton,
                                                            Qt::LeftButton);
                                                    }},
                                           StopCase{"Escape",
                                                    [](MainWindow& form) {
                                                        form.activateWindow();
                                                        QTest::keyClick(&form, Qt::Key_Escape);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceThreadTest, ClosingTheWindowDuringAReadStopsTheRead) {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    selectAndWait(*form_);
    holdRead_ = true;
    form_->readFiscalMemory();
    QTRY_VERIFY_WITH_TIMEOUT(readGate_.entered(), DeviceWaitMs);
    // A copy, because its alive flag and its log are looked at after the window and the device
    // have gone.
    const MadeDevice reading = made_->last();
    QSignalSpy closed(form_.get(), &MainWindow::closed);
    // The close is accepted at once, although the read is still held at its gate.
    EXPECT_TRUE(form_->close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form_->isVisible());
    // The window goes as the program's end frees it; the read's thread ends first, stopped
    // at its gate (the gate is never opened).
    form_.reset();
    EXPECT_FALSE(*reading.alive);
    // No call follows the stopped one: the read did not go on to its later steps while the window
    // was being freed.
    EXPECT_EQ(reading.log->calls().last(), QStringLiteral("ReadZRecords 1 10"));
    EXPECT_EQ(made_->size(), 1u) << "a program that ends makes no new device";
    EXPECT_TRUE(screenCursors.cursors().empty()) << "the read's hourglass outlived the window";
    while (!screenCursors.cursors().empty()) screenCursors.popCursor();  // for the next tests
}

TEST_F(DeviceThreadTest, TheRealDriverStoppedInTheBlockReadLetsGoOfTheLine) {
    // The device thread waits on the system clock: the emulated printer answers at once.
    EmulatedPrinter printer(QStringLiteral("fp500-small"));
    printer.burstSize = 64;
    RecordedCasioDevices devices;
    // The device and its port go before the emulated printer and the recorder, however the test
    // ends.
    const auto windowFirst = qScopeGuard([this] { form_.reset(); });
    // Replaces the maker from SetUp before the first selection, so none of the fakes is made in
    // this test.
    form_->setDeviceMaker(devices.maker());
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    selectAndWait(*form_);
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done) << shown_.size();
    const std::vector<std::int32_t> before = zColumnOf(form_->table());
    ASSERT_FALSE(before.empty());

    // Set only after one full read, so there is a filled grid that the stop could spoil.
    devices.holdNextBlock = true;
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    form_->readFiscalMemory();
    QTRY_VERIFY_WITH_TIMEOUT(devices.gate.entered(), DeviceWaitMs);
    // The test never opens the gate, so the held block read can end only through this stop.
    QTest::mouseClick(form_->controls().readButton, Qt::LeftButton);
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    EXPECT_EQ(ended.first().first().value<ReadResult>(), ReadResult::Stopped);
    ASSERT_TRUE(waitDeviceIdle(*form_));
    EXPECT_EQ(zColumnOf(form_->table()), before);
    EXPECT_EQ(strip(), QStringLiteral("Η ανάγνωση διακόπηκε"));
    ASSERT_NE(printer.lastPort(), nullptr);
    // Looked at once the device is idle, because until then its thread may still be working with
    // the port.
    EXPECT_FALSE(printer.lastPort()->rts()) << "the transaction let go of the line";
    EXPECT_TRUE(shown_.empty());

    EXPECT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_EQ(zColumnOf(form_->table()), before);
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
