#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <stdexcept>

#include "ModalAnswer.h"
#include "app/KorvalenApplication.h"
#include "ui/MessageDialogs.h"
#include "ui/TDialogForm.h"

namespace {

class ErrorHookTest : public ::testing::Test {
  protected:
    void SetUp() override { CreateMessageWindows(); }
    void TearDown() override {
        DestroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST(ErrorHookInstallTest, TheDialogInstallsTheHookForItsLifetime) {
    ASSERT_EQ(KorvalenApplication::ErrorHook(), nullptr);
    {
        T_DialogForm dialog;
        EXPECT_EQ(KorvalenApplication::ErrorHook(), &ReportApplicationError);
        { T_DialogForm nested(false); }
        EXPECT_EQ(KorvalenApplication::ErrorHook(), &ReportApplicationError);
    }
    EXPECT_EQ(KorvalenApplication::ErrorHook(), nullptr);

    CreateMessageWindows();
    EXPECT_EQ(KorvalenApplication::ErrorHook(), &ReportApplicationError);
    DestroyMessageWindows();
    EXPECT_EQ(KorvalenApplication::ErrorHook(), nullptr);
}

TEST_F(ErrorHookTest, AnExceptionInAClickHandlerShowsItsMessageWithTheWarningIcon) {
    QPushButton button(QStringLiteral("Ανάγνωση"));
    bool after = false;
    QObject::connect(&button, &QPushButton::clicked, KorvalenApplication::GuardedHandler([] {
        throw std::runtime_error("Η θύρα COM1 δεν ανοίγει");
    }));
    QObject::connect(&button, &QPushButton::clicked, [&] { after = true; });
    ModalAnswer answer(PressOK);

    button.click();
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Seen().text, QStringLiteral("Η θύρα COM1 δεν ανοίγει"));
    EXPECT_EQ(answer.Seen().image, 3);
    EXPECT_EQ(answer.Seen().title, ApplicationTitle());
    EXPECT_TRUE(after) << "the click goes on to its other handlers";
}

TEST_F(ErrorHookTest, TheApplicationsDeliveryCatchesWhatAnEventHandlerLetsEscape) {
    ModalAnswer answer(PressOK);
    // What KorvalenApplication::notify runs around every event delivery.
    const bool delivered = KorvalenApplication::DeliverGuarded(
        []() -> bool { throw std::length_error("Εκτός ορίων"); });
    EXPECT_FALSE(delivered);
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Seen().text, QStringLiteral("Εκτός ορίων"));
    EXPECT_EQ(answer.Seen().image, 3);

    EXPECT_TRUE(KorvalenApplication::DeliverGuarded([] { return true; }));
}

TEST_F(ErrorHookTest, AnErrorWithoutAMessageOfItsOwnIsStillShown) {
    ModalAnswer answer(PressOK);
    KorvalenApplication::DeliverGuarded([] { throw 42; });
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Seen().text, KorvalenApplication::UnknownErrorText());
    EXPECT_FALSE(answer.Seen().text.isEmpty());
}

TEST_F(ErrorHookTest, AnEmptyMessageIsDropped) {
    ModalAnswer answer(PressOK);
    KorvalenApplication::DeliverGuarded([] { throw std::runtime_error(""); });
    ReportApplicationError(QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.Answered());
}

TEST(ErrorHookWithoutDialogTest, ErrorsAreNotShownOnceTheDialogIsGone) {
    CreateMessageWindows();
    DestroyMessageWindows();
    ModalAnswer answer(PressOK);
    EXPECT_FALSE(
        KorvalenApplication::DeliverGuarded([] { throw std::runtime_error("after the end"); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.Answered());
}

TEST_F(ErrorHookTest, AMessageRaisedWhileTheDialogIsOpenGetsADialogOfItsOwn) {
    bool innerAnswered = false;
    QString innerText;
    bool outerStillOpen = false;
    ModalAnswer outer([&](T_DialogForm& open) {
        ModalAnswer inner(PressOK, &open);
        // An error escaping a handler that runs inside the open dialog's event loop.
        KorvalenApplication::DeliverGuarded([] { throw std::runtime_error("δεύτερο"); });
        innerAnswered = inner.Answered();
        if (innerAnswered) innerText = inner.Seen().text;
        outerStillOpen = open.isVisible() && open.Parts.LblMessage->text() == "πρώτο";
        open.close();
    });

    EXPECT_EQ(ShowMessageDialog(QStringLiteral("πρώτο"), MessageKind::Warning), 2);
    EXPECT_TRUE(innerAnswered);
    EXPECT_EQ(innerText, QStringLiteral("δεύτερο"));
    EXPECT_TRUE(outerStillOpen);

    ModalAnswer again(PressOK);
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("τρίτο"), MessageKind::Warning), 1);
    ASSERT_TRUE(again.Answered());
    EXPECT_EQ(again.Seen().text, QStringLiteral("τρίτο"));
}

TEST_F(ErrorHookTest, DestroyingTheWindowsWhileTheDialogIsOpenClosesIt) {
    ModalAnswer answer([](T_DialogForm&) { DestroyMessageWindows(); });
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Μήνυμα"), MessageKind::Warning), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(KorvalenApplication::ErrorHook(), nullptr);
}

}  // namespace
