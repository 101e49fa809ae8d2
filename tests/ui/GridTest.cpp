#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "clock/Wait.h"
#include "readout/ZCsvExport.h"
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
        row.number = z;
        row.madeAt = date;
        row.signature = QByteArray("\xC1\xE2\xE3", 3);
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
    // A signature is hex digits: other bytes are shown escaped and the cell marked; the editor
    // still has the bytes decoded from code page 1253.
    EXPECT_EQ(shown(0, ZColumn::Ds), QStringLiteral("\\xC1\\xE2\\xE3"));
    EXPECT_EQ(grid_.model()->index(0, ZColumn::Ds).data(Qt::EditRole).toString(),
              QStringLiteral("Αβγ"));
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
    EXPECT_EQ(table_.rows()[0].madeAt, 0);
}

// A cell the user opens and leaves as it was shown keeps the printer's value to the last bit:
// a date with seconds, shown to the minute, is no change by hand.
TEST_F(GridTest, TextLeftAsShownChangesNothing) {
    const DateTime withSeconds = *encodeDateTime({2024, 2, 26, 21, 14, 37, 0});
    insert(1, withSeconds);
    table_.keepPrinterValues();
    type(0, ZColumn::ZDate, shown(0, ZColumn::ZDate));
    // The signature's editor holds its bytes decoded, whatever the cell shows escaped.
    type(0, ZColumn::Ds, grid_.model()->index(0, ZColumn::Ds).data(Qt::EditRole).toString());
    EXPECT_EQ(table_.rows()[0].madeAt, withSeconds);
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
    ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.answered(); }, 5000));
    EXPECT_TRUE(answer.seen().text.contains(QStringLiteral("40000")));
    EXPECT_TRUE(answer.seen().text.contains(QStringLiteral("32767")));
    EXPECT_EQ(table_.rows()[0].counts.faults, 0);
}

TEST_F(GridTest, TextThatIsNoNumberIsRefusedWithAMessage) {
    insert(5);
    ModalAnswer answer(pressOk);
    type(0, ZColumn::Z, QStringLiteral("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.answered(); }, 5000));
    EXPECT_TRUE(answer.seen().text.contains(QStringLiteral("abc")));
    EXPECT_EQ(table_.rows()[0].number, 5);
}

TEST_F(GridTest, EditedSignaturesAndDatesAreStoredAsTheTableKeepsThem) {
    insert(5);
    type(0, ZColumn::Ds, QStringLiteral("Ωμέγα"));
    type(0, ZColumn::ZDate, QStringLiteral("01/03/2024 08:05"));
    const ZRow row = table_.rows().at(0);
    EXPECT_EQ(row.signature, QByteArray("\xD9\xEC\xDD\xE3\xE1", 5));
    EXPECT_EQ(formatDateTime(QStringLiteral("YYMMDDHHNN"), row.madeAt),
              QStringLiteral("2403010805"));
    type(0, ZColumn::Ds, QString());
    EXPECT_TRUE(table_.rows().at(0).signature.isEmpty());
}

TEST_F(GridTest, TheRowHeaderMarksTheCurrentRow) {
    insert(1);
    insert(2);
    grid_.setCurrentIndex(grid_.model()->index(1, ZColumn::Z));
    EXPECT_EQ(grid_.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("▶"));
    EXPECT_TRUE(grid_.model()->headerData(0, Qt::Vertical).toString().isEmpty());
}

struct SignatureCase {
    const char* name;
    QByteArray bytes;
    QString shown;
    bool marked;
};

class SignatureShown : public GridTest, public ::testing::WithParamInterface<SignatureCase> {};

// Hex digits as they are; any other byte escaped, never an empty box, and the cell marked with
// the reason in its tooltip.
TEST_P(SignatureShown, AsHexDigitsOrEscapedAndMarked) {
    ZRow row;
    row.number = 1;
    row.signature = GetParam().bytes;
    table_.insert(row);
    const QModelIndex cell = grid_.model()->index(0, ZColumn::Ds);
    EXPECT_EQ(cell.data().toString(), GetParam().shown);
    EXPECT_EQ(cell.data(Qt::BackgroundRole) == QVariant(ZTableDisplay::markColour()),
              GetParam().marked);
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().contains(ZTableDisplay::strangeSignatureTip()),
              GetParam().marked);
}

INSTANTIATE_TEST_SUITE_P(Grid, SignatureShown,
                         ::testing::Values(SignatureCase{"HexDigits", "0123456789ABCDEFabcdef",
                                                         "0123456789ABCDEFabcdef", false},
                                           SignatureCase{"Empty", "", "", false},
                                           SignatureCase{"Nul",
                                                         QByteArray("0A\x00"
                                                                    "1",
                                                                    4),
                                                         "0A\\x001", true},
                                           SignatureCase{"UndefinedInCp1253",
                                                         QByteArray("\x81"
                                                                    "F",
                                                                    2),
                                                         "\\x81F", true},
                                           SignatureCase{"SpaceAndBackslash", "A \\", "A\\x20\\x5C",
                                                         true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A click on a column's title sorts the grid by its values (numbers as numbers); a click again
// returns to the order by Z. The table, and so the export and the CSV, keep the order by Z.
TEST_F(GridTest, SortingByAColumnNeverChangesTheExportsOrder) {
    for (const auto& [z, gpn] : std::vector<std::pair<int, int>>{{1, 900}, {2, 80}, {3, 1000}}) {
        ZRow row;
        row.number = z;
        row.generalNumber = gpn;
        row.signature = "AB";
        table_.insert(row);
    }
    const QByteArray exportBefore = exportZTable(table_);
    const QByteArray csvBefore = csvZTable(table_, false);
    const auto column = [this](int column) {
        QStringList values;
        for (int row = 0; row < grid_.model()->rowCount(); ++row) values << shown(row, column);
        return values;
    };
    QHeaderView* titles = grid_.horizontalHeader();
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(ZColumn::Gpn) + 5, 5));
    EXPECT_EQ(grid_.sortColumn(), int(ZColumn::Gpn));
    EXPECT_EQ(column(ZColumn::Gpn), (QStringList{"80", "900", "1000"}));
    EXPECT_EQ(column(ZColumn::Z), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(zColumnOf(table_), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(exportZTable(table_), exportBefore);
    EXPECT_EQ(csvZTable(table_, false), csvBefore);
    // Rows are counted in the table's order: the last row is Z 3 wherever it is shown.
    grid_.goToRow(2);
    EXPECT_EQ(grid_.currentIndex().siblingAtColumn(ZColumn::Z).data().toString(), "3");

    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(ZColumn::Gpn) + 5, 5));
    EXPECT_EQ(grid_.sortColumn(), -1);
    EXPECT_EQ(column(ZColumn::Z), (QStringList{"1", "2", "3"}));
}

// The context menu's copies: the cell as shown, the row's shown cells separated by tabs, and
// every row as the CSV file has them, in the order by Z even while sorted.
TEST_F(GridTest, TheContextMenuCopiesTheCellTheRowAndAllAsCSV) {
    insert(2, *encodeDateTime({2024, 2, 26, 21, 14, 0, 0}));
    insert(1, 0);  // a missing date: blank
    grid_.sortByColumnOrZ(ZColumn::ZDate);
    grid_.goToRow(1);  // Z 2
    QClipboard* clipboard = QGuiApplication::clipboard();

    grid_.setCurrentIndex(grid_.currentIndex().siblingAtColumn(ZColumn::ZDate));
    grid_.copyCellAction()->trigger();
    EXPECT_EQ(clipboard->text(), "26/02/2024 21:14");

    grid_.copyRowAction()->trigger();
    QStringList expected;
    for (int c = 0; c < grid_.model()->columnCount(); ++c)
        if (!grid_.isColumnHidden(c))
            expected << grid_.currentIndex().siblingAtColumn(c).data().toString();
    EXPECT_EQ(clipboard->text(), expected.join('\t'));
    EXPECT_TRUE(clipboard->text().startsWith("26/02/2024 21:14\t2\t"))
        << clipboard->text().toStdString();

    grid_.copyAllAction()->trigger();
    // The CSV file's text, without the byte order mark the file starts with.
    EXPECT_EQ(clipboard->text().toStdString(),
              csvZTable(table_, !grid_.isColumnHidden(ZColumn::Ds2)).mid(3).toStdString());

    grid_.goToRow(0);  // Z 1, its date blank
    grid_.setCurrentIndex(grid_.currentIndex().siblingAtColumn(ZColumn::ZDate));
    grid_.copyCellAction()->trigger();
    EXPECT_EQ(clipboard->text(), "");
}

}  // namespace
