/*
 * Exercises the guide window, the message dialog and the about box on real widgets, with clicks
 * and keys sent from the test. A guide window is opened directly, through a message's help button
 * or with F1, and is then looked up among the children of its owner or main window. Scroll
 * positions and selections mean something only after waitForPlace has let the window appear and
 * the queued jump run. Modal boxes block their caller, so whatever answers them is set up before
 * they open.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

#include "ModalAnswer.h"
#include "readout/ConnectionTexts.h"
#include "readout/FailureTexts.h"
#include "readout/ReadTexts.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutBox.h"
#include "ui/HelpWindow.h"
#include "ui/MessageDialog.h"
#include "ui/ZGrid.h"

using namespace korvalen;

namespace {

// The help window is shown and laid out before a place can be scrolled to; the place it was
// opened at is gone to by a call queued after the showing.
void waitForPlace(HelpWindow* window) {
    // A failed ASSERT leaves only this helper, not the test that called it; the failure is
    // recorded and the caller goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Delivers the queued jump now; without it a test could still read the position from before
    // the jump.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(window->isVisible());
}

TEST(HelpWindowTest, AMessageOpensTheGuideAtItsRowSelected) {
    QWidget owner;
    HelpWindow* window = showGuideForMessage(&owner, printerSilentText(QStringLiteral("COM1:")));
    waitForPlace(window);
    const QString selected = window->browser()->textCursor().selectedText();
    // The selection is the guide's own row, so it holds the … where the message itself names the
    // printer.
    EXPECT_TRUE(selected.startsWith(QStringLiteral("«Ο … δεν απάντησε στη θύρα")))
        << selected.toStdString();
    EXPECT_GT(window->browser()->verticalScrollBar()->value(), 0);
    window->close();
}

// The steps are top, cron, thafm; two steps back must give cron and then the top, and one forward
// cron again. Exact scroll values are compared, so the window must keep its size throughout.
TEST(HelpWindowTest, BackReturnsToWhereTheReaderWasAndForwardAgain) {
    QWidget owner;
    HelpWindow* window = showGuide(&owner);
    waitForPlace(window);
    QScrollBar* scroll = window->browser()->verticalScrollBar();
    // Gives the history a known starting point, which the second step back is checked against.
    scroll->setValue(0);
    window->goToPlace(QStringLiteral("cron"));
    const int atCron = scroll->value();
    EXPECT_GT(atCron, 0);
    window->goToPlace(QStringLiteral("thafm"));
    const int atPort = scroll->value();
    // If both places had the same scroll value, the first step back could not be told from no
    // movement at all.
    EXPECT_NE(atPort, atCron);

    window->goBack();
    EXPECT_EQ(scroll->value(), atCron);
    window->goBack();
    EXPECT_EQ(scroll->value(), 0);
    window->goForward();
    EXPECT_EQ(scroll->value(), atCron);
    window->close();
}

TEST(HelpWindowTest, SearchFindsWhatTheGuideHoldsAndSaysWhenItDoesNot) {
    QWidget owner;
    HelpWindow* window = showGuide(&owner);
    waitForPlace(window);
    EXPECT_TRUE(window->findNext(QStringLiteral("dialout")));
    // A hit is left selected, which is how the reader sees where it is.
    EXPECT_EQ(window->browser()->textCursor().selectedText(), QStringLiteral("dialout"));
    EXPECT_FALSE(window->findNext(QStringLiteral("ξξξ δεν υπάρχει")));
    window->close();
}

TEST(HelpWindowTest, TheGuidesPicturesAreBuiltIn) {
    QWidget owner;
    HelpWindow* window = showGuide(&owner);
    // Asks by the relative name and needs no laid-out window, so there is no wait here. An invalid
    // QVariant would mean that the picture was not found.
    const QVariant picture = window->browser()->loadResource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("images/window-read.png")));
    EXPECT_TRUE(picture.isValid());
    window->close();
}

TEST(HelpWindowTest, WhatToDoClosesAFailureMessageAndOpensItsRow) {
    QWidget owner;
    MessageDialog dialog(nullptr, &owner);
    bool helpShown = false;
    // Must exist before showMessage, which does not return until the dialog is closed. The click
    // on the help button is what closes it, so showMessage returning at all is part of the check.
    ModalAnswer answer([&helpShown](MessageDialog& open) {
        helpShown = open.helpButton->isVisible();
        open.helpButton->click();
    });
    DeviceFailure otherType;
    otherType.kind = DeviceFailure::Kind::OtherModel;
    otherType.otherModel = "fp500";
    const ReadMessage message = failureMessage(ReadResult::OtherPrinterType, otherType);
    const int result = dialog.showMessage(message.text, message.kind);
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(result, 1);
    // The window hangs on the dialog's owner and not on the dialog, so it can outlive the message
    // that opened it.
    auto* window = owner.findChild<HelpWindow*>();
    ASSERT_NE(window, nullptr);
    waitForPlace(window);
    EXPECT_TRUE(window->browser()->textCursor().selectedText().contains(
        QStringLiteral("«Ο … είναι …: επιλέξτε")));
    window->close();
}

TEST(HelpWindowTest, F1DoesWhatToDoAndNoticesOfferNoHelp) {
    QWidget owner;
    MessageDialog dialog(nullptr, &owner);
    // The key goes to the OK button, where a user's focus may well be, and still has to act as
    // help instead of an ordinary answer.
    ModalAnswer pressF1([](MessageDialog& open) { QTest::keyClick(open.okButton, Qt::Key_F1); });
    EXPECT_EQ(dialog.showMessage(wrongPortText(), MessageKind::Warning), 1);
    // Shows that the handler really ran and the result did not come about without it.
    EXPECT_TRUE(pressF1.answered());
    EXPECT_NE(owner.findChild<HelpWindow*>(), nullptr);

    // Starts as true, so the check below passes only if the handler ran and saw the button hidden.
    bool helpShown = true;
    ModalAnswer look([&helpShown](MessageDialog& open) {
        helpShown = open.helpButton->isVisible();
        QTest::keyClick(open.okButton, Qt::Key_F1);  // no help: F1 does nothing, OK answers
        open.okButton->click();
    });
    dialog.showMessage(QStringLiteral("Η αποθήκευση έγινε"), MessageKind::Information);
    EXPECT_FALSE(helpShown);
}

TEST(AboutBoxTest, SaysTheVersionTheLicenceAndTheQtVersion) {
    const QString text = aboutText();
    // The version macro must expand to a quoted string, because it is joined to the literal before
    // it at compile time.
    EXPECT_TRUE(text.contains(QStringLiteral("Korvalen " KORVALEN_TEST_VERSION)));
    EXPECT_TRUE(text.contains(QStringLiteral("Άδεια χρήσης")));
    // qVersion() gives the Qt library loaded at run time, which can differ from the one compiled
    // against.
    EXPECT_TRUE(text.contains(QString::fromLatin1(qVersion())));
}

}  // namespace

namespace {

// F1 anywhere in the main window opens the guide at its start, the about action the about box.
TEST(MainWindowHelpTest, F1OpensTheGuideAndTheAboutActionTheAboutBox) {
    MainWindow form;
    form.setDeviceMaker(fakeDeviceMaker(std::make_shared<MadeDevices>()));
    // Answers each message with 1 at once, so no modal box can hold up the test.
    form.setMessageDialog([](const QString&, MessageKind) { return 1; });
    selectAndWait(form);
    form.show();
    // Keyboard focus and window shortcuts depend on the active window, so the key is sent only
    // after activation is confirmed.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    form.controls().grid->setFocus();
    QTest::keyClick(&form, Qt::Key_F1);
    auto* window = form.findChild<HelpWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();

    auto* about = form.findChild<QAction*>(QStringLiteral("aboutAction"));
    ASSERT_NE(about, nullptr);
    QString shown;
    // Queued before trigger(), because the about box runs its own event loop and the timer fires
    // inside it. Closing the box lets trigger() return; if no box is open, shown stays empty and
    // the comparison at the end fails.
    QTimer::singleShot(0, [&shown] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        shown = box->windowTitle();
        box->close();
    });
    about->trigger();
    EXPECT_EQ(shown, QStringLiteral("Σχετικά με το Korvalen"));
}

}  // namespace
