#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "common/Wait.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui_dialogs/ModalAnswer.h"
#include "ui/MessageDialogs.h"
#include "ui/ZExport.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"

namespace {

// The grid over a table of its own, edited with keys as a user edits it.
class GridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateMessageWindows();
        table.Open();
        grid.SetTable(&table);
        // As the window does: the message waits until the editor has let go.
        const auto show = [](const QString& message) {
            ShowMessageDialog(message, MessageKind::Warning);
        };
        QObject::connect(grid.Display(), &ZTableDisplay::EditRefused, &grid, show,
                         Qt::QueuedConnection);
        QObject::connect(table.Model(), &ZTableModel::EditRefused, &grid, show,
                         Qt::QueuedConnection);
        grid.resize(900, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    void TearDown() override {
        DestroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Insert(std::int32_t z, TDateTime date = 45347.5) {
        ZRow row;
        row.Z = z;
        row.ZDATE = date;
        row.DS = QByteArray("\xC1\xE2\xE3", 3);
        table.Insert(row);
    }
    QString Shown(int row, int column) const {
        return grid.model()->data(grid.model()->index(row, column)).toString();
    }
    void Type(int row, int column, const QString& text) {
        grid.setCurrentIndex(grid.model()->index(row, column));
        QTest::keyClick(&grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* child : grid.findChildren<QLineEdit*>())
            if (child->isVisible()) editor = child;
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit, then the resort it asks for, each come from the event loop.
        for (int pass = 0; pass < 3; ++pass) ProcessPendingEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ZTable table;
    ZGrid grid;
};

TEST_F(GridTest, ShowsDateTimesSignaturesAndNumbersAsTheUserReadsThem) {
    Insert(1, *EncodeDateTime({2024, 2, 26, 21, 14, 0, 0}));
    EXPECT_EQ(Shown(0, zcZDATE), QStringLiteral("26/02/2024 21:14"));
    EXPECT_EQ(Shown(0, zcDS), QStringLiteral("Αβγ"));
    EXPECT_EQ(Shown(0, zcZ), QStringLiteral("1"));
    EXPECT_EQ(Shown(0, zcGPN), QStringLiteral("0"));
    EXPECT_TRUE(Shown(0, zcDS2).isEmpty());
    EXPECT_TRUE(grid.isColumnHidden(zcID));
    EXPECT_EQ(grid.model()->headerData(zcDS, Qt::Horizontal).toString(),
              QStringLiteral("Γενική Ημερήσια Υπογραφή "));
}

TEST_F(GridTest, ColumnsAreAsWideAsTheirDisplayWidths) {
    const int digit = QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('0'));
    EXPECT_GE(grid.columnWidth(zcDS), 40 * digit);
    EXPECT_GE(grid.columnWidth(zcZ), 6 * digit);
    EXPECT_LT(grid.columnWidth(zcZ), grid.columnWidth(zcDS));
    const QFontMetrics titles(grid.horizontalHeader()->font());
    EXPECT_GE(grid.columnWidth(zcERR3), titles.horizontalAdvance(QStringLiteral("Αλλ. Λεκτικών")));
}

TEST_F(GridTest, AChangedZMovesTheRowToItsPlaceAndKeepsItCurrent) {
    for (const int z : {1, 2, 3}) Insert(z);
    Type(0, zcZ, QStringLiteral("9"));
    EXPECT_EQ(ZColumnOf(table), (std::vector<std::int32_t>{2, 3, 9}));
    EXPECT_EQ(Shown(2, zcZ), QStringLiteral("9"));
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST_F(GridTest, InsertAddsARowThatIsPostedWithWhatWasEntered) {
    Insert(3);
    Insert(9);
    grid.setCurrentIndex(grid.model()->index(1, zcZ));
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    Type(1, zcZ, QStringLiteral("7"));
    EXPECT_EQ(ZColumnOf(table), (std::vector<std::int32_t>{3, 7, 9}));
    const QByteArray blanks(40, ' ');
    EXPECT_EQ(ExportLine(table.Rows()[1]),
              "9912300000 0007 00000000 " + blanks + " " + blanks + " 000 000 000 000\r\n");
}

TEST_F(GridTest, AnInsertedRowLeftEmptyIsDropped) {
    Insert(3);
    Insert(9);
    grid.setCurrentIndex(grid.model()->index(0, zcZ));
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    QTest::keyClick(&grid, Qt::Key_Down);
    ProcessPendingEvents();
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(table.RowCount(), 2);
}

TEST_F(GridTest, ControlDeleteDeletesTheCurrentRow) {
    for (const int z : {1, 2, 3}) Insert(z);
    grid.setCurrentIndex(grid.model()->index(1, zcZ));
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ZColumnOf(table), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 1);
}

TEST_F(GridTest, AValueOutsideTheColumnsRangeIsRefusedWithAMessage) {
    Insert(5);
    ModalAnswer answer(PressOK);
    Type(0, zcERR2, QStringLiteral("40000"));
    for (int i = 0; i < 20 && !answer.Answered(); ++i) QTest::qWait(10);
    ASSERT_TRUE(answer.Answered());
    EXPECT_TRUE(answer.Seen().text.contains(QStringLiteral("40000")));
    EXPECT_TRUE(answer.Seen().text.contains(QStringLiteral("32767")));
    EXPECT_EQ(table.Rows()[0].ERR[1], 0);
}

TEST_F(GridTest, TextThatIsNoNumberIsRefusedWithAMessage) {
    Insert(5);
    ModalAnswer answer(PressOK);
    Type(0, zcZ, QStringLiteral("abc"));
    for (int i = 0; i < 20 && !answer.Answered(); ++i) QTest::qWait(10);
    ASSERT_TRUE(answer.Answered());
    EXPECT_TRUE(answer.Seen().text.contains(QStringLiteral("abc")));
    EXPECT_EQ(table.Rows()[0].Z, 5);
}

TEST_F(GridTest, EditedSignaturesAndDatesAreStoredAsTheTableKeepsThem) {
    Insert(5);
    Type(0, zcDS, QStringLiteral("Ωμέγα"));
    Type(0, zcZDATE, QStringLiteral("01/03/2024 08:05"));
    const ZRow row = table.Rows().at(0);
    EXPECT_EQ(row.DS, QByteArray("\xD9\xEC\xDD\xE3\xE1", 5));
    EXPECT_EQ(FormatDateTime(QStringLiteral("YYMMDDHHNN"), row.ZDATE),
              QStringLiteral("2403010805"));
    Type(0, zcDS, QString());
    EXPECT_TRUE(table.Rows().at(0).DS.isEmpty());
}

TEST_F(GridTest, TheRowHeaderMarksTheCurrentRow) {
    Insert(1);
    Insert(2);
    grid.setCurrentIndex(grid.model()->index(1, zcZ));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("▶"));
    EXPECT_TRUE(grid.model()->headerData(0, Qt::Vertical).toString().isEmpty());
}

}  // namespace
