#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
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
    QPushButton* MainWindowControls::*button;
    const char* toolTip;
};

class ShortcutsTest : public ::testing::TestWithParam<ShortcutCase> {};

// Ctrl and the key press the button from anywhere in the window, as a click would.
TEST_P(ShortcutsTest, CtrlKeyPressesTheButton) {
    const ShortcutCase& c = GetParam();
    MainWindow form;
    form.setDeviceMaker(fakeDeviceMaker(std::make_shared<MadeDevices>()));
    form.setMessageDialog([](const QString&, MessageKind) { return 1; });
    form.setSaveDialog([](QWidget*, const QString&, const QString&) { return QString(); });
    form.setPrintPreview([](QWidget*, const AuditReport&) {});
    selectAndWait(form);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QPushButton* button = form.controls().*c.button;
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.toolTip)) << c.legend;
    QSignalSpy clicked(button, &QPushButton::clicked);
    form.controls().grid->setFocus();
    QTest::keyClick(&form, c.key, Qt::ControlModifier);
    // A shortcut presses the button as the mouse would, down and up a moment later.
    EXPECT_TRUE(clicked.count() == 1 || clicked.wait()) << c.legend;
    EXPECT_EQ(clicked.count(), 1) << c.legend;
    EXPECT_EQ(QApplication::focusWidget(), form.controls().grid) << "the focus stays";
    EXPECT_TRUE(waitDeviceIdle(form)) << c.legend;  // the read the button started
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ShortcutsTest,
    ::testing::Values(
        ShortcutCase{"read", Qt::Key_R, &MainWindowControls::readButton, "Ανάγνωση (Ctrl+R)"},
        ShortcutCase{"save", Qt::Key_S, &MainWindowControls::saveButton,
                     "Αποθήκευση σε αρχείο (Ctrl+S)"},
        ShortcutCase{"print", Qt::Key_P, &MainWindowControls::printButton, "Εκτύπωση… (Ctrl+P)"}));

}  // namespace
