#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "device/SignatureDevice.h"
#include "tests/e2e/ProcessRun.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestSeams.h"
#include "ui/MainWindow.h"

using namespace korvalen;

// The window's read and save over a real RFC 2217 line to the emulator program.

namespace {

TEST(WindowRead, ReadsAndSavesTheFixtureOverTheLine) {
    EmulatorProcess emulator({"--fixture", "fp700-small", "--chunk", "100"});
    ASSERT_FALSE(emulator.address().isEmpty());
    qputenv("KORVALEN_COM3", emulator.address().toUtf8());

    MessageCapture deviceMessages;
    std::vector<QString> dialogs;
    QTemporaryDir dir;
    const QString out = dir.filePath("FP700.LOG");
    {
        MainWindow form;
        form.setDeviceMessages(&deviceMessages);
        form.setMessageDialog([&](const QString& text, MessageKind) {
            dialogs.push_back(text);
            return 1;
        });
        form.setSaveDialog([&](QWidget*, const QString&, const QString& proposed) {
            EXPECT_EQ(proposed, "FP700.LOG");
            return out;
        });
        form.controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp700));
        form.controls().portList->setCurrentIndex(2);  // COM3:, which leads to the emulator
        form.applyDeviceSelection();  // as the program's start does; code selects quietly
        ASSERT_NE(form.device(), nullptr);
        EXPECT_EQ(deviceState(*form.device()).comNumber, 3);

        QTest::mouseClick(form.controls().readButton, Qt::LeftButton);
        EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();
        QTest::mouseClick(form.controls().saveButton, Qt::LeftButton);
    }
    qunsetenv("KORVALEN_COM3");
    EXPECT_EQ(
        readFileBytes(out),
        readFileBytes(QStringLiteral(KORVALEN_SOURCE_DIR "/emulator/fixtures/fp700-small.export")));
}

}  // namespace
