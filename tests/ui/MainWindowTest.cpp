#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "casio/TCasioFP500DM.h"
#include "casio/TCasioFP700DM.h"
#include "tests/support/MessageCapture.h"
#include "tests/ui/PrinterTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MessageDialogs.h"
#include "ui/ZGrid.h"

namespace {

// The window with the CASIO drivers, on an emulated FP-500 behind every port.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { CreateMessageWindows(); }
    void TearDown() override {
        form.reset();
        DestroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Program start: the window, then the first device selection.
    void Start() {
        form = std::make_unique<TForm1>();
        form->SetDeviceMessages(&deviceMessages);
        form->ComboBox1Change();
    }

    ManualTickSource clock;
    InstalledTickSource installed{clock};
    EmulatedPrinter printer{QStringLiteral("fp500-small")};
    MessageCapture deviceMessages;
    std::unique_ptr<TForm1> form;
};

QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

TEST_F(MainWindowTest, StartsWithTheFirstDeviceConnected) {
    Start();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvalen"));
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->ComboBox3->currentText(), QStringLiteral("Casio FP500 / FP600"));
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("COM1:"));
    EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("38400"));

    ASSERT_NE(form->FDevice, nullptr);
    EXPECT_NE(dynamic_cast<TCasioFP500DM*>(form->FDevice), nullptr);
    EXPECT_EQ(dynamic_cast<TCasioFP700DM*>(form->FDevice), nullptr);
    EXPECT_EQ(form->FDevice->parent(), form.get());
    EXPECT_EQ(form->FDevice->FComNumber, 1);
    ASSERT_EQ(printer.ports.size(), 1u);
    EXPECT_EQ(printer.LastPort()->OpenAttempts(), 1);
    EXPECT_EQ(form->FDevice->FConnectionState, csReady);
    EXPECT_TRUE(form->Label1->isHidden());
    EXPECT_TRUE(form->Grid->isColumnHidden(zcDS2));
    EXPECT_EQ(form->SaveFileName(), QStringLiteral("FP500-600.LOG"));
    EXPECT_EQ(form->zMDS->RowCount(), 0);
    EXPECT_TRUE(form->zMDS->IsOpen());
}

TEST_F(MainWindowTest, ListsAndControlsAsDesigned) {
    Start();
    const QStringList ports = Items(form->ComboBox1);
    ASSERT_EQ(ports.size(), 255);
    EXPECT_EQ(ports.front(), QStringLiteral("COM1:"));
    EXPECT_EQ(ports[9], QStringLiteral("COM10:"));
    EXPECT_EQ(ports.back(), QStringLiteral("COM255:"));
    EXPECT_EQ(Items(form->ComboBox2), (QStringList{"150", "300", "600", "1200", "2400", "4800",
                                                   "9600", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(Items(form->ComboBox3), (QStringList{"Casio FP500 / FP600", "Casio FP700"}));
    for (const QComboBox* list : {form->ComboBox1, form->ComboBox2, form->ComboBox3})
        EXPECT_FALSE(list->isEditable());

    EXPECT_EQ(form->Label5->text(), QStringLiteral("Τύπος Φ/Μ"));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("Θύρα επικοινωνίας"));
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Ταχύτητα Επικοινωνίας"));
    EXPECT_EQ(form->ReadButton->text(), QStringLiteral("Ανάγνωση"));
    EXPECT_EQ(form->Button1->text(), QStringLiteral("Αποθήκευση σε αρχείο"));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("COM PORT ERROR"));
    EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(form->label4->text(), QStringLiteral("Data"));

    EXPECT_EQ(form->Label5->pos(), QPoint(12, 8));
    EXPECT_EQ(form->ComboBox3->geometry().topLeft(), QPoint(12, 24));
    EXPECT_EQ(form->ComboBox3->width(), 145);
    EXPECT_EQ(form->Label2->pos(), QPoint(172, 8));
    EXPECT_EQ(form->ComboBox1->geometry().topLeft(), QPoint(172, 24));
    EXPECT_EQ(form->Label3->pos(), QPoint(332, 8));
    EXPECT_EQ(form->ComboBox2->geometry(), QRect(332, 24, 145, 21));
    EXPECT_EQ(form->ReadButton->geometry(), QRect(492, 24, 75, 25));
    EXPECT_EQ(form->Button1->geometry(), QRect(580, 24, 137, 25));
    EXPECT_EQ(form->Label1->pos(), QPoint(172, 48));
    EXPECT_EQ(form->label4->pos(), QPoint(4, 0));

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->Panel3->height(), 65);
    EXPECT_EQ(form->Panel2->height(), 16);
    EXPECT_EQ(form->Panel3->geometry().top(), 0);
    EXPECT_EQ(form->Panel2->geometry().top(), 65);
    EXPECT_EQ(form->Panel1->geometry().top(), 81);
    EXPECT_EQ(form->Grid->parentWidget(), form->Panel1);
    EXPECT_EQ(form->Grid->geometry(), form->Panel1->rect());
}

TEST_F(MainWindowTest, TabOrderFollowsTheTabPositions) {
    Start();
    QStringList order;
    QWidget* widget = form->ComboBox1;
    for (int i = 0; i < 40 && order.size() < 6; ++i, widget = widget->nextInFocusChain())
        if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
    EXPECT_EQ(order, (QStringList{"ComboBox1", "ComboBox2", "ReadButton", "Button1", "ComboBox3",
                                  "Grid"}));
}

TEST_F(MainWindowTest, FixedCellsAreBlueWithWhiteTitles) {
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QHeaderView* header = form->Grid->horizontalHeader();
    const QImage image = header->grab().toImage();
    const int right = header->sectionSize(zcZDATE) - 3;
    EXPECT_EQ(QColor(image.pixel(right, 2)), QColor(0, 128, 192));
    bool white = false;  // somewhere in the title text
    for (int x = 0; x < right && !white; ++x)
        for (int y = 0; y < image.height() && !white; ++y)
            white = QColor(image.pixel(x, y)) == Qt::white;
    EXPECT_TRUE(white);
}

TEST_F(MainWindowTest, ChoosingTheFP700MakesItsDriverAndShowsDS2) {
    Start();
    const QPointer<TDigitalSignDM> first = form->FDevice;
    QTest::keyClick(form->ComboBox3, Qt::Key_Down);
    EXPECT_TRUE(first.isNull()) << "the old device object is freed";
    ASSERT_NE(dynamic_cast<TCasioFP700DM*>(form->FDevice), nullptr);
    EXPECT_EQ(form->FDevice->FComNumber, 1);
    EXPECT_EQ(printer.ports.size(), 2u);
    EXPECT_TRUE(printer.ports[0].isNull()) << "the old port is released";
    EXPECT_FALSE(form->Grid->isColumnHidden(zcDS2));
    EXPECT_EQ(form->SaveFileName(), QStringLiteral("FP700.LOG"));

    QTest::keyClick(form->ComboBox3, Qt::Key_Up);
    EXPECT_EQ(dynamic_cast<TCasioFP700DM*>(form->FDevice), nullptr);
    EXPECT_TRUE(form->Grid->isColumnHidden(zcDS2));
    EXPECT_EQ(form->SaveFileName(), QStringLiteral("FP500-600.LOG"));
}

TEST_F(MainWindowTest, ChoosingCOM255SetsPort255) {
    Start();
    QTest::keyClick(form->ComboBox1, Qt::Key_End);
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("COM255:"));
    EXPECT_EQ(form->FDevice->FComNumber, 255);
    EXPECT_EQ(printer.LastPort()->portNumber(), 255);
}

TEST_F(MainWindowTest, ChoosingASpeedReconnectsAtTheDriversOwnSpeed) {
    Start();
    const QPointer<TDigitalSignDM> first = form->FDevice;
    QTest::keyClick(form->ComboBox2, Qt::Key_Home);
    EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("150"));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(printer.ports.size(), 2u);
    EXPECT_EQ(form->FDevice->FBaud, 38400);
    EXPECT_EQ(printer.LastPort()->baudRate(), 38400);
    EXPECT_EQ(form->FDevice->FComNumber, 1);
}

TEST_F(MainWindowTest, SelectingFromCodeChangesNoDevice) {
    Start();
    form->ComboBox1->setCurrentIndex(4);
    form->ComboBox3->setCurrentIndex(1);
    EXPECT_EQ(printer.ports.size(), 1u);
    EXPECT_EQ(form->FDevice->FComNumber, 1);
}

TEST_F(MainWindowTest, APortThatCannotBeOpenedShowsTheNoticeWithTheReason) {
    printer.failOpens = 2;  // the driver tries twice
    printer.failReason = QStringLiteral("No such file or directory");
    Start();
    EXPECT_FALSE(form->Label1->isHidden());
    EXPECT_EQ(form->Label1->toolTip(), QStringLiteral("No such file or directory"));
    ASSERT_NE(form->FDevice, nullptr) << "the device object stays";

    QTest::keyClick(form->ComboBox1, Qt::Key_Down);
    EXPECT_TRUE(form->Label1->isHidden());
    EXPECT_TRUE(form->Label1->toolTip().isEmpty());
    EXPECT_EQ(form->FDevice->FComNumber, 2);
}

TEST_F(MainWindowTest, DeviceChangesLeaveTheRowsAlone) {
    Start();
    form->zMDS->Insert(ZRow{});
    QTest::keyClick(form->ComboBox3, Qt::Key_Down);
    QTest::keyClick(form->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(form->zMDS->RowCount(), 1);
}

TEST_F(MainWindowTest, ADeviceMessageOfTheFirstConnectionReachesTheMessageWindow) {
    printer.engine.FailCommand("S", 3, 1);  // the status read of the connect reports an error
    Start();
    ASSERT_FALSE(deviceMessages.Messages().empty());
    EXPECT_EQ(deviceMessages.Messages()[0].kind, MessageKind::Warning);
}

}  // namespace
