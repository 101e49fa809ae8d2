#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <memory>

#include "ModalAnswer.h"
#include "ui/MessageDialogs.h"
#include "ui/TDialog2Form.h"
#include "ui/TDialogForm.h"

namespace {

constexpr int Unbounded = 1'000'000;

QFontMetrics LabelMetrics(const TMessagePanel& parts) {
    return parts.LblMessage->fontMetrics();
}

// Shows `text` in a modal dialog of its own and closes it with OK once it has been looked at.
ModalSnapshot ShowModal(T_DialogForm& dialog, const QString& text, MessageKind kind,
                        int* result = nullptr) {
    ModalAnswer answer(PressOK);
    const int shown = dialog.ShowMessage(text, kind);
    if (result) *result = shown;
    EXPECT_TRUE(answer.Answered());
    return answer.Answered() ? answer.Seen() : ModalSnapshot{};
}

// A Greek line that the message font draws wider than `pixels`.
QString LineWiderThan(const QFontMetrics& metrics, int pixels) {
    QString line = QStringLiteral("Η σύνδεση με τον εκτυπωτή διακόπηκε");
    while (metrics.horizontalAdvance(line) <= pixels)
        line += QStringLiteral(" και ο εκτυπωτής δεν απαντά");
    return line;
}

TEST(MessageWindowsTest, OneWordGivesTheSmallestWindows) {
    T_DialogForm dialog(false);
    T_Dialog2Form transient;
    const QString word = QStringLiteral("Σφάλμα");
    ASSERT_LT(LabelMetrics(dialog.Parts).horizontalAdvance(word), TMessagePanel::MinLabelWidth);

    int result = 0;
    const ModalSnapshot seen = ShowModal(dialog, word, MessageKind::Warning, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen.text, word);
    EXPECT_EQ(seen.label, QRect(8, 16, 225, 41));
    EXPECT_EQ(seen.client, QSize(297, 98));
    EXPECT_EQ(seen.panOK, QRect((297 - 259) / 2, 57, 259, 41));
    EXPECT_EQ(seen.btnOK, QRect(92, 9, 75, 24));
    EXPECT_TRUE(seen.okIsDefault);
    EXPECT_TRUE(seen.okHasFocus);
    EXPECT_EQ(seen.title, ApplicationTitle());
    EXPECT_TRUE(dialog.PanOK->isHidden()) << "the button panel rests hidden between messages";

    transient.ShowMessage(word, MessageKind::Warning);
    EXPECT_EQ(transient.size(), QSize(297, 74));
    EXPECT_EQ(transient.Parts.LblMessage->geometry(), QRect(8, 16, 225, 41));
    EXPECT_EQ(transient.Parts.PanMsg->geometry(), QRect(48, 0, 241, 57));
    EXPECT_EQ(transient.windowTitle(), ApplicationTitle());
}

TEST(MessageWindowsTest, LineWiderThan400PixelsWrapsTo400) {
    T_DialogForm dialog(false);
    const QFontMetrics metrics = LabelMetrics(dialog.Parts);
    const QString line = LineWiderThan(metrics, 2 * TMessagePanel::MaxLabelWidth);
    const int wrappedHeight =
        metrics.boundingRect(QRect(0, 0, 400, Unbounded), Qt::TextWordWrap, line).height();
    ASSERT_GE(wrappedHeight, 2 * metrics.height());
    const int height = std::max(wrappedHeight, 41);

    const ModalSnapshot seen = ShowModal(dialog, line, MessageKind::Error);
    EXPECT_TRUE(seen.wordWrap);
    EXPECT_EQ(seen.label, QRect(8, 16, 400, height));
    EXPECT_EQ(seen.client, QSize(472, height + 57));
    EXPECT_EQ(seen.panOK, QRect((472 - 259) / 2, height + 16, 259, 41));

    T_Dialog2Form transient;
    transient.ShowMessage(line, MessageKind::Error);
    EXPECT_EQ(transient.size(), QSize(472, 74));
}

TEST(MessageWindowsTest, LineBreaksStartNewLinesAndTheWidestLineSetsTheWidth) {
    T_DialogForm dialog(false);
    const QFontMetrics metrics = LabelMetrics(dialog.Parts);
    QString wide = QStringLiteral("Ο εκτυπωτής δεν είναι συνδεδεμένος");
    while (metrics.horizontalAdvance(wide) <= 260) wide += QStringLiteral(" ξανά");
    ASSERT_LT(metrics.horizontalAdvance(wide), 400);

    for (const QString& lineBreak : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        const ModalSnapshot seen =
            ShowModal(dialog, QStringLiteral("Σφάλμα") + lineBreak + wide, MessageKind::Warning);
        EXPECT_EQ(seen.text, QStringLiteral("Σφάλμα\n") + wide);
        EXPECT_FALSE(seen.wordWrap);
        EXPECT_EQ(seen.label.width(), metrics.horizontalAdvance(wide));
        EXPECT_EQ(seen.client.width(), metrics.horizontalAdvance(wide) + 72);
    }
}

TEST(MessageWindowsTest, TallTextGrowsTheDialogButIsCutInTheTransientWindow) {
    const QString text =
        QStringLiteral("Γραμμή 1\r\nΓραμμή 2\r\nΓραμμή 3\r\nΓραμμή 4\r\nΓραμμή 5\r\nΓραμμή 6");
    T_DialogForm dialog(false);
    const int height = LabelMetrics(dialog.Parts)
                           .boundingRect(QRect(0, 0, 400, Unbounded), 0,
                                         QString(text).replace(QStringLiteral("\r\n"), "\n"))
                           .height();
    ASSERT_GT(height, 74);

    const ModalSnapshot seen = ShowModal(dialog, text, MessageKind::Information);
    EXPECT_EQ(seen.label, QRect(8, 16, 225, height));
    EXPECT_EQ(seen.client, QSize(297, height + 57));

    T_Dialog2Form transient;
    transient.ShowMessage(text, MessageKind::Information);
    EXPECT_EQ(transient.size(), QSize(297, 74));
    EXPECT_GT(transient.Parts.LblMessage->mapTo(&transient, QPoint(0, height)).y(), 74)
        << "the lines that do not fit run past the window's bottom edge";
}

struct IconCase {
    int kind;
    int image;  // 0: none
};

class MessageIconTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(MessageIconTest, KindSelectsThePicture) {
    const auto kind = static_cast<MessageKind>(GetParam().kind);

    T_Dialog2Form transient;
    transient.ShowMessage(QStringLiteral("Μήνυμα"), kind);
    const ModalSnapshot shown = Snapshot(transient.Parts);
    EXPECT_EQ(shown.image, GetParam().image);
    EXPECT_LE(shown.visibleImages, 1);

    T_DialogForm dialog(false);
    const ModalSnapshot seen = ShowModal(dialog, QStringLiteral("Μήνυμα"), kind);
    EXPECT_EQ(seen.image, GetParam().image);
    EXPECT_LE(seen.visibleImages, 1);

    if (GetParam().image != 0) {
        const QLabel* images[] = {nullptr, dialog.Parts.Image1, dialog.Parts.Image2,
                                  dialog.Parts.Image3, dialog.Parts.Image4};
        EXPECT_EQ(images[GetParam().image]->geometry(), QRect(8, 8, 32, 32));
        EXPECT_FALSE(images[GetParam().image]->pixmap().isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageIconTest,
                         ::testing::Values(IconCase{0, 0}, IconCase{1, 0}, IconCase{2, 2},
                                           IconCase{3, 3}, IconCase{4, 4}, IconCase{5, 0},
                                           IconCase{255, 0}));

TEST(MessageWindowsTest, ASecondMessageReplacesTheFirstsPicture) {
    T_Dialog2Form transient;
    transient.ShowMessage(QStringLiteral("Προσοχή"), MessageKind::Warning);
    transient.ShowMessage(QStringLiteral("Μήνυμα"), MessageKind::None);
    EXPECT_EQ(Snapshot(transient.Parts).visibleImages, 0);
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class ModalKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ModalKeyTest, KeyPressesOK) {
    T_DialogForm dialog(false);
    ModalAnswer answer([](T_DialogForm& open) {
        QWidget* focused = open.focusWidget() ? open.focusWidget() : &open;
        QTest::keyClick(focused, GetParam().key, GetParam().modifiers);
        if (open.isVisible()) {
            ADD_FAILURE() << "the key left the dialog open";
            open.done(-1);
        }
    });
    EXPECT_EQ(dialog.ShowMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning), 1);
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(dialog.isHidden());
}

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
    T_DialogForm dialog(false);
    ModalAnswer answer([](T_DialogForm& open) { open.close(); });
    EXPECT_EQ(dialog.ShowMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning), 2);
    EXPECT_TRUE(answer.Answered());
}

TEST(MessageWindowsTest, EscapeLeavesTheDialogOpen) {
    T_DialogForm dialog(false);
    bool openAfterEscape = false;
    ModalAnswer answer([&](T_DialogForm& open) {
        QTest::keyClick(open.focusWidget(), Qt::Key_Escape);
        openAfterEscape = open.isVisible();
        PressOK(open);
    });
    EXPECT_EQ(dialog.ShowMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning), 1);
    EXPECT_TRUE(openAfterEscape);
}

TEST(MessageWindowsTest, TheDialogIsReusedForTheNextMessage) {
    T_DialogForm dialog(false);
    const QString longLine = LineWiderThan(LabelMetrics(dialog.Parts), 500);
    ShowModal(dialog, longLine, MessageKind::Error);
    const ModalSnapshot seen = ShowModal(dialog, QStringLiteral("Σφάλμα"), MessageKind::Warning);
    EXPECT_FALSE(seen.wordWrap);
    EXPECT_EQ(seen.label, QRect(8, 16, 225, 41));
    EXPECT_EQ(seen.client, QSize(297, 98));
    EXPECT_EQ(seen.image, 3);
}

// Expected left (or top) of a window of outer extent `own` centred over `over`, from the
// rounding toward zero of the division.
int Centred(int overStart, int overExtent, int own) {
    const int twice = overExtent - own;
    return overStart + (twice < 0 ? -(-twice / 2) : twice / 2);
}

class CentringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FMain = std::make_unique<QWidget>();
        FMain->setWindowTitle(QStringLiteral("Korvalen"));
        SetMainWindow(FMain.get());
    }
    void TearDown() override { SetMainWindow(nullptr); }

    void PlaceMain(const QRect& outer) {
        FMain->show();
        const QMargins frame(FMain->geometry().left() - FMain->frameGeometry().left(),
                             FMain->geometry().top() - FMain->frameGeometry().top(),
                             FMain->frameGeometry().right() - FMain->geometry().right(),
                             FMain->frameGeometry().bottom() - FMain->geometry().bottom());
        FMain->setGeometry(outer - frame);
        ASSERT_EQ(FMain->frameGeometry(), outer);
    }

    std::unique_ptr<QWidget> FMain;
};

TEST_F(CentringTest, BothWindowsCentreTheirOuterFrameOverTheMainWindow) {
    PlaceMain(QRect(101, 53, 813, 630));

    T_Dialog2Form transient;
    transient.ShowMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    const QRect outer = transient.frameGeometry();
    EXPECT_EQ(outer.left(), Centred(101, 813, outer.width()));
    EXPECT_EQ(outer.top(), Centred(53, 630, outer.height()));

    T_DialogForm dialog(false);
    const ModalSnapshot seen = ShowModal(dialog, QStringLiteral("Μήνυμα"), MessageKind::Warning);
    EXPECT_EQ(seen.frame.left(), Centred(101, 813, seen.frame.width()));
    EXPECT_EQ(seen.frame.top(), Centred(53, 630, seen.frame.height()));
}

TEST_F(CentringTest, AMainWindowNarrowerThanTheMessageRoundsTowardZero) {
    T_Dialog2Form transient;
    transient.ShowMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    const QSize own = transient.frameGeometry().size();
    // 101 and 51 pixels too small: half of that is -50 and -25, not -51 and -26.
    PlaceMain(QRect(400, 300, own.width() - 101, own.height() - 51));
    transient.ShowMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    EXPECT_EQ(transient.frameGeometry().topLeft(), QPoint(400 - 50, 300 - 25));
}

TEST(MainWindowTest, IsForgottenWhenDestroyed) {
    auto main = std::make_unique<QWidget>();
    SetMainWindow(main.get());
    EXPECT_EQ(MainWindow(), main.get());
    main.reset();
    EXPECT_EQ(MainWindow(), nullptr);
}

struct TitleCase {
    const char* path;
    const char* title;
};

class ApplicationTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleTest, NameUpToTheFirstDotWithTheRestLowerCase) {
    EXPECT_EQ(ApplicationTitleFromPath(QString::fromUtf8(GetParam().path)),
              QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitleTest,
                         ::testing::Values(TitleCase{"/opt/korvalen/KORVALEN.EXE", "Korvalen"},
                                           TitleCase{"/usr/bin/korvalen", "korvalen"},
                                           TitleCase{"/usr/bin/KorValen", "Korvalen"},
                                           TitleCase{"/tmp/KORVALEN.tar.gz", "Korvalen"},
                                           TitleCase{"/tmp/ΚΟΡΒΑΛΕΝ.EXE", "Κορβαλεν"},
                                           TitleCase{"/tmp/.KORVALEN", ""}));

TEST(ApplicationTitleTest, ComesFromThisProgramsExecutable) {
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("ui_dialogs_test"));
}

}  // namespace
