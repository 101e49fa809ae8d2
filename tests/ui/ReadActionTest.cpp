#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "common/MaintCursor.h"
#include "common/Wait.h"
#include "tests/support/MessageCapture.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui_dialogs/ModalAnswer.h"
#include "ui/MessageDialogs.h"
#include "ui/ZGrid.h"

namespace {

// The window over fake devices: each new device is prepared by `prepare`, every modal message
// of the window is recorded (and answered at once).
class ReadActionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateMessageWindows();
        form = std::make_unique<TForm1>();
        form->SetDeviceMessages(&deviceMessages);
        form->SetMessageDialog([this](const QString& text, MessageKind kind) {
            shown.push_back({text, kind});
            if (onMessage) onMessage();
            return 1;
        });
        form->SetDeviceMaker([this](PrinterType type, QObject* owner, DeviceMessages* messages) {
            auto* device = TDigitalSignDM::CreateDevice<FakeDevice>(owner, messages);
            const std::size_t index = made.size();
            made.push_back({type, device, 0});
            device->openPort = [this, device, index] {
                made[index].comNumberAtConnect = device->FComNumber;
                return !onOpen || onOpen(*device);
            };
            device->FLastZ = 3;
            device->readZRecords = [this](std::int32_t, std::int32_t, TZData& records) {
                for (int z = 1; z <= 3; ++z) records.push_back(ZRecord(z));
                return !onReadZ || onReadZ();
            };
            return device;
        });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->ComboBox1Change();
    }
    void TearDown() override {
        form.reset();
        DestroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FakeDevice& Device() const { return *static_cast<FakeDevice*>(form->FDevice); }

    // Runs `action` from the event loop inside the device's next wait, as a user would act then.
    static void DuringTheWait(std::function<void()> action) {
        QTimer::singleShot(0, std::move(action));
        WaitTicks(3);
    }

    ManualTickSource clock;
    InstalledTickSource installed{clock};
    MessageCapture deviceMessages;
    std::unique_ptr<TForm1> form;
    std::vector<MadeDevice> made;
    std::vector<ShownMessage> shown;
    std::function<bool(FakeDevice&)> onOpen;
    std::function<bool()> onReadZ;
    std::function<void()> onMessage;
};

const ShownMessage WrongPort{TForm1::WrongPortText(), MessageKind::Warning};
const ShownMessage Communication{TForm1::CommunicationProblemText(), MessageKind::Error};

TEST_F(ReadActionTest, FillsTheTableAndShowsItsFirstRow) {
    form->Grid->setCurrentIndex(form->Grid->model()->index(0, 0));
    form->ReadButtonClick();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ZColumnOf(*form->zMDS), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(form->Grid->model()->rowCount(), 3);
    EXPECT_EQ(form->Grid->currentIndex().row(), 0);
    EXPECT_EQ(Device().calls.mid(2), (QStringList{"SelectFunction 1", "ReadZRecords 1 3",
                                                  "ReadHeaderChanges", "ReadFaultRecords"}));
}

TEST_F(ReadActionTest, SuspendsTheGridAndShowsTheHourglassWhileItRuns) {
    bool suspended = false;
    std::int16_t cursor = crDefault;
    onReadZ = [&] {
        suspended = form->zMDS->UpdatesSuspended();
        cursor = ScreenCursor();
        return true;
    };
    form->ReadButtonClick();
    EXPECT_TRUE(suspended);
    EXPECT_EQ(cursor, crHourGlass);
    EXPECT_FALSE(form->zMDS->UpdatesSuspended());
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_TRUE(MaintCursor.Cursors().empty());
}

// Each failure: its message, an empty table, the cursor and the grid back as they were.
struct FailureCase {
    const char* name;
    std::function<void(FakeDevice&)> arrange;
    ShownMessage message;
};

class ReadFailures : public ReadActionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailures, ShowTheirMessageAndLeaveTheTableEmpty) {
    form->zMDS->Insert(ZRow{});  // rows of an earlier read
    GetParam().arrange(Device());
    form->ReadButtonClick();
    EXPECT_EQ(shown, std::vector<ShownMessage>{GetParam().message});
    EXPECT_EQ(form->zMDS->RowCount(), 0);
    EXPECT_EQ(form->Grid->model()->rowCount(), 0);
    EXPECT_FALSE(form->zMDS->UpdatesSuspended());
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_TRUE(MaintCursor.Cursors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadFailures,
    ::testing::Values(
        FailureCase{"DeviceBusy", [](FakeDevice& d) { d.FBusy = true; }, WrongPort},
        FailureCase{"SelectFails",
                    [](FakeDevice& d) { d.selectFunction = [](std::int32_t) { return false; }; },
                    WrongPort},
        FailureCase{"SelectWithDeviceError",
                    [](FakeDevice& d) {
                        d.selectFunction = [&d](std::int32_t) {
                            d.FLastError = 15;
                            return true;
                        };
                    },
                    WrongPort},
        FailureCase{"ZRecordsFail",
                    [](FakeDevice& d) {
                        d.readZRecords = [](std::int32_t, std::int32_t, TZData& r) {
                            r.push_back(ZRecord(1));
                            return false;
                        };
                    },
                    Communication},
        FailureCase{"HeaderChangesFail",
                    [](FakeDevice& d) { d.readHeaderChanges = [](TMData&) { return false; }; },
                    Communication},
        FailureCase{"FaultRecordsFail",
                    [](FakeDevice& d) { d.readFaultRecords = [](TNData&) { return false; }; },
                    Communication}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadActionTest, ATableErrorReachesTheErrorHookAndKeepsTheRowsSoFar) {
    Device().readZRecords = [](std::int32_t, std::int32_t, TZData& records) {
        records = {ZRecord(1), ZRecord(2), ZRecord(40000)};
        return true;
    };
    ModalAnswer answer(PressOK);
    form->ReadButtonClick();
    ASSERT_TRUE(answer.Answered());
    EXPECT_TRUE(answer.Seen().text.contains(QStringLiteral("40000")));
    EXPECT_EQ(answer.Seen().image, 3);  // the warning icon
    EXPECT_EQ(ZColumnOf(*form->zMDS), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(form->Grid->model()->rowCount(), 2);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_FALSE(form->zMDS->UpdatesSuspended());
}

TEST_F(ReadActionTest, ASecondClickDuringTheReadGetsTheWiringMessageAndTheFirstGoesOn) {
    QStringList callsWhenShown;
    onMessage = [&] { callsWhenShown = Device().calls; };
    onReadZ = [&] {
        DuringTheWait([&] { QTest::mouseClick(form->ReadButton, Qt::LeftButton); });
        return true;
    };
    form->ReadButtonClick();
    EXPECT_EQ(shown, std::vector<ShownMessage>{WrongPort});
    EXPECT_EQ(callsWhenShown.last(), QStringLiteral("ReadZRecords 1 3"));
    EXPECT_EQ(Device().calls.last(), QStringLiteral("ReadFaultRecords"));
    EXPECT_EQ(ZColumnOf(*form->zMDS), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(form->Grid->model()->rowCount(), 3);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_TRUE(MaintCursor.Cursors().empty());
}

TEST_F(ReadActionTest, AListChangeDuringTheReadWaitsUntilTheReadIsOver) {
    const QPointer<FakeDevice> reading = &Device();
    bool faultsRead = false;
    reading->readFaultRecords = [&](TNData&) {
        faultsRead = true;
        return true;
    };
    bool sameDeviceAfterChange = false;
    QString shownDuringRead;
    onReadZ = [&] {
        DuringTheWait([&] {
            QTest::keyClick(form->ComboBox1, Qt::Key_Down);
            QTest::keyClick(form->ComboBox3, Qt::Key_Down);
        });
        sameDeviceAfterChange = form->FDevice == reading && !reading.isNull();
        shownDuringRead = form->ComboBox1->currentText();
        return true;
    };
    form->ReadButtonClick();
    EXPECT_TRUE(sameDeviceAfterChange);
    EXPECT_EQ(shownDuringRead, QStringLiteral("COM2:"));
    EXPECT_TRUE(faultsRead) << "the read went on";
    EXPECT_EQ(ZColumnOf(*form->zMDS), (std::vector<std::int32_t>{1, 2, 3}));
    // Then the choice is carried out once, as it stands.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(reading.isNull());
    EXPECT_EQ(made[1].type, ptCasioFP700);
    EXPECT_EQ(made[1].comNumberAtConnect, 2);
    EXPECT_EQ(form->FDevice, made[1].device.data());
    EXPECT_FALSE(form->Grid->isColumnHidden(zcDS2));
    EXPECT_EQ(form->SaveFileName(), QStringLiteral("FP700.LOG"));
}

TEST_F(ReadActionTest, AListChangeDuringAConnectIsCarriedOutAfterIt) {
    bool changed = false;
    onOpen = [&](FakeDevice&) {
        if (!changed) {
            changed = true;
            DuringTheWait([&] { QTest::keyClick(form->ComboBox3, Qt::Key_Down); });
        }
        return true;
    };
    QTest::keyClick(form->ComboBox1, Qt::Key_Down);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].type, ptCasioFP500);
    EXPECT_EQ(made[1].comNumberAtConnect, 2);
    EXPECT_TRUE(made[1].device.isNull());
    EXPECT_EQ(made[2].type, ptCasioFP700);
    EXPECT_EQ(made[2].comNumberAtConnect, 2);
    EXPECT_EQ(form->FDevice, made[2].device.data());
}

TEST_F(ReadActionTest, AReadDuringAConnectFindsTheDeviceBusy) {
    bool clicked = false;
    onOpen = [&](FakeDevice&) {
        if (!clicked) {
            clicked = true;
            DuringTheWait([&] { QTest::mouseClick(form->ReadButton, Qt::LeftButton); });
        }
        return true;
    };
    QTest::keyClick(form->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(shown, std::vector<ShownMessage>{WrongPort});
    EXPECT_EQ(made.size(), 2u);
}

TEST_F(ReadActionTest, ClosingDuringTheReadEndsTheWindowAfterTheRead) {
    QSignalSpy closed(form.get(), &TForm1::Closed);
    bool visibleAfterClose = false;
    onReadZ = [&] {
        DuringTheWait([&] {
            form->close();
            QTest::keyClick(form->ComboBox1, Qt::Key_Down);
        });
        visibleAfterClose = form->isVisible() && closed.isEmpty();
        return true;
    };
    form->ReadButtonClick();
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(Device().calls.last(), QStringLiteral("ReadFaultRecords"));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(made.size(), 1u) << "a program that ends makes no new device";
    EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(ReadActionTest, ClosingWhenIdleClosesAtOnce) {
    QSignalSpy closed(form.get(), &TForm1::Closed);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ReadActionTest, ShowsTheProgressOfABlockReadUntilTheReadEnds) {
    bool visible = false;
    int value = -1;
    int maximum = -1;
    onReadZ = [&] {
        emit Device().ReadProgress(100, 400);
        visible = form->ReadProgressBar->isVisible();
        value = form->ReadProgressBar->value();
        maximum = form->ReadProgressBar->maximum();
        return true;
    };
    EXPECT_FALSE(form->ReadProgressBar->isVisible());
    form->ReadButtonClick();
    EXPECT_TRUE(visible);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(maximum, 400);
    EXPECT_FALSE(form->ReadProgressBar->isVisible());
    EXPECT_EQ(form->ReadProgressBar->parentWidget(), form->Panel2);
}

TEST_F(ReadActionTest, TheGridTakesNoEditsWhileTheTableIsRefilled) {
    form->zMDS->Insert(ZRow{});
    bool editable = true;
    int rowsAfterInsertKey = -1;
    onReadZ = [&] {
        form->Grid->setFocus();
        form->Grid->setCurrentIndex(form->Grid->model()->index(0, zcZ));
        form->Grid->edit(form->Grid->currentIndex());
        editable = form->Grid->findChild<QLineEdit*>() != nullptr;
        QTest::keyClick(form->Grid, Qt::Key_Insert);
        rowsAfterInsertKey = form->Grid->model()->rowCount();
        return true;
    };
    form->ReadButtonClick();
    EXPECT_FALSE(editable);
    EXPECT_EQ(rowsAfterInsertKey, 1);
    EXPECT_EQ(form->zMDS->RowCount(), 3);
}

}  // namespace
