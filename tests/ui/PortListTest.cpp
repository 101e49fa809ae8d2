#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QMenu>
#include <QSignalSpy>

#include "serial/ComPort.h"
#include "serial/PortNames.h"
#include "serial/SerialDeviceWatch.h"
#include "serial/SerialDevices.h"
#include "tests/support/MessageCapture.h"
#include "tests/ui/RecordedCasioDevices.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ElidedLabel.h"
#include "ui/ListMenu.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindows.h"

using namespace korvalen;

namespace {

const std::vector<SerialDeviceInfo> Reported{
    {"ttyUSB0", "/nonexistent/ttyUSB0", "FTDI", "FT232R USB UART"},
    {"ttyS0", "/nonexistent/ttyS0", "", ""},  // a built-in port
    {"ttyACM0", "/nonexistent/ttyACM0", "", "USB serial"},
};

// The window with the CASIO drivers and the program's own serial port, and a system that
// reports the devices above until a test plugs in or pulls out others.
class PortListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setSerialDeviceLister([this] { return reported_; });
        createMessageWindows();
        form_ = std::make_unique<MainWindow>();
        form_->setDeviceMessages(&deviceMessages_);
        form_->setDeviceMaker(made_.maker());
        selectAndWait(*form_);
    }
    void TearDown() override {
        form_.reset();
        destroyMessageWindows();
        reportNoSerialDevices();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void choose(const QString& item) {
        QComboBox* list = form_->controls().portList;
        const int index = list->findData(item, PortList::NameRole);
        ASSERT_GE(index, 0) << item.toStdString();
        list->setCurrentIndex(index);
        selectAndWait(*form_);
    }
    // Where the newest device's port opens: the program's port made for its line, as the
    // device's own was, with the COM number the driver gives it.
    QString openedName() const {
        const LineChoice line = made_.last().choice.line;
        const std::unique_ptr<SerialPort> port(makeChosenPort(line));
        auto* comPort = qobject_cast<ComPort*>(port.get());
        if (!comPort) return QStringLiteral("<no port>");
        if (const int number = comNumberOf(line)) comPort->setPortNumber(number);
        return comPort->portName();
    }
    // The user opens the port list and closes it again.
    void openList() {
        QComboBox* list = form_->controls().portList;
        list->showPopup();
        EXPECT_TRUE(list->view()->isVisible());
        list->hidePopup();
    }
    // What the list shows above its COM numbers.
    QStringList devices() const {
        QStringList shown;
        const QComboBox* list = form_->controls().portList;
        for (int i = 0; i < list->count() - PortList::ComPortCount - 1; ++i)
            shown << list->itemText(i);
        return shown;
    }
    PortList* list() const { return qobject_cast<PortList*>(form_->controls().portList); }

    MessageCapture deviceMessages_;
    std::unique_ptr<MainWindow> form_;
    std::vector<SerialDeviceInfo> reported_ = Reported;
    RecordedCasioDevices made_;
};

TEST_F(PortListTest, OffersThePortsThatExistAboveTheComNumbers) {
    const QComboBox* list = form_->controls().portList;
    ASSERT_EQ(list->count(), 3 + 1 + 255);
    EXPECT_EQ(devices(), (QStringList{"ttyACM0 — USB serial", "ttyUSB0 — FTDI FT232R USB UART",
                                      "ttyS0"}))
        << "the adapters with what the system says of them, then the other ports";
    EXPECT_EQ(list->itemData(3, Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("separator"));
    EXPECT_FALSE(list->model()->flags(list->model()->index(3, 0)) & Qt::ItemIsEnabled);
    EXPECT_EQ(list->itemData(4, PortList::NameRole).toString(), QStringLiteral("COM1:"));
    EXPECT_EQ(list->itemData(258, PortList::NameRole).toString(), QStringLiteral("COM255:"));
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("ttyACM0")) << "the first port that exists";
    const int usb = list->findData("ttyUSB0", PortList::NameRole);
    EXPECT_EQ(list->itemData(usb, Qt::ToolTipRole).toString(),
              QStringLiteral("FTDI\nFT232R USB UART"));
    EXPECT_EQ(list->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("USB serial"));
    EXPECT_EQ(list->itemData(4, Qt::ToolTipRole).toString(), resolvePortName(1))
        << "a COM number tells where it leads";
}

// The COM numbers lead where the variables send them; one whose device is not there says so,
// and is chosen all the same (its connection says why it fails).
TEST_F(PortListTest, AComNumberWhoseDeviceIsMissingSaysSo) {
    qputenv("KORVALEN_COM3", "/nonexistent/ttyKorvalen");
    qputenv("KORVALEN_COM4", "rfc2217://localhost:1");
    openList();
    qunsetenv("KORVALEN_COM3");
    qunsetenv("KORVALEN_COM4");
    const int com3 = list()->entryOf(QStringLiteral("COM3:"));
    const int com4 = list()->entryOf(QStringLiteral("COM4:"));
    EXPECT_EQ(list()->itemText(com3), QStringLiteral("COM3: (δεν υπάρχει: /nonexistent/ttyKorvalen)"));
    EXPECT_TRUE(list()->isMissing(com3));
    EXPECT_EQ(list()->itemText(com4), QStringLiteral("COM4: (rfc2217://localhost:1)"));
    EXPECT_FALSE(list()->isMissing(com4)) << "only connecting tells of a network port";
    choose(QStringLiteral("COM3:"));
    EXPECT_EQ(made_.last().choice.line.port, QStringLiteral("COM3:"));

    openList();  // the variable gone: COM3 leads to the platform's port again
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM3:"));
    EXPECT_FALSE(list()->currentText().contains(QStringLiteral("ttyKorvalen")));
    EXPECT_EQ(list()->itemData(list()->currentIndex(), Qt::ToolTipRole).toString(),
              resolvePortName(3));
}

TEST_F(PortListTest, AReportedDeviceOpensByItsOwnLocationAndTheComPortsStillByNumber) {
    choose(QStringLiteral("ttyUSB0"));
    EXPECT_EQ(openedName(), QStringLiteral("/nonexistent/ttyUSB0"));
    EXPECT_FALSE(form_->controls().portErrorLabel->isHidden()) << "no such device here";
    EXPECT_TRUE(form_->controls().portErrorLabel->toolTip().contains("/nonexistent/ttyUSB0"))
        << form_->controls().portErrorLabel->toolTip().toStdString();

    choose(QStringLiteral("COM2:"));
    EXPECT_EQ(comNumberOf(made_.last().choice.line), 2);
    EXPECT_EQ(openedName(), resolvePortName(2));

    qputenv("KORVALEN_COM3", "/nonexistent/ttyKorvalen");
    choose(QStringLiteral("COM3:"));
    EXPECT_EQ(openedName(), QStringLiteral("/nonexistent/ttyKorvalen"));
    qunsetenv("KORVALEN_COM3");
}

// The list is made at start-up, but an adapter plugged in later is there the next time the list
// opens, and one pulled out is gone; the choice, and the device made for it, stay as they were.
TEST_F(PortListTest, OpeningTheListFollowsAdaptersPluggedInAndPulledOut) {
    choose(QStringLiteral("COM2:"));
    QSignalSpy activated(form_->controls().portList, &QComboBox::activated);
    const QStringList atStart = devices();
    reported_ = {{"ttyUSB0", "/nonexistent/ttyUSB0", "FTDI", "FT232R USB UART"},
                 {"ttyUSB1", "/nonexistent/ttyUSB1", "Prolific", "PL2303"}};
    selectAndWait(*form_);
    EXPECT_EQ(devices(), atStart) << "a new connection leaves the list alone";
    const std::size_t made = made_.size();

    openList();
    EXPECT_EQ(devices(), (QStringList{"ttyUSB0 — FTDI FT232R USB UART", "ttyUSB1 — Prolific PL2303"}));
    EXPECT_EQ(list()->itemData(list()->entryOf("ttyUSB1"), Qt::ToolTipRole).toString(),
              QStringLiteral("Prolific\nPL2303"));
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM2:"));
    EXPECT_EQ(made_.size(), made) << "no new device";
    EXPECT_EQ(activated.count(), 0);

    choose(QStringLiteral("ttyUSB1"));
    EXPECT_EQ(openedName(), QStringLiteral("/nonexistent/ttyUSB1"));
}

// An adapter pulled out while chosen is not replaced by another port: it stays the choice,
// marked as gone, a read still tries it where it was, and it is itself again when it comes back.
TEST_F(PortListTest, AChosenAdapterPulledOutShowsAsGoneUntilItComesBack) {
    choose(QStringLiteral("ttyUSB0"));
    const std::size_t made = made_.size();
    QSignalSpy activated(form_->controls().portList, &QComboBox::activated);
    reported_ = {{"ttyACM0", "/nonexistent/ttyACM0", "", "USB serial"},
                 {"ttyUSB1", "/nonexistent/ttyUSB1", "", ""}};
    openList();
    const QComboBox* list = form_->controls().portList;
    const QStringList goneShown{"ttyACM0 — USB serial", "ttyUSB0 (αποσυνδέθηκε)", "ttyUSB1"};
    EXPECT_EQ(devices(), goneShown) << "in its place among the adapters";
    EXPECT_EQ(list->currentText(), QStringLiteral("ttyUSB0 (αποσυνδέθηκε)"));
    EXPECT_TRUE(this->list()->isGone(list->currentIndex()));
    EXPECT_EQ(list->itemData(list->currentIndex(), Qt::ToolTipRole).toString(),
              QStringLiteral("FTDI\nFT232R USB UART"))
        << "it keeps what it was reported as";
    EXPECT_EQ(made_.size(), made) << "no new device";
    EXPECT_EQ(activated.count(), 0);

    selectAndWait(*form_);  // as a new connection would
    EXPECT_EQ(openedName(), QStringLiteral("/nonexistent/ttyUSB0"));
    EXPECT_TRUE(form_->controls().connectionLabel->text().startsWith(
        QStringLiteral("Η θύρα δεν άνοιξε: η συσκευή δεν υπάρχει (/nonexistent/ttyUSB0: ")))
        << form_->controls().connectionLabel->text().toStdString();
    openList();
    EXPECT_EQ(devices(), goneShown) << "marked once";

    // Back, on another path (another USB socket).
    reported_.push_back({"ttyUSB0", "/nonexistent/by-path/ttyUSB0", "FTDI", "FT232R USB UART"});
    openList();
    EXPECT_EQ(devices(), (QStringList{"ttyACM0 — USB serial", "ttyUSB0 — FTDI FT232R USB UART",
                                      "ttyUSB1"}));
    EXPECT_EQ(list->currentText(), QStringLiteral("ttyUSB0 — FTDI FT232R USB UART"));
    selectAndWait(*form_);
    EXPECT_EQ(openedName(), QStringLiteral("/nonexistent/by-path/ttyUSB0"));
    EXPECT_EQ(activated.count(), 0);
}

TEST_F(PortListTest, AGoneAdapterLeavesTheListOnceAnotherPortIsChosen) {
    choose(QStringLiteral("ttyUSB0"));
    reported_ = {{"ttyACM0", "/nonexistent/ttyACM0", "", ""}};
    openList();
    ASSERT_EQ(devices(), (QStringList{"ttyUSB0 (αποσυνδέθηκε)", "ttyACM0"}));
    choose(QStringLiteral("ttyACM0"));
    openList();
    EXPECT_EQ(devices(), (QStringList{"ttyACM0"}));
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("ttyACM0"));
}

// Entries move when what the system says of them changes; the chosen one is moved by moving the
// others around it, so it stays the choice throughout.
TEST_F(PortListTest, AChosenPortThatChangesGroupStaysTheChoice) {
    choose(QStringLiteral("ttyS0"));
    const std::size_t made = made_.size();
    QSignalSpy activated(form_->controls().portList, &QComboBox::activated);
    QSignalSpy chosenText(form_->controls().portList, &QComboBox::currentTextChanged);
    reported_ = {{"ttyS0", "/nonexistent/ttyS0", "", "16550A UART"},
                 {"ttyUSB0", "/nonexistent/ttyUSB0", "FTDI", "FT232R USB UART"},
                 {"ttyAMA0", "/nonexistent/ttyAMA0", "", ""}};
    openList();
    EXPECT_EQ(devices(), (QStringList{"ttyS0 — 16550A UART", "ttyUSB0 — FTDI FT232R USB UART",
                                      "ttyAMA0"}));
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("ttyS0"));
    // Qt tells of the current text as the entry's row moves; it is the chosen entry's every time.
    QStringList texts;
    for (const QList<QVariant>& args : chosenText) texts << args.at(0).toString();
    EXPECT_EQ(texts.filter(QRegularExpression("^ttyS0( |$)")), texts) << "never another entry";
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(made_.size(), made);
}

// Where the system tells of a change in its devices, the list follows without being opened.
TEST_F(PortListTest, TheSystemsDeviceNoticeRefreshesTheClosedList) {
    choose(QStringLiteral("ttyUSB0"));
    auto* watch = form_->findChild<SerialDeviceWatch*>();
    ASSERT_NE(watch, nullptr);
    reported_ = {{"ttyUSB1", "/nonexistent/ttyUSB1", "", ""}};
    emit watch->changed();
    EXPECT_EQ(devices(), (QStringList{"ttyUSB0 (αποσυνδέθηκε)", "ttyUSB1"}));
    EXPECT_EQ(form_->controls().portList->currentText(), QStringLiteral("ttyUSB0 (αποσυνδέθηκε)"));
}

// The «Φ/Μ» menu's type, port and speed are the lists' choices as radio items: the checked one
// follows the list, and choosing one is choosing it in the list.
TEST_F(PortListTest, TheMenusChoicesAreTheListsChoices) {
    const MainWindowControls& ui = form_->controls();
    const auto items = [](QMenu* menu) {
        emit menu->aboutToShow();  // as opening it does
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator()
                          ? QStringLiteral("—")
                          : action->text() + (action->isChecked() ? QStringLiteral(" ✓") : ""));
        return texts;
    };
    const auto choose = [](QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text) return action->trigger();
        ADD_FAILURE() << text.toStdString();
    };
    EXPECT_EQ(items(ui.typeMenu), (QStringList{"Casio FP500 / FP600 ✓", "Casio FP700"}));
    EXPECT_EQ(items(ui.speedMenu).size(), 11);
    EXPECT_TRUE(items(ui.speedMenu).contains(QStringLiteral("38400 ✓")));

    // The ports that exist, the COM numbers whose device is there, and the whole list.
    qputenv("KORVALEN_COM2", "rfc2217://localhost:1");
    qputenv("KORVALEN_COM3", "/nonexistent/ttyKorvalen");
    QStringList ports = items(ui.portMenu);
    qunsetenv("KORVALEN_COM2");
    qunsetenv("KORVALEN_COM3");
    ASSERT_GE(ports.size(), 7);
    EXPECT_EQ(ports.mid(0, 4), (QStringList{"ttyACM0 — USB serial ✓",
                                            "ttyUSB0 — FTDI FT232R USB UART", "ttyS0", "—"}));
    EXPECT_TRUE(ports.contains(QStringLiteral("COM2: (rfc2217://localhost:1)")));
    EXPECT_FALSE(ports.filter(QStringLiteral("COM3:")).size()) << "its device is missing";
    EXPECT_EQ(ports.mid(ports.size() - 2), (QStringList{"—", "Ό&λες οι θύρες…"}));

    const std::size_t made = made_.size();
    choose(ui.portMenu, QStringLiteral("ttyUSB0 — FTDI FT232R USB UART"));
    selectAndWait(*form_);
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("ttyUSB0"));
    ASSERT_GT(made_.size(), made) << "a new connection, as a choice in the list makes";
    EXPECT_EQ(made_.last().choice.line.port, QStringLiteral("ttyUSB0"));
    EXPECT_EQ(items(ui.portMenu).mid(0, 2),
              (QStringList{"ttyACM0 — USB serial", "ttyUSB0 — FTDI FT232R USB UART ✓"}));

    choose(ui.typeMenu, QStringLiteral("Casio FP700"));
    selectAndWait(*form_);
    EXPECT_EQ(made_.last().choice.type, PrinterType::CasioFp700);
    EXPECT_EQ(ui.printerTypeList->currentIndex(), int(PrinterType::CasioFp700));
    choose(ui.speedMenu, QStringLiteral("9600"));
    selectAndWait(*form_);
    EXPECT_EQ(made_.last().choice.line.baud, 9600);
    EXPECT_EQ(items(ui.speedMenu).filter(QStringLiteral("✓")), QStringList{"9600 ✓"});
}

TEST_F(PortListTest, TheWindowCarriesTheProgramsIcon) {
    EXPECT_FALSE(form_->windowIcon().isNull());
    EXPECT_FALSE(form_->windowIcon().pixmap(16, 16).isNull()) << "the SVG image plugin draws it";
}

}  // namespace
