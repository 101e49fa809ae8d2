#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "common/CursorStack.h"
#include "common/Wait.h"
#include "readout/FiscalMemoryRead.h"
#include "serial/SerialDeviceWatch.h"
#include "serial/SerialDevices.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestSeams.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui_dialogs/ModalAnswer.h"
#include "ui/KorvalenApplication.h"
#include "ui/MessageDialogs.h"
#include "ui/ZGrid.h"

using namespace korvalen;

namespace {

// The window over fake devices: each new device is prepared by `prepare`, every modal message
// of the window is recorded (and answered at once).
class ReadActionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        createMessageWindows();
        form_ = std::make_unique<MainWindow>();
        form_->setDeviceMessages(&deviceMessages_);
        form_->setMessageDialog([this](const QString& text, MessageKind kind) {
            shown_.push_back({text, kind});
            if (onMessage_) onMessage_();
            return 1;
        });
        form_->setDeviceMaker([this](PrinterType type, QObject* owner, DeviceMessages* messages) {
            auto* device = SignatureDevice::createDevice<FakeDevice>(owner, messages);
            device->setClock(clock_);
            const std::size_t index = made_.size();
            made_.push_back({type, device, 0});
            device->onOpenPort = [this, device, index] {
                made_[index].comNumberAtConnect = deviceState(*device).comNumber;
                return !onOpen_ || onOpen_(*device);
            };
            deviceState(*device).lastZ = 3;
            device->onReadZRecords = [this](std::int32_t, std::int32_t,
                                            std::vector<ZRecord>& records) {
                for (int z = 1; z <= 3; ++z) records.push_back(zRecord(z));
                return !onReadZ_ || onReadZ_();
            };
            return device;
        });
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        form_->applyDeviceSelection();
    }
    void TearDown() override {
        form_.reset();
        destroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeDevice& device() const { return *static_cast<FakeDevice*>(form_->device()); }

    // Runs `action` from the event loop inside the device's next wait, as a user would act then.
    void duringTheWait(std::function<void()> action) {
        QTimer::singleShot(0, std::move(action));
        waitTicks(clock_, 3);
    }

    ManualTickSource clock_;
    MessageCapture deviceMessages_;
    std::unique_ptr<MainWindow> form_;
    std::vector<MadeDevice> made_;
    std::vector<ShownMessage> shown_;
    std::function<bool(FakeDevice&)> onOpen_;
    std::function<bool()> onReadZ_;
    std::function<void()> onMessage_;
};

const ShownMessage WrongPort{wrongPortText(), MessageKind::Warning};
const ShownMessage Communication{communicationProblemText(), MessageKind::Error};

TEST_F(ReadActionTest, FillsTheTableAndShowsItsNewestRow) {
    form_->controls().grid->setCurrentIndex(form_->controls().grid->model()->index(0, 0));
    form_->readFiscalMemory();
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(zColumnOf(form_->table()), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), 3);
    EXPECT_EQ(form_->controls().grid->currentIndex().row(), 2);
    EXPECT_EQ(device().calls.mid(2),
              (QStringList{"SelectFunction 1", "RefreshStatus", "ReadZRecords 1 3",
                           "ReadHeaderChanges", "ReadFaultRecords"}));
}

TEST_F(ReadActionTest, SuspendsTheGridAndShowsTheHourglassWhileItRuns) {
    bool suspended = false;
    std::int16_t cursor = CursorId::Default;
    onReadZ_ = [&] {
        suspended = form_->table().updatesSuspended();
        cursor = screenCursor();
        return true;
    };
    form_->readFiscalMemory();
    EXPECT_TRUE(suspended);
    EXPECT_EQ(cursor, CursorId::HourGlass);
    EXPECT_FALSE(form_->table().updatesSuspended());
    EXPECT_EQ(screenCursor(), CursorId::Default);
    EXPECT_TRUE(screenCursors.cursors().empty());
}

// Each failure: its message, an empty table, the cursor and the grid back as they were.
struct FailureCase {
    const char* name;
    std::function<void(FakeDevice&)> arrange;
    ShownMessage message;
};

class ReadFailures : public ReadActionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailures, ShowTheirMessageAndLeaveTheTableEmpty) {
    form_->table().insert(ZRow{});  // rows of an earlier read
    GetParam().arrange(device());
    form_->readFiscalMemory();
    EXPECT_EQ(shown_, std::vector<ShownMessage>{GetParam().message});
    EXPECT_EQ(form_->table().rowCount(), 0);
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), 0);
    EXPECT_FALSE(form_->table().updatesSuspended());
    EXPECT_EQ(screenCursor(), CursorId::Default);
    EXPECT_TRUE(screenCursors.cursors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadFailures,
    ::testing::Values(
        FailureCase{"DeviceBusy", [](FakeDevice& d) { SignatureDeviceTestSeam::setBusy(d, true); },
                    WrongPort},
        FailureCase{"SelectFails",
                    [](FakeDevice& d) { d.onSelectFunction = [](std::int32_t) { return false; }; },
                    WrongPort},
        FailureCase{"SelectWithDeviceError",
                    [](FakeDevice& d) {
                        d.onSelectFunction = [&d](std::int32_t) {
                            deviceState(d).lastError = 15;
                            return true;
                        };
                    },
                    WrongPort},
        FailureCase{"ZRecordsFail",
                    [](FakeDevice& d) {
                        d.onReadZRecords = [](std::int32_t, std::int32_t, std::vector<ZRecord>& r) {
                            r.push_back(zRecord(1));
                            return false;
                        };
                    },
                    Communication},
        FailureCase{"HeaderChangesFail",
                    [](FakeDevice& d) {
                        d.onReadHeaderChanges = [](std::vector<HeaderChangeRecord>&) {
                            return false;
                        };
                    },
                    Communication},
        FailureCase{"FaultRecordsFail",
                    [](FakeDevice& d) {
                        d.onReadFaultRecords = [](std::vector<FaultRecord>&) { return false; };
                    },
                    Communication}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadActionTest, ATableErrorReachesTheErrorHookAndKeepsTheRowsSoFar) {
    device().onReadZRecords = [](std::int32_t, std::int32_t, std::vector<ZRecord>& records) {
        records = {zRecord(1), zRecord(2), zRecord(40000)};
        return true;
    };
    ModalAnswer answer(pressOk);
    form_->readFiscalMemory();
    ASSERT_TRUE(answer.answered());
    EXPECT_TRUE(answer.seen().text.contains(QStringLiteral("40000")));
    EXPECT_EQ(answer.seen().image, 3);  // the warning icon
    EXPECT_EQ(zColumnOf(form_->table()), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), 2);
    EXPECT_EQ(screenCursor(), CursorId::Default);
    EXPECT_FALSE(form_->table().updatesSuspended());
}

TEST_F(ReadActionTest, ASecondClickDuringTheReadGetsTheWiringMessageAndTheFirstGoesOn) {
    QStringList callsWhenShown;
    onMessage_ = [&] { callsWhenShown = device().calls; };
    onReadZ_ = [&] {
        duringTheWait([&] { QTest::mouseClick(form_->controls().readButton, Qt::LeftButton); });
        return true;
    };
    form_->readFiscalMemory();
    EXPECT_EQ(shown_, std::vector<ShownMessage>{WrongPort});
    EXPECT_EQ(callsWhenShown.last(), QStringLiteral("ReadZRecords 1 3"));
    EXPECT_EQ(device().calls.last(), QStringLiteral("ReadFaultRecords"));
    EXPECT_EQ(zColumnOf(form_->table()), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(form_->controls().grid->model()->rowCount(), 3);
    EXPECT_EQ(screenCursor(), CursorId::Default);
    EXPECT_TRUE(screenCursors.cursors().empty());
}

TEST_F(ReadActionTest, AListChangeDuringTheReadWaitsUntilTheReadIsOver) {
    const QPointer<FakeDevice> reading = &device();
    bool faultsRead = false;
    reading->onReadFaultRecords = [&](std::vector<FaultRecord>&) {
        faultsRead = true;
        return true;
    };
    bool sameDeviceAfterChange = false;
    QString shownDuringRead;
    onReadZ_ = [&] {
        duringTheWait([&] {
            QTest::keyClick(form_->controls().portList, Qt::Key_Down);
            QTest::keyClick(form_->controls().printerTypeList, Qt::Key_Down);
        });
        sameDeviceAfterChange = form_->device() == reading && !reading.isNull();
        shownDuringRead = form_->controls().portList->currentText();
        return true;
    };
    form_->readFiscalMemory();
    EXPECT_TRUE(sameDeviceAfterChange);
    EXPECT_EQ(shownDuringRead, QStringLiteral("COM2:"));
    EXPECT_TRUE(faultsRead) << "the read went on";
    EXPECT_EQ(zColumnOf(form_->table()), (std::vector<std::int32_t>{1, 2, 3}));
    // Then the choice is carried out once, as it stands.
    ASSERT_EQ(made_.size(), 2u);
    EXPECT_TRUE(reading.isNull());
    EXPECT_EQ(made_[1].type, PrinterType::CasioFp700);
    EXPECT_EQ(made_[1].comNumberAtConnect, 2);
    EXPECT_EQ(form_->device(), made_[1].device.data());
    EXPECT_FALSE(form_->controls().grid->isColumnHidden(ZColumn::Ds2));
    EXPECT_EQ(form_->saveFileName(), QStringLiteral("FP700.LOG"));
}

// An adapter plugged in during a read is not put into the list under the reading user's hands:
// neither opening the list nor the system's notice changes it until the read is over.
TEST_F(ReadActionTest, ThePortListFollowsTheDevicesOnlyOnceTheReadIsOver) {
    std::vector<SerialDeviceInfo> reported;
    setSerialDeviceLister([&] { return reported; });
    const struct ListerBack {
        ~ListerBack() { setSerialDeviceLister({}); }
    } listerBack;
    QComboBox* list = form_->controls().portList;
    const int before = list->count();
    int duringRead = -1;
    onReadZ_ = [&] {
        duringTheWait([&] {
            reported = {{"ttyUSB0", "/nonexistent/ttyUSB0", "", ""}};
            list->showPopup();
            list->hidePopup();
            emit form_->findChild<SerialDeviceWatch*>()->changed();
        });
        duringRead = list->count();
        return true;
    };
    form_->readFiscalMemory();
    EXPECT_EQ(duringRead, before);
    ASSERT_EQ(list->count(), 256) << "brought up to date after the read";
    EXPECT_EQ(list->itemText(255), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(list->currentText(), QStringLiteral("COM1:"));
    EXPECT_EQ(made_.size(), 1u);
}

TEST_F(ReadActionTest, AListChangeDuringAConnectIsCarriedOutAfterIt) {
    bool changed = false;
    onOpen_ = [&](FakeDevice&) {
        if (!changed) {
            changed = true;
            duringTheWait(
                [&] { QTest::keyClick(form_->controls().printerTypeList, Qt::Key_Down); });
        }
        return true;
    };
    QTest::keyClick(form_->controls().portList, Qt::Key_Down);
    ASSERT_EQ(made_.size(), 3u);
    EXPECT_EQ(made_[1].type, PrinterType::CasioFp500);
    EXPECT_EQ(made_[1].comNumberAtConnect, 2);
    EXPECT_TRUE(made_[1].device.isNull());
    EXPECT_EQ(made_[2].type, PrinterType::CasioFp700);
    EXPECT_EQ(made_[2].comNumberAtConnect, 2);
    EXPECT_EQ(form_->device(), made_[2].device.data());
}

TEST_F(ReadActionTest, AReadDuringAConnectFindsTheDeviceBusy) {
    bool clicked = false;
    onOpen_ = [&](FakeDevice&) {
        if (!clicked) {
            clicked = true;
            duringTheWait([&] { QTest::mouseClick(form_->controls().readButton, Qt::LeftButton); });
        }
        return true;
    };
    QTest::keyClick(form_->controls().portList, Qt::Key_Down);
    EXPECT_EQ(shown_, std::vector<ShownMessage>{WrongPort});
    EXPECT_EQ(made_.size(), 2u);
}

TEST_F(ReadActionTest, ClosingDuringTheReadEndsTheWindowAfterTheRead) {
    QSignalSpy closed(form_.get(), &MainWindow::closed);
    bool visibleAfterClose = false;
    onReadZ_ = [&] {
        duringTheWait([&] {
            form_->close();
            QTest::keyClick(form_->controls().portList, Qt::Key_Down);
        });
        visibleAfterClose = form_->isVisible() && closed.isEmpty();
        return true;
    };
    form_->readFiscalMemory();
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(device().calls.last(), QStringLiteral("ReadFaultRecords"));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(made_.size(), 1u) << "a program that ends makes no new device";
    EXPECT_EQ(screenCursor(), CursorId::Default);
}

TEST_F(ReadActionTest, ClosingWhenIdleClosesAtOnce) {
    QSignalSpy closed(form_.get(), &MainWindow::closed);
    EXPECT_TRUE(form_->close());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ReadActionTest, ShowsTheProgressOfABlockReadUntilTheReadEnds) {
    bool visible = false;
    int value = -1;
    int maximum = -1;
    onReadZ_ = [&] {
        emit device().readProgress(100, 400);
        visible = form_->controls().readProgressBar->isVisible();
        value = form_->controls().readProgressBar->value();
        maximum = form_->controls().readProgressBar->maximum();
        return true;
    };
    EXPECT_FALSE(form_->controls().readProgressBar->isVisible());
    form_->readFiscalMemory();
    EXPECT_TRUE(visible);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(maximum, 400);
    EXPECT_FALSE(form_->controls().readProgressBar->isVisible());
    EXPECT_EQ(form_->controls().readProgressBar->parentWidget(), form_->controls().dataStrip);
}

TEST_F(ReadActionTest, TheGridTakesNoEditsWhileTheTableIsRefilled) {
    form_->table().insert(ZRow{});
    bool editable = true;
    int rowsAfterInsertKey = -1;
    onReadZ_ = [&] {
        form_->controls().grid->setFocus();
        form_->controls().grid->setCurrentIndex(
            form_->controls().grid->model()->index(0, ZColumn::Z));
        form_->controls().grid->edit(form_->controls().grid->currentIndex());
        editable = form_->controls().grid->findChild<QLineEdit*>() != nullptr;
        QTest::keyClick(form_->controls().grid, Qt::Key_Insert);
        rowsAfterInsertKey = form_->controls().grid->model()->rowCount();
        return true;
    };
    form_->readFiscalMemory();
    EXPECT_FALSE(editable);
    EXPECT_EQ(rowsAfterInsertKey, 1);
    EXPECT_EQ(form_->table().rowCount(), 3);
}

}  // namespace

namespace {

// Exception texts are UTF-8 everywhere, so Greek reaches the user whole on every platform.
TEST_F(ReadActionTest, AnExceptionsGreekTextReachesTheErrorHookIntact) {
    static QString reported;
    reported.clear();
    const auto previous = KorvalenApplication::errorHook();
    KorvalenApplication::setErrorHook([](const QString& message) { reported = message; });
    onReadZ_ = []() -> bool { throw std::runtime_error("Η θύρα έκλεισε"); };
    form_->readFiscalMemory();
    KorvalenApplication::setErrorHook(previous);
    EXPECT_EQ(reported, QStringLiteral("Η θύρα έκλεισε"));
}

}  // namespace
