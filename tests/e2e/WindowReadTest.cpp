#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "readout/ZExport.h"
#include "serial/SerialDevices.h"
#include "tests/e2e/ProcessRun.h"
#include "tests/support/MessageCapture.h"
#include "ui/MainWindow.h"

using namespace korvalen;

// The window's read and save over a real RFC 2217 line to the emulator program.

namespace {

// The program's window with the device's messages and the modal ones captured, not shown.
struct CapturedWindow {
    CapturedWindow() {
        form.setDeviceMessages(&deviceMessages);
        form.setMessageDialog([this](const QString& text, MessageKind) {
            dialogs.push_back(text);
            return 1;
        });
    }

    MessageCapture deviceMessages;
    std::vector<QString> dialogs;
    MainWindow form;
};

// Generous: the device's thread and the emulator share two cores with whatever else runs.
constexpr int DeviceWaitMs = 60000;

bool waitIdle(MainWindow& form) {
    if (!form.deviceBusy()) return true;
    QSignalSpy idle(&form, &MainWindow::deviceIdle);
    return idle.wait(DeviceWaitMs);
}

// «Ανάγνωση» clicked, and the read's outcome shown.
void clickReadAndWait(MainWindow& form) {
    QSignalSpy ended(&form, &MainWindow::readEnded);
    QTest::mouseClick(form.controls().readButton, Qt::LeftButton);
    if (ended.isEmpty()) {
        ASSERT_TRUE(ended.wait(DeviceWaitMs)) << "the read did not end";
    }
    ASSERT_TRUE(waitIdle(form));
}

TEST(WindowRead, ReadsAndSavesTheFixtureOverTheLine) {
    EmulatorProcess emulator({"--fixture", "fp700-small", "--chunk", "100"});
    ASSERT_FALSE(emulator.address().isEmpty());
    qputenv("KORVALEN_COM3", emulator.address().toUtf8());

    QTemporaryDir dir;
    const QString out = dir.filePath("FP700.LOG");
    {
        CapturedWindow window;
        MainWindow& form = window.form;
        std::vector<QString>& dialogs = window.dialogs;
        form.setSaveDialog([&](QWidget*, const QString&, const SaveProposal& proposed) {
            EXPECT_EQ(proposed.exportName, "FP700.LOG");
            return out;
        });
        form.controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp700));
        // COM3:, which leads to the emulator
        form.controls().portList->setCurrentIndex(
            form.controls().portList->findData(QStringLiteral("COM3:"), PortList::NameRole));
        std::optional<DeviceChoice> made;
        const DeviceSession::DeviceMaker casio = DeviceSession::casioDeviceMaker();
        form.setDeviceMaker([&made, casio](const DeviceChoice& choice, DeviceMessages* messages) {
            made = choice;  // read once the connection ended
            return casio(choice, messages);
        });
        form.applyDeviceSelection();  // as the program's start does; code selects quietly
        ASSERT_TRUE(waitIdle(form));
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->type, PrinterType::CasioFp700);
        EXPECT_EQ(comNumberOf(made->line), 3);

        clickReadAndWait(form);
        EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();
        QTest::mouseClick(form.controls().saveButton, Qt::LeftButton);
    }
    qunsetenv("KORVALEN_COM3");
    EXPECT_EQ(
        readFileBytes(out),
        readFileBytes(QStringLiteral(KORVALEN_SOURCE_DIR "/emulator/fixtures/fp700-small.export")));
}

// A USB adapter the system reports, chosen in the port list, is read through as COM<n> is.
TEST(WindowRead, ReadsThroughADeviceTheSystemReports) {
    EmulatorProcess emulator({"--fixture", "fp500-small", "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    setSerialDeviceLister([&] {
        return std::vector<SerialDeviceInfo>{{"ttyUSB9", emulator.address(), "", ""}};
    });
    {
        CapturedWindow window;
        MainWindow& form = window.form;
        std::vector<QString>& dialogs = window.dialogs;
        form.controls().portList->setCurrentIndex(
            form.controls().portList->findData(QStringLiteral("ttyUSB9"), PortList::NameRole));
        form.applyDeviceSelection();
        ASSERT_TRUE(waitIdle(form));
        EXPECT_TRUE(form.controls().portErrorLabel->isHidden());
        clickReadAndWait(form);
        EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();
        EXPECT_EQ(exportZTable(form.table()),
                  readFileBytes(
                      QStringLiteral(KORVALEN_SOURCE_DIR "/emulator/fixtures/fp500-small.export")));
    }
    setSerialDeviceLister({});
}

}  // namespace

namespace {

// The printer's line goes away in the middle of a read (the emulator program is killed) and comes
// back on the same port: the next «Ανάγνωση» in the same window opens it again and reads it all.
TEST(WindowRead, ALineThatCameBackIsReadAgainWithoutARestart) {
    const QStringList printer{"--model", "fp500",  "--generate", "200",     "--seed",
                              "7",       "--baud", "0",          "--chunk", "100"};
    auto emulator = std::make_unique<EmulatorProcess>(printer);
    ASSERT_FALSE(emulator->address().isEmpty());
    const QString port = emulator->address().section(QLatin1Char(':'), -1);
    qputenv("KORVALEN_COM4", emulator->address().toUtf8());

    {
        CapturedWindow window;
        MainWindow& form = window.form;
        std::vector<QString>& dialogs = window.dialogs;
        form.controls().portList->setCurrentIndex(
            form.controls().portList->findData(QStringLiteral("COM4:"), PortList::NameRole));
        form.applyDeviceSelection();
        ASSERT_TRUE(waitIdle(form));
        ASSERT_TRUE(form.controls().portErrorLabel->isHidden());

        bool killed = false;
        QObject::connect(&form.session(), &DeviceSession::progress, &form, [&] {
            if (killed) return;
            killed = true;
            emulator.reset();
        });
        clickReadAndWait(form);
        ASSERT_TRUE(killed);
        EXPECT_EQ(dialogs.size(), 1u) << "the failed read is reported";

        emulator = std::make_unique<EmulatorProcess>(printer + QStringList{"--port", port});
        ASSERT_EQ(emulator->address(), QString::fromUtf8(qgetenv("KORVALEN_COM4")));
        dialogs.clear();
        clickReadAndWait(form);
        EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();
        EXPECT_EQ(form.table().rowCount(), 200);
        EXPECT_EQ(form.table().rows().back().number, 200);
        EXPECT_TRUE(form.controls().portErrorLabel->isHidden());
    }
    qunsetenv("KORVALEN_COM4");
}

}  // namespace
