/*
 * Runs the main window against an emulated printer and checks that its lists, menus, layout and
 * connection follow the choice in force. A test prepares printer_ first, then calls start(), which
 * builds the window and waits for its first connection; pick() makes later choices by key and
 * waits again. The outcome is read from three sides: the window's controls, made_ with the choices
 * handed to the device maker, and printer_.ports with the ports opened. Since start() already
 * connects, failures or an emptied memory set on printer_ after it would miss the first
 * connection.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>

#include "readout/ConnectionTexts.h"
#include "tests/support/MessageCapture.h"
#include "tests/ui/PrinterTestSupport.h"
#include "tests/ui/RecordedCasioDevices.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ElidedLabel.h"
#include "ui/MessageWindows.h"
#include "ui/ZGrid.h"

using namespace korvalen;

namespace {

// The window with the CASIO drivers, on an emulated FP-500 behind every port.
class MainWindowTest : public WindowTest {
  protected:
    // form_ is inherited, and members of a base class are destroyed after those of the derived
    // class. Left to the destructors, the window would outlive printer_ and made_, which its
    // devices use.
    void TearDown() override {
        form_.reset();  // the devices and their ports go before the emulated printer
        WindowTest::TearDown();
    }
    // Program start: the window, then the first device selection.
    void start() {
        // The maker has to be set between these two steps: it needs the window, and the selection
        // needs it, so that the first device is already one that made_ records.
        newWindow();
        form_->setDeviceMaker(made_.maker());
        selectAndWait(*form_);
    }
    // A choice the user made in a list, once its connection ended.
    void pick(QComboBox* list, Qt::Key key) {
        // A key sent to the list counts as a user's choice and makes QComboBox emit activated,
        // which setCurrentIndex() does not.
        QTest::keyClick(list, key);
        // A failed ASSERT leaves pick() alone, not the test that called it, so the caller's checks
        // still run and may fail after it.
        ASSERT_TRUE(waitDeviceIdle(*form_));
    }

    // GoogleTest builds a new fixture for each test, so the counts of ports and devices start at
    // zero and can be compared with exact numbers.
    EmulatedPrinter printer_{QStringLiteral("fp500-small")};
    RecordedCasioDevices made_;
};

// Gives the texts in row order, so one comparison checks wording, order and number of entries
// together.
QStringList items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

TEST_F(MainWindowTest, StartsWithTheFirstDeviceConnected) {
    start();
    // The title names the printer that answered; the first start is not maximised.
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Korvalen — Casio FP500 / FP600 CAS50012345"));
    EXPECT_FALSE(form_->windowState() & Qt::WindowMaximized);
    // An upper bound, not an exact width: a window made narrower to fit a small screen passes too.
    EXPECT_LE(form_->width(), MainWindow::FirstStartSize.width());
    EXPECT_EQ(form_->controls().printerTypeList->currentText(),
              QStringLiteral("Casio FP500 / FP600"));
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM1:"));
    EXPECT_EQ(form_->controls().speedList->currentText(), QStringLiteral("38400"));

    // Exactly one device means that start-up made one selection; a second one would show here as
    // 2.
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(made_.last().choice.type, PrinterType::CasioFp500);
    EXPECT_EQ(made_.last().choice.line.port, QStringLiteral("COM1:"));
    EXPECT_EQ(comNumberOf(made_.last().choice.line), 1);
    EXPECT_EQ(made_.last().choice.line.baud, 38400);
    ASSERT_EQ(printer_.ports.size(), 1u);
    // One attempt means the port opened at the first try. The driver would try a second time after
    // a failure.
    EXPECT_EQ(printer_.lastPort()->openAttempts(), 1);
    EXPECT_EQ(printer_.lastPort()->portNumber(), 1);
    // The printer answered: the connection ended ready.
    EXPECT_EQ(form_->controls().connectionLabel->text(),
              QStringLiteral("Casio FP500 / FP600 · Α/Μ CAS50012345 · τελευταίο Ζ 7"));
    // isHidden() reads the label's own state, while isVisible() would also be false whenever the
    // window itself is not on screen.
    EXPECT_TRUE(form_->controls().portErrorLabel->isHidden());
    EXPECT_TRUE(form_->controls().grid->isColumnHidden(ZColumn::Ds2));
    EXPECT_EQ(form_->saveFileName(), QStringLiteral("FP500-600.LOG"));
    // Connecting reads the status but brings in no rows, even though the label above already names
    // Z 7 as the last one.
    EXPECT_EQ(form_->table().rowCount(), 0);
    EXPECT_TRUE(form_->table().isOpen());
}

TEST_F(MainWindowTest, ListsAndControlsAsDesigned) {
    start();
    // With no device reported: the COM numbers alone, known by their names.
    QStringList ports;
    // The name is taken from its role because an entry's text may carry more, such as the place a
    // COM number leads to.
    for (int i = 0; i < form_->controls().portList->count(); ++i)
        ports << form_->controls().portList->itemData(i, PortList::NameRole).toString();
    // With a device reported there would be a separator and a device row as well, so 255 also
    // proves that neither is there. Row i holds COM i+1, hence COM10 at index 9.
    ASSERT_EQ(ports.size(), 255);
    EXPECT_EQ(ports.front(), QStringLiteral("COM1:"));
    EXPECT_EQ(ports[9], QStringLiteral("COM10:"));
    EXPECT_EQ(ports.back(), QStringLiteral("COM255:"));
    // The order matters to the keyboard: Home lands on 150, which the speed test below relies on.
    EXPECT_EQ(items(form_->controls().speedList),
              (QStringList{"150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400",
                           "57600", "115200"}));
    EXPECT_EQ(items(form_->controls().printerTypeList),
              (QStringList{"Casio FP500 / FP600", "Casio FP700"}));
    for (const QComboBox* list : {form_->controls().portList, form_->controls().speedList,
                                  form_->controls().printerTypeList})
        EXPECT_FALSE(list->isEditable());

    EXPECT_EQ(form_->controls().printerTypeCaption->text(), QStringLiteral("Τύπος Φ/Μ"));
    EXPECT_EQ(form_->controls().portCaption->text(), QStringLiteral("Θύρα επικοινωνίας"));
    EXPECT_EQ(form_->controls().speedCaption->text(), QStringLiteral("Ταχύτητα επικοινωνίας"));
    EXPECT_EQ(form_->controls().readButton->text(), QStringLiteral("Ανάγνωση"));
    EXPECT_EQ(form_->controls().saveButton->text(), QStringLiteral("Αποθήκευση…"));
    EXPECT_EQ(form_->controls().portErrorLabel->text(), QStringLiteral("COM PORT ERROR"));
    EXPECT_EQ(form_->controls().portErrorLabel->palette().color(QPalette::WindowText),
              QColor(Qt::red));
    EXPECT_EQ(form_->controls().dataCaption->text(), QStringLiteral("Δεδομένα:"));
    // Each caption names its list for the access key and the screen reader.
    EXPECT_EQ(form_->controls().printerTypeCaption->buddy(), form_->controls().printerTypeList);
    EXPECT_EQ(form_->controls().portCaption->buddy(), form_->controls().portList);
    EXPECT_EQ(form_->controls().speedCaption->buddy(), form_->controls().speedList);
}

// The menus, their access keys and entries, in the order the user reads them.
TEST_F(MainWindowTest, MenusReachEveryAction) {
    start();
    // Separators are left out, so regrouping a menu does not fail the test, but renaming or moving
    // an entry does.
    const auto entries = [](const QMenu* menu) {
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text();
        return texts;
    };
    const MainWindowControls& ui = form_->controls();
    // The letter after & is the access key. Within a menu the letters differ, here ε, Α, Σ, γ, Θ,
    // τ and δ; a new entry that repeated one would make the key step between the two instead of
    // triggering.
    EXPECT_EQ(ui.fileMenu->title(), QStringLiteral("&Αρχείο"));
    EXPECT_EQ(
        entries(ui.fileMenu),
        (QStringList{"Άνοιγμα &εικόνας…", "&Αποθήκευση σε αρχείο…", "&Σύγκριση με αρχείο…",
                     "Αρχείο ανα&γνώσεων…", "&Θέση αρχείου αναγνώσεων…", "Εκ&τύπωση…", "Έξο&δος"}));
    EXPECT_EQ(ui.printerMenu->title(), QStringLiteral("&Φ/Μ"));
    EXPECT_EQ(entries(ui.printerMenu),
              (QStringList{"&Ανάγνωση", "Ανάγνωση &νέων", "&Τύπος Φ/Μ", "&Θύρα επικοινωνίας",
                           "Τα&χύτητα επικοινωνίας"}));
    EXPECT_EQ(ui.helpMenu->title(), QStringLiteral("&Βοήθεια"));
    EXPECT_EQ(entries(ui.helpMenu),
              (QStringList{"&Οδηγός χρήσης", "&Σχετικά με το Korvalen"}));
    EXPECT_EQ(ui.guideAction->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(ui.exitAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// At 800×600 (and so at 1.5× on a 1366×768 screen) every action has its toolbar button in view
// or is reached through the toolbar's overflow and the menus; the lists and the reader's name
// are whole, and the grid fills what is left.
TEST_F(MainWindowTest, At800x600EveryActionIsInViewOrInAMenu) {
    start();
    form_->resize(800, 600);
    // Layouts settle once the window is shown, so positions are measured after it is exposed and
    // the pending events have run.
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    QCoreApplication::processEvents();
    const MainWindowControls& ui = form_->controls();
    // Qt does not shrink a window below its minimum size, so this fails as soon as the contents
    // need more than 800×600.
    EXPECT_EQ(form_->size(), QSize(800, 600));
    const QRect window = form_->rect();
    // The widget's whole rectangle, in window coordinates, must lie inside the window; a button
    // cut off at the edge counts as out of view.
    const auto inView = [&](const QWidget* widget) {
        if (!widget->isVisible()) return false;
        const QRect shown(widget->mapTo(form_.get(), QPoint(0, 0)), widget->size());
        return window.contains(shown);
    };
    const QList<QMenu*> menus{ui.fileMenu, ui.printerMenu};
    for (QAction* action :
         {ui.readAction, ui.saveAction, ui.printAction, ui.openImageAction, ui.compareAction,
          ui.exitAction, ui.chooseTypeAction, ui.choosePortAction, ui.chooseSpeedAction}) {
        // The comparison is by pointer: the menu must hold the same QAction object, not another
        // with the same text.
        const bool inMenu = std::any_of(menus.begin(), menus.end(), [&](const QMenu* menu) {
            return menu->actions().contains(action);
        });
        EXPECT_TRUE(inMenu) << action->text().toStdString();
    }
    const QList<const QWidget*> shown{
        ui.readButton,      ui.saveButton, ui.printButton, ui.openImageButton, ui.compareButton,
        ui.printerTypeList, ui.portList,   ui.speedList,   ui.operatorField,   ui.grid};
    for (const QWidget* widget : shown)
        EXPECT_TRUE(inView(widget)) << widget->objectName().toStdString();
    // The grid takes the rest of the window below the strips.
    const QRect grid(ui.grid->mapTo(form_.get(), QPoint(0, 0)), ui.grid->size());
    // QRect counts the last pixel as bottom, so a window 600 high ends at 599 on both sides of the
    // comparison.
    EXPECT_EQ(grid.bottom(), window.bottom());
    EXPECT_EQ(grid.width(), window.width());
    EXPECT_GT(grid.height(), window.height() / 2);
}

TEST_F(MainWindowTest, TabFollowsTheReadingOrder) {
    start();
    QStringList order;
    QWidget* widget = form_->controls().readButton;
    // The focus chain is a ring that also holds widgets Tab skips, so those are filtered out. The
    // walk ends at eight names, and the limit of 60 steps stops it if too few widgets qualify.
    for (int i = 0; i < 60 && order.size() < 8; ++i, widget = widget->nextInFocusChain())
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled())
            order << widget->objectName();
    // The toolbar, then the lists left to right, the reader's name and the grid. Save and print
    // wait for rows.
    EXPECT_EQ(order,
              (QStringList{"readButton", "openImageButton", "compareButton", "printerTypeList",
                           "portList", "speedList", "operatorField", "grid"}));
}

TEST_F(MainWindowTest, FixedCellsAreBlueWithWhiteTitles) {
    start();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    QHeaderView* header = form_->controls().grid->horizontalHeader();
    const QImage image = header->grab().toImage();
    // Three pixels in from the section's right edge and two down from the top, the sample meets
    // the background and not the title: a section 100 wide is read at x = 97.
    const int right = header->sectionSize(ZColumn::ZDate) - 3;
    EXPECT_EQ(QColor(image.pixel(right, 2)), QColor(0, 128, 192));
    // Smoothed edges of the letters are mixtures of blue and white, so the search looks for one
    // pixel that is purely white and stops there.
    bool white = false;  // somewhere in the title text
    for (int x = 0; x < right && !white; ++x)
        for (int y = 0; y < image.height() && !white; ++y)
            white = QColor(image.pixel(x, y)) == Qt::white;
    EXPECT_TRUE(white);
}

TEST_F(MainWindowTest, ChoosingTheFP700MakesItsDriverAndShowsDS2) {
    // A printer without Z reports: its answers cannot tell the types apart, so the choice stands.
    printer_.engine.memory().zReports.clear();
    start();
    pick(form_->controls().printerTypeList, Qt::Key_Down);
    ASSERT_EQ(made_.size(), 2u);
    // The flag is read after its device is gone, so it has to live outside the device.
    EXPECT_FALSE(*made_.all()[0].alive) << "the old device object is freed";
    EXPECT_EQ(made_.last().choice.type, PrinterType::CasioFp700);
    EXPECT_EQ(made_.last().choice.line.port, QStringLiteral("COM1:"));
    EXPECT_EQ(printer_.ports.size(), 2u);
    // A released port leaves a null entry behind, so the size counts the ports made so far and not
    // those still open.
    EXPECT_TRUE(printer_.ports[0].isNull()) << "the old port is released";
    EXPECT_FALSE(form_->controls().grid->isColumnHidden(ZColumn::Ds2));
    EXPECT_EQ(form_->saveFileName(), QStringLiteral("FP700.LOG"));

    // Going back makes a third device; the first FP-500 one is not reused.
    pick(form_->controls().printerTypeList, Qt::Key_Up);
    ASSERT_EQ(made_.size(), 3u);
    EXPECT_EQ(made_.last().choice.type, PrinterType::CasioFp500);
    EXPECT_TRUE(form_->controls().grid->isColumnHidden(ZColumn::Ds2));
    EXPECT_EQ(form_->saveFileName(), QStringLiteral("FP500-600.LOG"));
}

TEST_F(MainWindowTest, ChoosingCOM255SetsPort255) {
    start();
    // End jumps to the last row, which is COM255 because no device is reported and the COM numbers
    // fill the list.
    pick(form_->controls().portList, Qt::Key_End);
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM255:"));
    EXPECT_EQ(made_.last().choice.line.port, QStringLiteral("COM255:"));
    EXPECT_EQ(comNumberOf(made_.last().choice.line), 255);
    EXPECT_EQ(printer_.lastPort()->portNumber(), 255);
}

TEST_F(MainWindowTest, ChoosingASpeedReconnectsAtThatSpeed) {
    start();
    pick(form_->controls().speedList, Qt::Key_Home);
    EXPECT_EQ(form_->controls().speedList->currentText(), QStringLiteral("150"));
    ASSERT_EQ(made_.size(), 2u);
    // A speed change replaces the device as a type change does, while the port chosen before is
    // carried over.
    EXPECT_FALSE(*made_.all()[0].alive);
    EXPECT_EQ(printer_.ports.size(), 2u);
    EXPECT_EQ(made_.last().choice.line.baud, 150);
    EXPECT_EQ(printer_.lastPort()->baudRate(), 150);
    EXPECT_EQ(made_.last().choice.line.port, QStringLiteral("COM1:"));
}

TEST_F(MainWindowTest, SelectingFromCodeChangesNoDevice) {
    start();
    // Row 4 is COM5. setCurrentIndex() changes the selection without activated, the signal of a
    // user's choice.
    form_->controls().portList->setCurrentIndex(4);
    form_->controls().printerTypeList->setCurrentIndex(1);
    // Checked before the events run, to catch a connection begun at once; the counts after them
    // catch one that was queued.
    EXPECT_FALSE(form_->deviceBusy());
    QCoreApplication::processEvents();
    EXPECT_EQ(made_.size(), 1u);
    EXPECT_EQ(printer_.ports.size(), 1u);
}

TEST_F(MainWindowTest, APortThatCannotBeOpenedShowsTheNoticeWithTheReason) {
    // Both tries of the first connection use up the two failures, so the later choice of COM2
    // opens. With 1, the second try would succeed and no notice would show.
    printer_.failOpens = 2;  // the driver tries twice
    printer_.failReason = QStringLiteral("No such file or directory");
    start();
    EXPECT_FALSE(form_->controls().portErrorLabel->isHidden());
    EXPECT_EQ(form_->controls().portErrorLabel->toolTip(),
              portNotOpenedText(QStringLiteral("No such file or directory")));
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_TRUE(*made_.last().alive) << "the device object stays";

    // A connection that succeeds must clear the reason along with the notice, or the tooltip would
    // keep telling of the old port.
    pick(form_->controls().portList, Qt::Key_Down);
    EXPECT_TRUE(form_->controls().portErrorLabel->isHidden());
    EXPECT_TRUE(form_->controls().portErrorLabel->toolTip().isEmpty());
    EXPECT_EQ(made_.last().choice.line.port, QStringLiteral("COM2:"));
}

TEST_F(MainWindowTest, DeviceChangesLeaveTheRowsAlone) {
    start();
    // One empty row is enough: a table cleared on either of the two changes would count 0.
    form_->table().insert(ZRow{});
    pick(form_->controls().printerTypeList, Qt::Key_Down);
    pick(form_->controls().portList, Qt::Key_Down);
    EXPECT_EQ(form_->table().rowCount(), 1);
}

TEST_F(MainWindowTest, ADeviceMessageOfTheFirstConnectionReachesTheMessageWindow) {
    printer_.engine.failCommand("S", 3, 1);  // the status read of the connect reports an error
    start();
    // The message may arrive after start() has returned, so the test polls for it. The wait also
    // guards the access to the first message below.
    QTRY_VERIFY_WITH_TIMEOUT(!deviceMessages_.messages().empty(), DeviceWaitMs);
    EXPECT_EQ(deviceMessages_.messages()[0].kind, MessageKind::Warning);
}

}  // namespace
