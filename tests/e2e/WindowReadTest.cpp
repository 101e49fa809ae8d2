#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "device/TDigitalSignDM.h"
#include "tests/e2e/ProcessRun.h"
#include "tests/support/MessageCapture.h"
#include "ui/TForm1.h"

// The window's read and save over a real RFC 2217 line to the emulator program.

namespace {

TEST(WindowRead, ReadsAndSavesTheFixtureOverTheLine) {
    EmulatorProcess emulator({"--fixture", "fp700-small", "--chunk", "100"});
    ASSERT_FALSE(emulator.Address().isEmpty());
    qputenv("KORVALEN_COM3", emulator.Address().toUtf8());

    MessageCapture deviceMessages;
    std::vector<QString> dialogs;
    QTemporaryDir dir;
    const QString out = dir.filePath("FP700.LOG");
    {
        TForm1 form;
        form.SetDeviceMessages(&deviceMessages);
        form.SetMessageDialog([&](const QString& text, MessageKind) {
            dialogs.push_back(text);
            return 1;
        });
        form.SetSaveDialog([&](QWidget*, const QString&, const QString& proposed) {
            EXPECT_EQ(proposed, "FP700.LOG");
            return out;
        });
        form.ComboBox3->setCurrentIndex(ptCasioFP700);
        form.ComboBox1->setCurrentIndex(2);  // COM3:, which leads to the emulator
        form.ComboBox1Change();              // as the program's start does; code selects quietly
        ASSERT_NE(form.FDevice, nullptr);
        EXPECT_EQ(form.FDevice->FComNumber, 3);

        QTest::mouseClick(form.ReadButton, Qt::LeftButton);
        EXPECT_TRUE(dialogs.empty()) << dialogs.front().toStdString();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    }
    qunsetenv("KORVALEN_COM3");
    EXPECT_EQ(
        ReadFileBytes(out),
        ReadFileBytes(QStringLiteral(KORVALEN_SOURCE_DIR "/emulator/fixtures/fp700-small.export")));
}

}  // namespace
