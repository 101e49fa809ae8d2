/*
 * Drives each of four toolbar actions by its Ctrl shortcut, one parameterised run per action. A
 * run builds a main window whose devices are fakes and whose dialogs are stubs, connects it, gives
 * it a row and activates it. It then compares the action's shortcut, menu and tooltip with the
 * case before pressing the key once. The cases name controls through member pointers, so one test
 * body serves them all.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/MessageWindows.h"
#include "ui/ZGrid.h"

using namespace korvalen;

namespace {

struct ShortcutCase {
    const char* legend;
    Qt::Key key;
    // The pointers to members are applied to a window's controls with .* inside the test, because
    // no window exists yet when the cases are built.
    QAction* MainWindowControls::*action;
    QAbstractButton* MainWindowControls::*button;
    const char* toolTip;
    QMenu* MainWindowControls::*menu;
};

class ShortcutsTest : public ::testing::TestWithParam<ShortcutCase> {};

// Ctrl and the key trigger the action from anywhere in the window, as its toolbar button and its
// menu entry do; the menu shows the shortcut beside the entry and the button names it in its
// tooltip.
TEST_P(ShortcutsTest, CtrlKeyTriggersTheAction) {
    const ShortcutCase& c = GetParam();
    MainWindow form;
    form.setDeviceMaker(fakeDeviceMaker(std::make_shared<MadeDevices>()));
    // These stubs return at once, where a real modal dialog would hold the key press until
    // somebody answered it.
    form.setMessageDialog([](const QString&, MessageKind) { return 1; });
    form.setSaveDialog([](QWidget*, const QString&, const SaveProposal&) { return QString(); });
    form.setPrintPreview([](QWidget*, const AuditReport&, const QString&) {});
    form.setOpenDialog(
        [](QWidget*, const QString&, const QString&, const QStringList&) { return QString(); });
    selectAndWait(form);
    form.table().insert(ZRow{});  // saving and printing wait for a row
    form.show();
    // Qt matches a window's shortcuts only while that window is active, so the key press has to
    // wait for the activation.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QAction* action = form.controls().*c.action;
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | c.key)) << c.legend;
    EXPECT_TRUE((form.controls().*c.menu)->actions().contains(action)) << c.legend;
    QAbstractButton* button = form.controls().*c.button;
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.toolTip)) << c.legend;
    QSignalSpy triggered(action, &QAction::triggered);
    // The grid gets the focus first so that the check after the key press can tell whether the
    // shortcut moved it.
    form.controls().grid->setFocus();
    QTest::keyClick(&form, c.key, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1) << c.legend;
    EXPECT_EQ(QApplication::focusWidget(), form.controls().grid) << "the focus stays";
    EXPECT_TRUE(waitDeviceIdle(form)) << c.legend;  // the read the key started
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ShortcutsTest,
    ::testing::Values(ShortcutCase{"read", Qt::Key_R, &MainWindowControls::readAction,
                                   &MainWindowControls::readButton, "Ανάγνωση (Ctrl+R)",
                                   &MainWindowControls::printerMenu},
                      ShortcutCase{"save", Qt::Key_S, &MainWindowControls::saveAction,
                                   &MainWindowControls::saveButton, "Αποθήκευση… (Ctrl+S)",
                                   &MainWindowControls::fileMenu},
                      ShortcutCase{"print", Qt::Key_P, &MainWindowControls::printAction,
                                   &MainWindowControls::printButton, "Εκτύπωση… (Ctrl+P)",
                                   &MainWindowControls::fileMenu},
                      ShortcutCase{"open image", Qt::Key_O, &MainWindowControls::openImageAction,
                                   &MainWindowControls::openImageButton,
                                   "Άνοιγμα εικόνας… (Ctrl+O)", &MainWindowControls::fileMenu}));

}  // namespace
