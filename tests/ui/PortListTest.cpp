#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include "device/SignatureDevice.h"
#include "serial/ComPort.h"
#include "serial/PortNames.h"
#include "serial/SerialDevices.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestSeams.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialogs.h"

using namespace korvalen;

namespace {

const std::vector<SerialDeviceInfo> Reported{
    {"ttyUSB0", "/nonexistent/ttyUSB0", "FTDI", "FT232R USB UART"},
    {"ttyS0", "/dev/ttyS0", "", ""},  // COM1: already
    {"ttyACM0", "/nonexistent/ttyACM0", "", "USB serial"},
    {"COM7", "\\\\.\\COM7", "Prolific", "USB-to-Serial"},  // COM7: already on Windows
};

// The window with the CASIO drivers and the program's own serial port, and a system that
// reports the devices above.
class PortListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setSerialDeviceLister([] { return Reported; });
        createMessageWindows();
        form_ = std::make_unique<MainWindow>();
        form_->setDeviceMessages(&deviceMessages_);
        form_->applyDeviceSelection();
    }
    void TearDown() override {
        form_.reset();
        destroyMessageWindows();
        setSerialDeviceLister({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void choose(const QString& item) {
        QComboBox* list = form_->controls().portList;
        const int index = list->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        list->setCurrentIndex(index);
        form_->applyDeviceSelection();
    }
    QString openedName() const {
        const auto* port = form_->device()->findChild<ComPort*>();
        return port ? port->portName() : QStringLiteral("<no port>");
    }

    ManualTickSource clock_;
    InstalledTickSource installed_{clock_};
    MessageCapture deviceMessages_;
    std::unique_ptr<MainWindow> form_;
};

TEST_F(PortListTest, OffersTheReportedDevicesAfterTheComPorts) {
    const QComboBox* list = form_->controls().portList;
    ASSERT_EQ(list->count(), 255 + 2 + (isComPortName("COM7") ? 0 : 1));
    EXPECT_EQ(list->itemText(0), QStringLiteral("COM1:"));
    EXPECT_EQ(list->itemText(254), QStringLiteral("COM255:"));
    QStringList devices;
    for (int i = 255; i < list->count(); ++i) devices << list->itemText(i);
    QStringList expected{"ttyACM0", "ttyUSB0"};
    if (!isComPortName("COM7")) expected.prepend("COM7");
    EXPECT_EQ(devices, expected);
    const int usb = list->findText("ttyUSB0");
    EXPECT_EQ(list->itemData(usb, Qt::ToolTipRole).toString(),
              QStringLiteral("FTDI\nFT232R USB UART"));
    EXPECT_EQ(list->itemData(list->findText("ttyACM0"), Qt::ToolTipRole).toString(),
              QStringLiteral("USB serial"));
    EXPECT_FALSE(list->itemData(0, Qt::ToolTipRole).isValid());
}

TEST_F(PortListTest, AReportedDeviceOpensByItsOwnLocationAndTheComPortsStillByNumber) {
    choose(QStringLiteral("ttyUSB0"));
    EXPECT_EQ(openedName(), QStringLiteral("/nonexistent/ttyUSB0"));
    EXPECT_FALSE(form_->controls().portErrorLabel->isHidden()) << "no such device here";
    EXPECT_TRUE(form_->controls().portErrorLabel->toolTip().contains("/nonexistent/ttyUSB0"))
        << form_->controls().portErrorLabel->toolTip().toStdString();

    choose(QStringLiteral("COM2:"));
    EXPECT_EQ(deviceState(*form_->device()).comNumber, 2);
    EXPECT_EQ(openedName(), resolvePortName(2));

    qputenv("KORVALEN_COM3", "/nonexistent/ttyKorvalen");
    choose(QStringLiteral("COM3:"));
    EXPECT_EQ(openedName(), QStringLiteral("/nonexistent/ttyKorvalen"));
    qunsetenv("KORVALEN_COM3");
}

TEST_F(PortListTest, TheWindowCarriesTheProgramsIcon) {
    EXPECT_FALSE(form_->windowIcon().isNull());
    EXPECT_FALSE(form_->windowIcon().pixmap(16, 16).isNull()) << "the SVG image plugin draws it";
}

}  // namespace
