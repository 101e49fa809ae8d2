/*
 * Throws exceptions from signal handlers and from guarded event delivery, and checks what the
 * error hook then shows. A throw is caught by the guard, handed to the hook that the message
 * dialog installed, and shown in a modal dialog that holds up the throwing call until it is
 * closed. A ModalAnswer therefore has to exist before the throw: its timer fires inside the
 * dialog's event loop, records the contents and closes it. The fixture creates the message windows
 * and destroys them again, since the hook is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <stdexcept>

#include "ModalAnswer.h"
#include "readout/ConnectionTexts.h"
#include "serial/SerialPort.h"
#include "ui/KorvalenApplication.h"
#include "ui/MessageDialog.h"
#include "ui/MessageWindows.h"

using namespace korvalen;

namespace {

class ErrorHookTest : public ::testing::Test {
  protected:
    void SetUp() override { createMessageWindows(); }
    void TearDown() override {
        // Carries out deferred deletes still pending, so that they do not reach into the next
        // test; no event loop runs between tests to do it.
        destroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST(ErrorHookInstallTest, TheDialogInstallsTheHookForItsLifetime) {
    // Fails here if an earlier test left its message windows, and with them the hook, behind.
    ASSERT_EQ(KorvalenApplication::errorHook(), nullptr);
    {
        MessageDialog dialog(&reportApplicationError);
        EXPECT_EQ(KorvalenApplication::errorHook(), &reportApplicationError);
        { MessageDialog nested; }
        // The inner dialog was built without a handler, so neither its construction nor its
        // destruction may touch the hook of the outer one.
        EXPECT_EQ(KorvalenApplication::errorHook(), &reportApplicationError);
    }
    EXPECT_EQ(KorvalenApplication::errorHook(), nullptr);

    // The shared windows must install the same hook as a dialog built by hand, and take it away
    // when destroyed.
    createMessageWindows();
    EXPECT_EQ(KorvalenApplication::errorHook(), &reportApplicationError);
    destroyMessageWindows();
    EXPECT_EQ(KorvalenApplication::errorHook(), nullptr);
}

TEST_F(ErrorHookTest, AnExceptionInAClickHandlerShowsItsMessageWithTheWarningIcon) {
    QPushButton button(QStringLiteral("Ανάγνωση"));
    bool after = false;
    QObject::connect(&button, &QPushButton::clicked, KorvalenApplication::guardedHandler([] {
        throw std::runtime_error("Η θύρα COM1 δεν ανοίγει");
    }));
    // Qt calls handlers in the order they were connected, so this one runs after the throwing one,
    // and only if the exception did not escape from the emission.
    QObject::connect(&button, &QPushButton::clicked, [&] { after = true; });
    ModalAnswer answer(pressOk);

    button.click();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.seen().text, QStringLiteral("Η θύρα COM1 δεν ανοίγει"));
    // Pictures are numbered as snapshot() lists them: question 1, information 2, warning 3, error
    // 4.
    EXPECT_EQ(answer.seen().image, 3);
    EXPECT_EQ(answer.seen().title, applicationTitle());
    EXPECT_TRUE(after) << "the click goes on to its other handlers";
}

// The guard takes handlers of the signal's arguments as well as handlers of none: the argument
// reaches the handler, and what it throws reaches the hook, the port's refusal told as the lost
// line it is.
TEST_F(ErrorHookTest, AGuardedHandlerTakesTheSignalsArguments) {
    QComboBox list;
    list.addItems({QStringLiteral("COM1:"), QStringLiteral("COM2:")});
    int chosen = -1;
    QObject::connect(&list, &QComboBox::activated,
                     KorvalenApplication::guardedHandler([&](int index) {
                         chosen = index;
                         if (index == 1) throw SerialPortError("Input/output error");
                     }));
    // Index 0 does not throw, so no dialog opens and no ModalAnswer is needed yet.
    emit list.activated(0);
    EXPECT_EQ(chosen, 0);

    ModalAnswer answer(pressOk);
    KorvalenApplication::connectGuarded(&list, &QComboBox::textActivated, &list,
                                        [&](const QString& text) { chosen = text.size(); });
    // Emitting activated by hand does not emit textActivated, so the text handler stays out of
    // this step. The index handler stores 1 before it throws, which shows that the argument
    // arrived.
    emit list.activated(1);
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(answer.seen().text, lineLostText(QStringLiteral("Input/output error")));
    emit list.textActivated(QStringLiteral("COM12:"));
    // "COM12:" has 6 characters; the 1 from the step before is overwritten.
    EXPECT_EQ(chosen, 6);
}

TEST_F(ErrorHookTest, TheApplicationsDeliveryCatchesWhatAnEventHandlerLetsEscape) {
    ModalAnswer answer(pressOk);
    // What KorvalenApplication::notify runs around every event delivery.
    const bool delivered = KorvalenApplication::deliverGuarded(
        []() -> bool { throw std::length_error("Εκτός ορίων"); });
    // False stands for an event whose handler threw; without a throw the handler's own result
    // comes back, as the last check shows.
    EXPECT_FALSE(delivered);
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.seen().text, QStringLiteral("Εκτός ορίων"));
    EXPECT_EQ(answer.seen().image, 3);

    EXPECT_TRUE(KorvalenApplication::deliverGuarded([] { return true; }));
}

TEST_F(ErrorHookTest, AnErrorWithoutAMessageOfItsOwnIsStillShown) {
    ModalAnswer answer(pressOk);
    // An int is no std::exception and has no what() to show, so the guard has to supply a text of
    // its own.
    KorvalenApplication::deliverGuarded([] { throw 42; });
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.seen().text, KorvalenApplication::unknownErrorText());
    EXPECT_FALSE(answer.seen().text.isEmpty());
}

TEST_F(ErrorHookTest, AnEmptyMessageIsDropped) {
    ModalAnswer answer(pressOk);
    KorvalenApplication::deliverGuarded([] { throw std::runtime_error(""); });
    reportApplicationError(QString());
    // Gives a dialog that was merely queued the chance to open and be answered, so that the check
    // below would notice it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.answered());
}

// Does without the fixture because the windows must be gone before the throw. The guard still
// catches the exception and returns false, though there is no hook to tell.
TEST(ErrorHookWithoutDialogTest, ErrorsAreNotShownOnceTheDialogIsGone) {
    createMessageWindows();
    destroyMessageWindows();
    ModalAnswer answer(pressOk);
    EXPECT_FALSE(
        KorvalenApplication::deliverGuarded([] { throw std::runtime_error("after the end"); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.answered());
}

TEST_F(ErrorHookTest, AMessageRaisedWhileTheDialogIsOpenGetsADialogOfItsOwn) {
    bool innerAnswered = false;
    QString innerText;
    bool outerStillOpen = false;
    ModalAnswer outer([&](MessageDialog& open) {
        // Until the second dialog opens, the first is still the active modal widget. Passing it as
        // the one to ignore keeps `inner` from answering it by mistake.
        ModalAnswer inner(pressOk, &open);
        // An error escaping a handler that runs inside the open dialog's event loop.
        KorvalenApplication::deliverGuarded([] { throw std::runtime_error("δεύτερο"); });
        innerAnswered = inner.answered();
        if (innerAnswered) innerText = inner.seen().text;
        // Taken after the inner dialog has closed: the outer one must still be up with its own
        // text, not reused for the second message.
        outerStillOpen = open.isVisible() && open.parts.messageLabel->text() == "πρώτο";
        open.close();
    });

    EXPECT_EQ(showMessageDialog(QStringLiteral("πρώτο"), MessageKind::Warning), MessageDialog::CloseBoxPressed);
    EXPECT_TRUE(innerAnswered);
    EXPECT_EQ(innerText, QStringLiteral("δεύτερο"));
    EXPECT_TRUE(outerStillOpen);

    // After the nesting, the next message must again open, take OK and return normally.
    ModalAnswer again(pressOk);
    EXPECT_EQ(showMessageDialog(QStringLiteral("τρίτο"), MessageKind::Warning), MessageDialog::OkPressed);
    ASSERT_TRUE(again.answered());
    EXPECT_EQ(again.seen().text, QStringLiteral("τρίτο"));
}

TEST_F(ErrorHookTest, DestroyingTheWindowsWhileTheDialogIsOpenClosesIt) {
    // Runs inside the dialog's own event loop, so showMessageDialog has to return although its
    // window is being destroyed. TearDown then calls destroyMessageWindows a second time, with no
    // windows left.
    ModalAnswer answer([](MessageDialog&) { destroyMessageWindows(); });
    EXPECT_EQ(showMessageDialog(QStringLiteral("Μήνυμα"), MessageKind::Warning), MessageDialog::CloseBoxPressed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(KorvalenApplication::errorHook(), nullptr);
}

}  // namespace
