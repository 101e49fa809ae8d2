/*
 * Checks how the transient notice and the modal dialog present themselves to the window manager:
 * their parent, window type, flags and transient parent. Each test starts from a plain widget,
 * shown and active, that setMainWindow has made the main window, and then creates the message
 * windows. The modal dialog blocks its caller, so a ModalAnswer set up beforehand inspects it and
 * presses OK from inside the call.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "tests/ui_dialogs/ModalAnswer.h"
#include "ui/MessageWindows.h"
#include "ui/NoticeWindow.h"

using namespace korvalen;

namespace {

// Both message windows are the main window's dialogs to the window manager.
class DialogFlagsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        main_ = std::make_unique<QWidget>();
        setMainWindow(main_.get());
        main_->show();
        QApplication::setActiveWindow(main_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    }
    void TearDown() override {
        // The message windows go before the widget that may be their parent. The last call then
        // carries out deletions put off with deleteLater, so that none is left over for the next
        // test.
        destroyMessageWindows();
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void expectNoMinimiseOrMaximise(const QWidget& window) {
        EXPECT_TRUE(window.windowFlags() & Qt::CustomizeWindowHint);
        EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    }

    std::unique_ptr<QWidget> main_;
};

TEST_F(DialogFlagsTest, TheTransientWindowIsAToolThatNeverTakesTheFocus) {
    createMessageWindows();
    showTransientMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);

    NoticeWindow* transient = main_->findChild<NoticeWindow*>();
    ASSERT_NE(transient, nullptr) << "the main window is its parent";
    EXPECT_TRUE(transient->isVisible());
    EXPECT_TRUE(transient->isWindow());
    EXPECT_EQ(transient->windowType(), Qt::Tool);
    EXPECT_TRUE(transient->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(transient->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(transient->testAttribute(Qt::WA_ShowWithoutActivating));
    expectNoMinimiseOrMaximise(*transient);
    EXPECT_EQ(transient->focusPolicy(), Qt::NoFocus);
    // The offscreen platform activates whatever it shows, so whether the focus stays is left to
    // the window manager of a desktop; the flags above are what it goes by.
    ASSERT_NE(transient->windowHandle(), nullptr);
    EXPECT_EQ(transient->windowHandle()->transientParent(), main_->windowHandle());
}

TEST_F(DialogFlagsTest, TheModalDialogIsTheMainWindowsDialog) {
    createMessageWindows();
    const QWidget* parent = nullptr;
    Qt::WindowType type = Qt::Widget;
    const QWindow* transientParent = nullptr;
    bool answered = false;
    // What the dialog shows of itself is copied out while it is up and compared after the call
    // returns. The answered flag proves that the callback ran, since otherwise its own checks
    // would be skipped unnoticed.
    ModalAnswer answer([&](MessageDialog& dialog) {
        parent = dialog.parentWidget();
        type = dialog.windowType();
        transientParent =
            dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
        expectNoMinimiseOrMaximise(dialog);
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        answered = true;
        pressOk(dialog);
    });
    showMessageDialog(QStringLiteral("Μήνυμα"), MessageKind::Information);
    ASSERT_TRUE(answered);
    EXPECT_EQ(parent, main_.get());
    EXPECT_EQ(type, Qt::Dialog);
    EXPECT_EQ(transientParent, main_->windowHandle());
}

TEST_F(DialogFlagsTest, WindowsMadeBeforeTheMainWindowWasKnownTakeItOnWhenShown) {
    // SetUp has already named the main window, so it is withdrawn here to have the message windows
    // created without one.
    setMainWindow(nullptr);
    createMessageWindows();
    setMainWindow(main_.get());
    showTransientMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    EXPECT_NE(main_->findChild<NoticeWindow*>(), nullptr);
    // In Qt, setParent without flags turns a window into an embedded child, so the type is checked
    // along with the parent.
    EXPECT_EQ(main_->findChild<NoticeWindow*>()->windowType(), Qt::Tool);
}

TEST_F(DialogFlagsTest, ANestedDialogBelongsToTheMainWindowAndGoesWhenItCloses) {
    createMessageWindows();
    int nestedAnswer = 0;
    bool outerAnswered = false;
    ModalAnswer outer([&](MessageDialog& dialog) {
        // A second message while the first is up gets a dialog of its own.
        QTimer::singleShot(0, [&, first = &dialog] {
            ModalAnswer inner(
                [&](MessageDialog& nested) {
                    EXPECT_EQ(nested.parentWidget(), main_.get());
                    pressOk(nested);
                },
                first);
            nestedAnswer = showMessageDialog(QStringLiteral("Δεύτερο"), MessageKind::Warning);
            // The first dialog is answered only after the nested call has returned, so the two
            // close in reverse order of opening.
            pressOk(*first);
        });
        outerAnswered = true;
    });
    showMessageDialog(QStringLiteral("Πρώτο"), MessageKind::Warning);
    EXPECT_TRUE(outerAnswered);
    EXPECT_EQ(nestedAnswer, MessageDialog::OkPressed);
    // The nested dialog must be gone by now, leaving the one made by createMessageWindows.
    EXPECT_EQ(main_->findChildren<MessageDialog*>().size(), 1) << "only the program's own dialog";
}

}  // namespace
