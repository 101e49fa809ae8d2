/*
 * Checks the size, layout, picture, keys and position of the modal MessageDialog and the non-modal
 * NoticeWindow. The dialog blocks in showMessage, so its tests go through showModal or a
 * ModalAnswer, which reads it while it is open; the notice returns at once and is read directly.
 * Expected sizes are pixel numbers or come from the label's own font metrics, so that they hold
 * for whatever font the platform supplies. The centring tests also depend on the main window
 * registered with setMainWindow, which is shared by the process and must be cleared afterwards.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <memory>

#include "ModalAnswer.h"
#include "ui/MessageDialog.h"
#include "ui/MessageWindows.h"
#include "ui/MessageWindowAnchor.h"
#include "ui/NoticeWindow.h"

using namespace korvalen;

namespace {

// A height no test text reaches, so that measuring is limited in width alone.
constexpr int Unbounded = 1'000'000;

QFontMetrics labelMetrics(const MessagePanel& parts) {
    return parts.messageLabel->fontMetrics();
}

// Shows `text` in a modal dialog of its own and closes it with OK once it has been looked at.
ModalSnapshot showModal(MessageDialog& dialog, const QString& text, MessageKind kind,
                        int* result = nullptr) {
    // Has to be armed before showMessage, which does not return until the dialog is closed.
    ModalAnswer answer(pressOk);
    const int shown = dialog.showMessage(text, kind);
    if (result) *result = shown;
    EXPECT_TRUE(answer.answered());
    // seen() dereferences an optional, so a dialog that was not answered yields an empty snapshot
    // here and the test fails on its checks instead of reading an unset value.
    return answer.answered() ? answer.seen() : ModalSnapshot{};
}

// A Greek line that the message font draws wider than `pixels`.
QString lineWiderThan(const QFontMetrics& metrics, int pixels) {
    QString line = QStringLiteral("Η σύνδεση με τον εκτυπωτή διακόπηκε");
    // Stops at the first length that is strictly wider than `pixels`; whole phrases are added, so
    // the result may exceed it by a good deal.
    while (metrics.horizontalAdvance(line) <= pixels)
        line += QStringLiteral(" και ο εκτυπωτής δεν απαντά");
    return line;
}

TEST(MessageWindowsTest, OneWordGivesTheSmallestWindows) {
    MessageDialog dialog;
    NoticeWindow transient;
    const QString word = QStringLiteral("Σφάλμα");
    // The numbers below hold only while the word is narrower than the minimum label width; a very
    // large font would stop the test here.
    ASSERT_LT(labelMetrics(dialog.parts).horizontalAdvance(word), MessagePanel::MinLabelWidth);

    int result = 0;
    const ModalSnapshot seen = showModal(dialog, word, MessageKind::Warning, &result);
    EXPECT_EQ(result, MessageDialog::OkPressed);
    EXPECT_EQ(seen.text, word);
    EXPECT_EQ(seen.label, QRect(8, 16, 225, 41));
    // The width is the label's 225 plus 72 around it. The height is 16 above the label, 41 for the
    // label and 41 for the button strip: 98.
    EXPECT_EQ(seen.client, QSize(297, 98));
    // The strip is centred in the client area: (297 - 259) / 2 = 19 from the left, directly below
    // the label at 16 + 41 = 57.
    EXPECT_EQ(seen.buttonStrip, QRect((297 - 259) / 2, 57, 259, 41));
    // Measured within the strip, where (259 - 75) / 2 = 92 centres the button.
    EXPECT_EQ(seen.okButton, QRect(92, 9, 75, 24));
    EXPECT_TRUE(seen.okIsDefault);
    EXPECT_TRUE(seen.okHasFocus);
    EXPECT_EQ(seen.title, applicationTitle());
    EXPECT_TRUE(dialog.buttonStrip->isHidden()) << "the button panel rests hidden between messages";

    transient.showMessage(word, MessageKind::Warning);
    // As wide as the dialog for the same text, but with a fixed height of 74 and no strip.
    EXPECT_EQ(transient.size(), QSize(297, 74));
    EXPECT_EQ(transient.parts.messageLabel->geometry(), QRect(8, 16, 225, 41));
    // The frame leaves 48 on the left for the picture and is the label plus 8 on either side: 225
    // + 16 = 241. With 8 more to the right that makes 48 + 241 + 8 = 297.
    EXPECT_EQ(transient.parts.messageFrame->geometry(), QRect(48, 0, 241, 57));
    EXPECT_EQ(transient.windowTitle(), applicationTitle());
}

// A larger font (or scaling) widens the buttons to their texts instead of cutting them, and
// the dialog to its buttons.
TEST(MessageWindowsTest, ALargeFontWidensTheButtonsToTheirTexts) {
    MessageDialog dialog;
    QFont large = dialog.font();
    large.setPointSize(large.pointSize() * 2);
    dialog.setFont(large);
    bool helpFits = false;
    bool stripFits = false;
    {
        // The button strip is hidden again once the dialog closes, so the widths are compared
        // while it is open and only the verdicts are carried out.
        ModalAnswer answer([&](MessageDialog& shown) {
            QPushButton* help = nullptr;
            for (auto* button : shown.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Τι να κάνω;")) help = button;
            helpFits = help && help->isVisible() &&
                       help->width() >= help->fontMetrics().horizontalAdvance(help->text());
            const QWidget* strip = help ? help->parentWidget() : nullptr;
            // right() is the last column inside a rectangle, so "less than the width" means that
            // nothing is cut off. The strip is measured within the dialog, the button within the
            // strip.
            stripFits = strip && strip->geometry().right() < shown.width() &&
                        help->geometry().right() < strip->width();
            // Without this the dialog would stay open and showMessage would not return.
            pressOk(shown);
        });
        dialog.showMessage(QStringLiteral("Σφάλμα"), MessageKind::Error);
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(helpFits);
    EXPECT_TRUE(stripFits);
}

TEST(MessageWindowsTest, LineWiderThan400PixelsWrapsTo400) {
    MessageDialog dialog;
    const QFontMetrics metrics = labelMetrics(dialog.parts);
    // Wider than two full lines, so the text has to wrap whichever font is in use.
    const QString line = lineWiderThan(metrics, 2 * MessagePanel::MaxLabelWidth);
    const int wrappedHeight =
        metrics.boundingRect(QRect(0, 0, 400, Unbounded), Qt::TextWordWrap, line).height();
    ASSERT_GE(wrappedHeight, 2 * metrics.height());
    // The label does not shrink below 41: a wrapped height of 34 would give 41, one of 51 stays
    // 51.
    const int height = std::max(wrappedHeight, 41);

    const ModalSnapshot seen = showModal(dialog, line, MessageKind::Error);
    EXPECT_TRUE(seen.wordWrap);
    EXPECT_EQ(seen.label, QRect(8, 16, 400, height));
    // 400 + 72 = 472 wide; the height is 16 above the label and 41 for the strip, 57 in all, plus
    // the label.
    EXPECT_EQ(seen.client, QSize(472, height + 57));
    // 472 - 259 = 213 is odd, and integer division places the strip at 106.
    EXPECT_EQ(seen.buttonStrip, QRect((472 - 259) / 2, height + 16, 259, 41));

    NoticeWindow transient;
    transient.showMessage(line, MessageKind::Error);
    // The notice takes the wrapped width but keeps its height of 74.
    EXPECT_EQ(transient.size(), QSize(472, 74));
}

TEST(MessageWindowsTest, LineBreaksStartNewLinesAndTheWidestLineSetsTheWidth) {
    MessageDialog dialog;
    const QFontMetrics metrics = labelMetrics(dialog.parts);
    // Grown past 260, well above the minimum of 225, but kept under 400, so that this line alone
    // decides the width and nothing wraps.
    QString wide = QStringLiteral("Ο εκτυπωτής δεν είναι συνδεδεμένος");
    while (metrics.horizontalAdvance(wide) <= 260) wide += QStringLiteral(" ξανά");
    ASSERT_LT(metrics.horizontalAdvance(wide), 400);

    for (const QString& lineBreak : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        const ModalSnapshot seen =
            showModal(dialog, QStringLiteral("Σφάλμα") + lineBreak + wide, MessageKind::Warning);
        // Both kinds of line break reach the label as a single line feed.
        EXPECT_EQ(seen.text, QStringLiteral("Σφάλμα\n") + wide);
        EXPECT_FALSE(seen.wordWrap);
        EXPECT_EQ(seen.label.width(), metrics.horizontalAdvance(wide));
        EXPECT_EQ(seen.client.width(), metrics.horizontalAdvance(wide) + 72);
    }
}

TEST(MessageWindowsTest, TallTextGrowsTheDialogButIsCutInTheTransientWindow) {
    const QString text =
        QStringLiteral("Γραμμή 1\r\nΓραμμή 2\r\nΓραμμή 3\r\nΓραμμή 4\r\nΓραμμή 5\r\nΓραμμή 6");
    MessageDialog dialog;
    // Measured with plain line feeds, as the label receives them, and without word wrap, since the
    // lines are short.
    const int height = labelMetrics(dialog.parts)
                           .boundingRect(QRect(0, 0, 400, Unbounded), 0,
                                         QString(text).replace(QStringLiteral("\r\n"), "\n"))
                           .height();
    // The text must be taller than the whole notice, or the last check would prove nothing about
    // cutting.
    ASSERT_GT(height, 74);

    const ModalSnapshot seen = showModal(dialog, text, MessageKind::Information);
    EXPECT_EQ(seen.label, QRect(8, 16, 225, height));
    EXPECT_EQ(seen.client, QSize(297, height + 57));

    NoticeWindow transient;
    transient.showMessage(text, MessageKind::Information);
    EXPECT_EQ(transient.size(), QSize(297, 74));
    // Maps the label's lower edge into the window's coordinates: the label keeps its full height,
    // and the window, not the label, does the cutting.
    EXPECT_GT(transient.parts.messageLabel->mapTo(&transient, QPoint(0, height)).y(), 74)
        << "the lines that do not fit run past the window's bottom edge";
}

struct IconCase {
    // A plain number, cast to MessageKind in the test, so that the table can also hold values that
    // select no picture, such as 0, 5 and 255.
    int kind;
    int image;  // 0: none
};

class MessageIconTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(MessageIconTest, KindSelectsThePicture) {
    const auto kind = static_cast<MessageKind>(GetParam().kind);

    NoticeWindow transient;
    transient.showMessage(QStringLiteral("Μήνυμα"), kind);
    const ModalSnapshot shown = snapshot(transient.parts);
    EXPECT_EQ(shown.image, GetParam().image);
    // snapshot() keeps the number of the last visible picture, so the count has to be checked too:
    // with warning and error both showing, `image` would be 4 and look right for an error, while
    // the count would be 2.
    EXPECT_LE(shown.visibleImages, 1);

    MessageDialog dialog;
    const ModalSnapshot seen = showModal(dialog, QStringLiteral("Μήνυμα"), kind);
    EXPECT_EQ(seen.image, GetParam().image);
    EXPECT_LE(seen.visibleImages, 1);

    if (GetParam().image != 0) {
        // The null entry at 0 lets the picture number serve as the index.
        const QLabel* images[] = {nullptr, dialog.parts.questionIcon, dialog.parts.informationIcon,
                                  dialog.parts.warningIcon, dialog.parts.errorIcon};
        // Whichever picture is chosen sits in the same place, which is why the others have to be
        // hidden.
        EXPECT_EQ(images[GetParam().image]->geometry(), QRect(8, 8, 32, 32));
        EXPECT_FALSE(images[GetParam().image]->pixmap().isNull());
    }
}

// The kinds 2, 3 and 4 select the picture of the same number. Kind 1 shows none, although the
// question picture is number 1.
INSTANTIATE_TEST_SUITE_P(Kinds, MessageIconTest,
                         ::testing::Values(IconCase{0, 0}, IconCase{1, 0}, IconCase{2, 2},
                                           IconCase{3, 3}, IconCase{4, 4}, IconCase{5, 0},
                                           IconCase{255, 0}));

// The same window is used twice, so the first message's picture has to be hidden even though the
// second brings none to replace it.
TEST(MessageWindowsTest, ASecondMessageReplacesTheFirstsPicture) {
    NoticeWindow transient;
    transient.showMessage(QStringLiteral("Προσοχή"), MessageKind::Warning);
    transient.showMessage(QStringLiteral("Μήνυμα"), MessageKind::None);
    EXPECT_EQ(snapshot(transient.parts).visibleImages, 0);
}

struct KeyCase {
    // Becomes part of the test's name through the generator below; GoogleTest accepts letters and
    // digits there and wants the names to differ.
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class ModalKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ModalKeyTest, KeyPressesOK) {
    MessageDialog dialog;
    ModalAnswer answer([](MessageDialog& open) {
        // Keys go to the widget with the focus, as they would from a keyboard, or to the dialog
        // itself if none has it.
        QWidget* focused = open.focusWidget() ? open.focusWidget() : &open;
        QTest::keyClick(focused, GetParam().key, GetParam().modifiers);
        // The ModalAnswer has stopped its timer by now, so a key that does nothing would leave
        // showMessage waiting for ever. The dialog is closed with -1, which also fails the result
        // check.
        if (open.isVisible()) {
            ADD_FAILURE() << "the key left the dialog open";
            open.done(-1);
        }
    });
    EXPECT_EQ(dialog.showMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning), 1);
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(dialog.isHidden());
}

// Tab and Shift+Tab are expected to answer the dialog like Return rather than move the focus. Qt
// reports Shift+Tab as Key_Backtab, and Key_Enter is the one on the keypad.
INSTANTIATE_TEST_SUITE_P(Keys, ModalKeyTest,
                         ::testing::Values(KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier},
                                           KeyCase{"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier},
                                           KeyCase{"Return", Qt::Key_Return, Qt::NoModifier},
                                           KeyCase{"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                                           KeyCase{"Space", Qt::Key_Space, Qt::NoModifier}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(MessageWindowsTest, CloseBoxAnswersTwo) {
    MessageDialog dialog;
    ModalAnswer answer([](MessageDialog& open) { open.close(); });
    // Written as a number, like the 1 for OK in the key test, so that a change of the constants'
    // values is noticed.
    EXPECT_EQ(dialog.showMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning), 2);
    EXPECT_TRUE(answer.answered());
}

TEST(MessageWindowsTest, EscapeLeavesTheDialogOpen) {
    MessageDialog dialog;
    bool openAfterEscape = false;
    ModalAnswer answer([&](MessageDialog& open) {
        QTest::keyClick(open.focusWidget(), Qt::Key_Escape);
        // Has to be read before OK is pressed. The result of 1 then shows that the answer came
        // from OK and not from Escape.
        openAfterEscape = open.isVisible();
        pressOk(open);
    });
    EXPECT_EQ(dialog.showMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning), 1);
    EXPECT_TRUE(openAfterEscape);
}

TEST(MessageWindowsTest, TheDialogIsReusedForTheNextMessage) {
    MessageDialog dialog;
    // Past the 400 limit, so the first message turns word wrap on and enlarges the dialog; the
    // second must undo both, and change the picture.
    const QString longLine = lineWiderThan(labelMetrics(dialog.parts), 500);
    showModal(dialog, longLine, MessageKind::Error);
    const ModalSnapshot seen = showModal(dialog, QStringLiteral("Σφάλμα"), MessageKind::Warning);
    EXPECT_FALSE(seen.wordWrap);
    EXPECT_EQ(seen.label, QRect(8, 16, 225, 41));
    EXPECT_EQ(seen.client, QSize(297, 98));
    EXPECT_EQ(seen.image, 3);
}

// Expected left (or top) of a window of outer extent `own` centred over `over`, from the
// rounding toward zero of the division.
int centred(int overStart, int overExtent, int own) {
    const int twice = overExtent - own;
    // Divides the positive amount and puts the sign back. For an extent of 298 and an own size of
    // 399 the difference is -101, giving -50; rounding down would give -51.
    return overStart + (twice < 0 ? -(-twice / 2) : twice / 2);
}

class CentringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        main_ = std::make_unique<QWidget>();
        main_->setWindowTitle(QStringLiteral("Korvalen"));
        setMainWindow(main_.get());
    }
    // Unregisters the main window while it still exists; `main_` itself goes later, with the
    // fixture.
    void TearDown() override { setMainWindow(nullptr); }

    // Places the main window so that its outer rectangle, frame included, is `outer`. It is shown
    // first because the frame's margins are known only for a window that is up. The ASSERT leaves
    // just this helper, so the calling test carries on after a failure.
    void placeMain(const QRect& outer) {
        main_->show();
        const QMargins frame(main_->geometry().left() - main_->frameGeometry().left(),
                             main_->geometry().top() - main_->frameGeometry().top(),
                             main_->frameGeometry().right() - main_->geometry().right(),
                             main_->frameGeometry().bottom() - main_->geometry().bottom());
        // setGeometry takes the inner rectangle, so the frame is subtracted: with 4 at the left
        // and 30 at the top, an outer corner of (101, 53) becomes (105, 83).
        main_->setGeometry(outer - frame);
        ASSERT_EQ(main_->frameGeometry(), outer);
    }

    std::unique_ptr<QWidget> main_;
};

TEST_F(CentringTest, BothWindowsCentreOnTheScreenFirstThenOverTheMainWindow) {
    placeMain(QRect(101, 53, 813, 630));
    const QRect screen = main_->screen()->availableGeometry();
    // If the two centres coincided, the test could not tell which of them a window had used.
    ASSERT_NE(screen.center(), QRect(101, 53, 813, 630).center()) << "the two places differ";

    NoticeWindow transient;
    transient.showMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    QRect outer = transient.frameGeometry();
    EXPECT_EQ(outer.left(), centred(screen.left(), screen.width(), outer.width()));
    EXPECT_EQ(outer.top(), centred(screen.top(), screen.height(), outer.height()));
    // The same window's second message goes over the main window. The dialog below starts on the
    // screen again, so the first showing is counted for each window by itself.
    transient.showMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    outer = transient.frameGeometry();
    EXPECT_EQ(outer.left(), centred(101, 813, outer.width()));
    EXPECT_EQ(outer.top(), centred(53, 630, outer.height()));

    MessageDialog dialog;
    ModalSnapshot seen = showModal(dialog, QStringLiteral("Μήνυμα"), MessageKind::Warning);
    EXPECT_EQ(seen.frame.left(), centred(screen.left(), screen.width(), seen.frame.width()));
    EXPECT_EQ(seen.frame.top(), centred(screen.top(), screen.height(), seen.frame.height()));
    seen = showModal(dialog, QStringLiteral("Μήνυμα"), MessageKind::Warning);
    EXPECT_EQ(seen.frame.left(), centred(101, 813, seen.frame.width()));
    EXPECT_EQ(seen.frame.top(), centred(53, 630, seen.frame.height()));
}

TEST_F(CentringTest, AMainWindowNarrowerThanTheMessageRoundsTowardZero) {
    NoticeWindow transient;
    // This showing uses up the one that is centred on the screen, and gives the outer size from
    // which the main window's size is worked out.
    transient.showMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    const QSize own = transient.frameGeometry().size();
    // 101 and 51 pixels too small: half of that is -50 and -25, not -51 and -26.
    placeMain(QRect(400, 300, own.width() - 101, own.height() - 51));
    transient.showMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    EXPECT_EQ(transient.frameGeometry().topLeft(), QPoint(400 - 50, 300 - 25));
}

TEST(MainWindowTest, IsForgottenWhenDestroyed) {
    auto main = std::make_unique<QWidget>();
    setMainWindow(main.get());
    EXPECT_EQ(mainWindow(), main.get());
    // The registration must not outlive the widget, since a pointer left behind would be used for
    // centring the next message.
    main.reset();
    EXPECT_EQ(mainWindow(), nullptr);
}

// The caption is the program's name, whatever its file is called (this one is ui_dialogs_test),
// and both windows carry the main window's icon.
TEST(ApplicationTitleTest, IsKorvalenWhateverTheProgramFileIsCalled) {
    // The test says something only while the two names differ.
    ASSERT_NE(QCoreApplication::applicationName(), QStringLiteral("Korvalen"));
    EXPECT_EQ(applicationTitle(), QStringLiteral("Korvalen"));

    MessageDialog dialog;
    const ModalSnapshot seen = showModal(dialog, QStringLiteral("Μήνυμα"), MessageKind::Warning);
    EXPECT_EQ(seen.title, QStringLiteral("Korvalen"));

    NoticeWindow transient;
    transient.showMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    EXPECT_EQ(transient.windowTitle(), QStringLiteral("Korvalen"));
    const QImage icon = applicationIcon().pixmap(16, 16).toImage();
    // Two null images compare equal, so without this check missing icons would pass the
    // comparisons below.
    ASSERT_FALSE(icon.isNull()) << "the SVG image plugin draws the icon";
    // QIcon has no comparison, so the icons are compared as drawn at 16 by 16.
    EXPECT_EQ(transient.windowIcon().pixmap(16, 16).toImage(), icon);
    EXPECT_EQ(dialog.windowIcon().pixmap(16, 16).toImage(), icon);
}

}  // namespace
