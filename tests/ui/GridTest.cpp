#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "common/Wait.h"
#include "readout/ZExport.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui_dialogs/ModalAnswer.h"
#include "ui/MessageWindows.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"

using namespace korvalen;

namespace {

// The grid over a table of its own, edited with keys as a user edits it.
class GridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        createMessageWindows();
        table_.open();
        grid_.setTable(&table_);
        // As the window does: the message waits until the editor has let go.
        const auto show = [](const QString& message) {
            showMessageDialog(message, MessageKind::Warning);
        };
        QObject::connect(grid_.display(), &ZTableDisplay::editRefused, &grid_, show,
                         Qt::QueuedConnection);
        QObject::connect(table_.model(), &ZTableModel::editRefused, &grid_, show,
                         Qt::QueuedConnection);
        grid_.resize(900, 300);
        grid_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    }
    void TearDown() override {
        destroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void insert(std::int32_t z, DateTime date = 45347.5) {
        ZRow row;
        row.z = z;
        row.zdate = date;
        row.ds = QByteArray("\xC1\xE2\xE3", 3);
        table_.insert(row);
    }
    QString shown(int row, int column) const {
        return grid_.model()->data(grid_.model()->index(row, column)).toString();
    }
    void type(int row, int column, const QString& text) {
        grid_.setCurrentIndex(grid_.model()->index(row, column));
        QTest::keyClick(&grid_, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* child : grid_.findChildren<QLineEdit*>())
            if (child->isVisible()) editor = child;
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit, then the resort it asks for, each come from the event loop.
        for (int pass = 0; pass < 3; ++pass) processPendingEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ZTable table_;
    ZGrid grid_;
};

TEST_F(GridTest, ShowsDateTimesSignaturesAndNumbersAsTheUserReadsThem) {
    insert(1, *encodeDateTime({2024, 2, 26, 21, 14, 0, 0}));
    EXPECT_EQ(shown(0, ZColumn::ZDate), QStringLiteral("26/02/2024 21:14"));
    EXPECT_EQ(shown(0, ZColumn::Ds), QStringLiteral("Αβγ"));
    EXPECT_EQ(shown(0, ZColumn::Z), QStringLiteral("1"));
    EXPECT_EQ(shown(0, ZColumn::Gpn), QStringLiteral("0"));
    EXPECT_TRUE(shown(0, ZColumn::Ds2).isEmpty());
    EXPECT_TRUE(grid_.isColumnHidden(ZColumn::Id));
    EXPECT_EQ(grid_.model()->headerData(ZColumn::Ds, Qt::Horizontal).toString(),
              QStringLiteral("Γενική Ημερήσια Υπογραφή "));
}

// A date the printer did not give is blank, as in the report, not 30/12/1899.
TEST_F(GridTest, AMissingDateIsBlank) {
    insert(1, 0);
    EXPECT_EQ(shown(0, ZColumn::ZDate), QString());
    type(0, ZColumn::ZDate, QString());
    EXPECT_EQ(table_.rows()[0].zdate, 0);
}

// A cell the user opens and leaves as it was shown keeps the printer's value to the last bit:
// a date with seconds, shown to the minute, is no change by hand.
TEST_F(GridTest, TextLeftAsShownChangesNothing) {
    const DateTime withSeconds = *encodeDateTime({2024, 2, 26, 21, 14, 37, 0});
    insert(1, withSeconds);
    table_.keepPrinterValues();
    type(0, ZColumn::ZDate, shown(0, ZColumn::ZDate));
    type(0, ZColumn::Ds, shown(0, ZColumn::Ds));
    EXPECT_EQ(table_.rows()[0].zdate, withSeconds);
    EXPECT_EQ(table_.handEdits().count(), 0);
}

// Typed as a user types: the changed cell in the mark's colour, the printer's value in its
// tooltip; typed back, no mark.
TEST_F(GridTest, AnEditedCellIsMarkedUntilTypedBack) {
    insert(1);
    insert(2);
    table_.keepPrinterValues();
    type(1, ZColumn::Gpn, QStringLiteral("12345"));
    grid_.display()->setHandEdits(table_.handEdits());
    const QModelIndex edited = grid_.model()->index(1, ZColumn::Gpn);
    EXPECT_EQ(edited.data(Qt::BackgroundRole).value<QColor>(), ZTableDisplay::handEditColour());
    EXPECT_EQ(edited.data(Qt::ToolTipRole).toString(),
              QStringLiteral("Αλλαγή με το χέρι· του φορολογικού μηχανισμού: 0"));
    type(1, ZColumn::Gpn, QStringLiteral("0"));
    grid_.display()->setHandEdits(table_.handEdits());
    EXPECT_FALSE(grid_.model()->index(1, ZColumn::Gpn).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(table_.handEdits().count(), 0);
}

TEST_F(GridTest, ColumnsAreAsWideAsTheirDisplayWidths) {
    const int digit = QFontMetrics(grid_.font()).horizontalAdvance(QLatin1Char('0'));
    EXPECT_GE(grid_.columnWidth(ZColumn::Ds), 40 * digit);
    EXPECT_GE(grid_.columnWidth(ZColumn::Z), 6 * digit);
    EXPECT_LT(grid_.columnWidth(ZColumn::Z), grid_.columnWidth(ZColumn::Ds));
    const QFontMetrics titles(grid_.horizontalHeader()->font());
    EXPECT_GE(grid_.columnWidth(ZColumn::HeaderChanges),
              titles.horizontalAdvance(QStringLiteral("Αλλ. Λεκτικών")));
}

TEST_F(GridTest, AChangedZMovesTheRowToItsPlaceAndKeepsItCurrent) {
    for (const int z : {1, 2, 3}) insert(z);
    type(0, ZColumn::Z, QStringLiteral("9"));
    EXPECT_EQ(zColumnOf(table_), (std::vector<std::int32_t>{2, 3, 9}));
    EXPECT_EQ(shown(2, ZColumn::Z), QStringLiteral("9"));
    EXPECT_EQ(grid_.currentIndex().row(), 2);
}

TEST_F(GridTest, InsertAddsARowThatIsPostedWithWhatWasEntered) {
    insert(3);
    insert(9);
    grid_.setCurrentIndex(grid_.model()->index(1, ZColumn::Z));
    QTest::keyClick(&grid_, Qt::Key_Insert);
    EXPECT_EQ(grid_.model()->rowCount(), 3);
    EXPECT_EQ(grid_.currentIndex().row(), 1);
    type(1, ZColumn::Z, QStringLiteral("7"));
    EXPECT_EQ(zColumnOf(table_), (std::vector<std::int32_t>{3, 7, 9}));
    const QByteArray blanks(40, ' ');
    EXPECT_EQ(exportLine(table_.rows()[1]),
              "9912300000 0007 00000000 " + blanks + " " + blanks + " 000 000 000 000\r\n");
}

TEST_F(GridTest, AnInsertedRowLeftEmptyIsDropped) {
    insert(3);
    insert(9);
    grid_.setCurrentIndex(grid_.model()->index(0, ZColumn::Z));
    QTest::keyClick(&grid_, Qt::Key_Insert);
    EXPECT_EQ(grid_.model()->rowCount(), 3);
    QTest::keyClick(&grid_, Qt::Key_Down);
    processPendingEvents();
    EXPECT_EQ(grid_.model()->rowCount(), 2);
    EXPECT_EQ(table_.rowCount(), 2);
}

TEST_F(GridTest, ControlDeleteDeletesTheCurrentRow) {
    for (const int z : {1, 2, 3}) insert(z);
    grid_.setCurrentIndex(grid_.model()->index(1, ZColumn::Z));
    QTest::keyClick(&grid_, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(zColumnOf(table_), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(grid_.model()->rowCount(), 2);
    EXPECT_EQ(grid_.currentIndex().row(), 1);
}

TEST_F(GridTest, AValueOutsideTheColumnsRangeIsRefusedWithAMessage) {
    insert(5);
    ModalAnswer answer(pressOk);
    type(0, ZColumn::Faults, QStringLiteral("40000"));
    for (int i = 0; i < 20 && !answer.answered(); ++i) QTest::qWait(10);
    ASSERT_TRUE(answer.answered());
    EXPECT_TRUE(answer.seen().text.contains(QStringLiteral("40000")));
    EXPECT_TRUE(answer.seen().text.contains(QStringLiteral("32767")));
    EXPECT_EQ(table_.rows()[0].counts.faults, 0);
}

TEST_F(GridTest, TextThatIsNoNumberIsRefusedWithAMessage) {
    insert(5);
    ModalAnswer answer(pressOk);
    type(0, ZColumn::Z, QStringLiteral("abc"));
    for (int i = 0; i < 20 && !answer.answered(); ++i) QTest::qWait(10);
    ASSERT_TRUE(answer.answered());
    EXPECT_TRUE(answer.seen().text.contains(QStringLiteral("abc")));
    EXPECT_EQ(table_.rows()[0].z, 5);
}

TEST_F(GridTest, EditedSignaturesAndDatesAreStoredAsTheTableKeepsThem) {
    insert(5);
    type(0, ZColumn::Ds, QStringLiteral("Ωμέγα"));
    type(0, ZColumn::ZDate, QStringLiteral("01/03/2024 08:05"));
    const ZRow row = table_.rows().at(0);
    EXPECT_EQ(row.ds, QByteArray("\xD9\xEC\xDD\xE3\xE1", 5));
    EXPECT_EQ(formatDateTime(QStringLiteral("YYMMDDHHNN"), row.zdate),
              QStringLiteral("2403010805"));
    type(0, ZColumn::Ds, QString());
    EXPECT_TRUE(table_.rows().at(0).ds.isEmpty());
}

TEST_F(GridTest, TheRowHeaderMarksTheCurrentRow) {
    insert(1);
    insert(2);
    grid_.setCurrentIndex(grid_.model()->index(1, ZColumn::Z));
    EXPECT_EQ(grid_.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("▶"));
    EXPECT_TRUE(grid_.model()->headerData(0, Qt::Vertical).toString().isEmpty());
}

}  // namespace
