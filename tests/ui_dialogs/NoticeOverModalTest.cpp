#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "ModalAnswer.h"
#include "ui/MessageWindows.h"
#include "ui/NoticeWindow.h"

using namespace korvalen;

namespace {

NoticeWindow* noticeWindow() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* notice = qobject_cast<NoticeWindow*>(widget)) return notice;
    return nullptr;
}

// The notice window stays on top of every window: over a modal dialog it would cover the
// dialog's text and its OK button. It goes when a dialog opens, and one raised meanwhile waits.
TEST(NoticeOverModalDialog, GoesWhenADialogOpensAndWaitsForItToClose) {
    createMessageWindows();
    NoticeWindow* notice = noticeWindow();
    ASSERT_NE(notice, nullptr);
    showTransientMessage(QStringLiteral("(92) Τέλος χαρτιού"), MessageKind::Warning);
    ASSERT_TRUE(notice->isVisible());

    bool visibleUnderTheDialog = true;
    bool visibleAfterANewNotice = true;
    {
        ModalAnswer answer([&](MessageDialog& dialog) {
            visibleUnderTheDialog = notice->isVisible();
            showTransientMessage(QStringLiteral("Μηδενισμός μνήμης CMOS"), MessageKind::Warning);
            visibleAfterANewNotice = notice->isVisible();
            pressOk(dialog);
        });
        showMessageDialog(QStringLiteral("Ο Φ/Μ απάντησε με σφάλμα (92) Τέλος χαρτιού"),
                          MessageKind::Error);
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_FALSE(visibleUnderTheDialog);
    EXPECT_FALSE(visibleAfterANewNotice);
    QTRY_VERIFY(notice->isVisible());
    EXPECT_EQ(notice->parts.messageLabel->text(), QStringLiteral("Μηδενισμός μνήμης CMOS"));
    destroyMessageWindows();
}

}  // namespace
