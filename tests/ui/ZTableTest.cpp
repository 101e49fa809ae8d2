/*
 * Exercises the table of Z rows through its own calls and through the Qt model that presents the
 * same rows. The table has to be open before rows go in, and insert returns a key that names the
 * row from then on, whereas a model index follows the row's place in the order of Z. The range
 * tests put the same value through both ways in and expect the same verdict. The hand edit tests
 * fill a table, call keepPrinterValues and then compare the rows with what was kept, so that call
 * must come after the fill.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSqlRecord>

#include "clock/Wait.h"
#include "ui/ZTable.h"

using namespace korvalen;

namespace {

std::vector<std::int32_t> zColumnOf(const ZTable& table) {
    std::vector<std::int32_t> values;
    for (const ZRow& row : table.rows()) values.push_back(row.number);
    return values;
}

// Rows differ only in Z. The hand edit tests expect these very values back as the printer's, so a
// change here has to be made there too. 45000.25 is day 45000 at 06:00, a quarter of the day being
// 0.25.
ZRow row(std::int32_t z) {
    ZRow row;
    row.number = z;
    row.madeAt = 45000.25;
    row.generalNumber = 123456;
    row.signature = "DS";
    return row;
}

TEST(ZTableColumns, NamesAndLabelsInTableOrder) {
    ZTable table;
    // An entry's position is its column number. The label of DS ends in a blank, which the
    // comparison counts.
    const std::vector<std::pair<QString, QString>> expected = {
        {"ZDATE", QStringLiteral("Ημερομηνία - Ώρα")},
        {"Z", QStringLiteral("α/α Ζ")},
        {"GPN", QStringLiteral("Γεν. ΔΦΣΣ.")},
        {"DS", QStringLiteral("Γενική Ημερήσια Υπογραφή ")},
        {"DS2", QStringLiteral("Hμερήσια Σύνοψη Υπογραφής Δεδομένων")},
        {"ERR1", QStringLiteral("Αποσυνδέσεις")},
        {"ERR2", QStringLiteral("Βλάβες")},
        {"ERR3", QStringLiteral("Αλλ. Λεκτικών")},
        {"ERR4", QStringLiteral("Επεμβάσεις")},
    };
    ZTableModel* model = table.model();
    for (int c = 0; c < ZFieldCount; ++c) {
        EXPECT_EQ(model->record().fieldName(c), expected[std::size_t(c)].first);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), expected[std::size_t(c)].second);
    }
    // The letter looks just like the Greek capital eta, so a label retyped with the Greek one
    // would look right and still fail here.
    EXPECT_EQ(expected[4].second.at(0), QLatin1Char('H'));  // a Latin capital H
    EXPECT_EQ(zColumnInfoOf(ZColumn::Z).displayWidth, 6);
    EXPECT_EQ(zColumnInfoOf(ZColumn::Gpn).displayWidth, 6);
}

TEST(ZTable, KeepsItsRowsInAscendingOrderOfZ) {
    ZTable table;
    table.open();
    for (const int z : {5, 1, 3, 1, -2}) table.insert(row(z));
    // The order is numeric, with -2 first, and the two rows with Z 1 both stay: Z is not a unique
    // key.
    EXPECT_EQ(zColumnOf(table), (std::vector<std::int32_t>{-2, 1, 1, 3, 5}));
    ZTableModel* model = table.model();
    ASSERT_EQ(model->rowCount(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(model->data(model->index(r, ZColumn::Z)).toInt(),
                  zColumnOf(table)[std::size_t(r)]);
}

TEST(ZTable, APostedRowTakesItsPlace) {
    ZTable table;
    table.open();
    for (const int z : {1, 2, 3}) table.insert(row(z));
    ZTableModel* model = table.model();
    ASSERT_TRUE(model->setData(model->index(0, ZColumn::Z), 10));
    // Pending events are processed before the order is read, so a move queued by the edit is done
    // by then. The rows 10, 2, 3 become 2, 3, 10, and the edited row goes from index 0 to index 2.
    processPendingEvents();
    EXPECT_EQ(zColumnOf(table), (std::vector<std::int32_t>{2, 3, 10}));
    EXPECT_EQ(model->data(model->index(2, ZColumn::Z)).toInt(), 10);
}

TEST(ZTable, ClosingDiscardsTheRowsAndOpeningGivesAnEmptyTable) {
    ZTable table;
    table.open();
    table.insert(row(1));
    table.close();
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(table.rowCount(), 0);
    // A closed table refuses a row with an error; it does not open itself.
    EXPECT_THROW(table.insert(row(2)), ZTableError);
    table.open();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.model()->rowCount(), 0);
}

TEST(ZTable, EveryTableHasItsOwnDatabase) {
    ZTable first;
    ZTable second;
    first.open();
    second.open();
    first.insert(row(1));
    EXPECT_EQ(first.rowCount(), 1);
    EXPECT_EQ(second.rowCount(), 0);
    // Qt registers database connections by name for the whole process, and adding one under a name
    // in use replaces the older. Two tables sharing a name would therefore disturb each other.
    EXPECT_NE(first.database().connectionName(), second.database().connectionName());
}

TEST(ZTable, FindsTheFirstRowOfAZ) {
    ZTable table;
    table.open();
    table.insert(row(4));
    // Two rows share Z 7, and the search must give the key of the one inserted first. A Z that is
    // not there gives an empty optional, not an error.
    const qint64 first = table.insert(row(7));
    table.insert(row(7));
    EXPECT_EQ(table.findZ(7), first);
    EXPECT_EQ(table.findZ(8), std::nullopt);
}

TEST(ZTable, EmptyCellsReadAsZeroAndEmptyText) {
    ZTable table;
    table.open();
    const qint64 id = table.insertEmpty();
    table.setField(id, ZColumn::Z, 7);
    const std::vector<ZRow> rows = table.rows();
    ASSERT_EQ(rows.size(), 1u);
    ZRow expected;
    expected.id = id;
    expected.number = 7;
    // Reading through rows() turns empty cells into the defaults of ZRow, so an empty GPN and a
    // GPN of 0 look alike there. The model still tells them apart, as the null check below shows.
    EXPECT_EQ(rows[0], expected);
    EXPECT_TRUE(table.model()->data(table.model()->index(0, ZColumn::Gpn)).isNull());
}

TEST(ZTable, SignaturesAreKeptToFortyBytes) {
    ZTable table;
    table.open();
    ZRow first = row(1);
    first.signature = QByteArray(45, 'x');
    table.insert(first);
    // The five bytes over the limit are dropped without an error, unlike a number out of range,
    // which throws.
    EXPECT_EQ(table.rows()[0].signature, QByteArray(40, 'x'));
}

TEST(ZTable, SuspendedUpdatesReachTheModelOnceWhenTheLastSuspensionEnds) {
    ZTable table;
    table.open();
    QSignalSpy resets(table.model(), &QAbstractItemModel::modelReset);
    // Suspensions nest. After two beginUpdate calls the first endUpdate leaves the model at 0 rows
    // with no reset, and the second brings in both rows with a single reset.
    table.beginUpdate();
    table.beginUpdate();
    table.insert(row(1));
    table.insert(row(2));
    table.endUpdate();
    EXPECT_EQ(table.model()->rowCount(), 0);
    EXPECT_EQ(resets.count(), 0);
    table.endUpdate();
    EXPECT_EQ(table.model()->rowCount(), 2);
    EXPECT_EQ(resets.count(), 1);
}

TEST(ZTable, ABatchKeepsWhatItDidWhenAnErrorEndsIt) {
    ZTable table;
    table.open();
    try {
        // The exception leaves this block and destroys the batch, after which the model shows the
        // row again. A batch is not a transaction: Z 1 stays stored although 40000, above 32767,
        // was refused.
        ZTable::Batch batch(table);
        table.insert(row(1));
        table.insert(row(40000));
        FAIL() << "the out-of-range row was stored";
    } catch (const ZTableError&) {
    }
    EXPECT_EQ(zColumnOf(table), std::vector<std::int32_t>{1});
    EXPECT_EQ(table.model()->rowCount(), 1);
}

// The 16-bit columns take -32768 to 32767, GPN the 32-bit range.
struct RangeCase {
    const char* name;
    int column;
    // Wider than any column, so a value out of range reaches the table unaltered and is refused
    // there.
    qlonglong value;
    bool accepted;
};

class ZTableRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ZTableRange, StoresOrRefusesWithAnError) {
    const RangeCase& c = GetParam();
    ZTable table;
    table.open();
    const qint64 id = table.insert(row(1));
    if (c.accepted) {
        EXPECT_NO_THROW(table.setField(id, c.column, c.value));
    } else {
        try {
            table.setField(id, c.column, c.value);
            FAIL() << "accepted " << c.value;
        } catch (const ZTableError& error) {
            // The message has to name the refused value and the lower bound of the 16-bit range,
            // so a refused case in this list must use a 16-bit column.
            EXPECT_TRUE(error.message().contains(QString::number(c.value))) << error.what();
            EXPECT_TRUE(error.message().contains(QStringLiteral("-32768"))) << error.what();
        }
    }
    // The grid's model refuses the same values and says why.
    ZTableModel* model = table.model();
    QSignalSpy refused(model, &ZTableModel::editRefused);
    // For an accepted case this stores the value a second time through the model. A refusal
    // returns false and emits editRefused exactly once.
    EXPECT_EQ(model->setData(model->index(0, c.column), c.value), c.accepted);
    EXPECT_EQ(refused.count(), c.accepted ? 0 : 1);
}

// The last argument turns each name into part of the test's name, so names must be unique and free
// of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, ZTableRange,
    ::testing::Values(RangeCase{"ZLowest", ZColumn::Z, -32768, true},
                      RangeCase{"ZHighest", ZColumn::Z, 32767, true},
                      RangeCase{"ZTooHigh", ZColumn::Z, 32768, false},
                      RangeCase{"ZTooLow", ZColumn::Z, -32769, false},
                      RangeCase{"DisconnectionsTooHigh", ZColumn::Disconnections, 40000, false},
                      RangeCase{"InterventionsTooLow", ZColumn::Interventions, -40000, false},
                      RangeCase{"HeaderChangesHighest", ZColumn::HeaderChanges, 32767, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZTableRangeGpn, TakesTheThirtyTwoBitRange) {
    ZTable table;
    table.open();
    const qint64 id = table.insert(row(1));
    // 2147483647 is the largest signed 32-bit number, and one more is refused.
    EXPECT_NO_THROW(table.setField(id, ZColumn::Gpn, 2147483647LL));
    EXPECT_THROW(table.setField(id, ZColumn::Gpn, 2147483648LL), ZTableError);
    ZRow tooBig = row(2);
    // insert checks the ranges as setField does. The fault count is one above 32767, and the
    // refused row leaves nothing behind: the table still holds one row.
    tooBig.counts.faults = 32768;
    EXPECT_THROW(table.insert(tooBig), ZTableError);
    EXPECT_EQ(table.rowCount(), 1);
}

// Changes by hand against the printer's values kept after a fill.

class ZTableHandEdits : public ::testing::Test {
  protected:
    void SetUp() override {
        table_.open();
        for (const int z : {1, 2, 3}) ids_.push_back(table_.insert(row(z)));
        // Everything inserted up to here counts as the printer's; a row inserted later shows up as
        // added.
        table_.keepPrinterValues();
    }
    ZTable table_;
    std::vector<qint64> ids_;
};

TEST_F(ZTableHandEdits, AReadTableHasNone) {
    EXPECT_EQ(table_.handEdits(), ZHandEdits{});
    EXPECT_EQ(table_.handEdits().count(), 0);
}

// The table keeps both values: the one shown and the printer's, for any column.
TEST_F(ZTableHandEdits, AChangedCellKeepsThePrintersValueBesideIt) {
    table_.setField(ids_[1], ZColumn::Gpn, 12345);
    table_.setField(ids_[1], ZColumn::Ds, QByteArray("FORGED"));
    table_.setField(ids_[2], ZColumn::ZDate, 45001.5);
    const ZHandEdits edits = table_.handEdits();
    ASSERT_EQ(edits.rows.size(), 2u);
    // Changed cells are counted, not rows: two in the row of Z 2 and one in the row of Z 3. Each
    // entry also carries the whole printer row, from which the old values are read.
    EXPECT_EQ(edits.count(), 3);
    EXPECT_EQ(edits.rows[0].id, ids_[1]);
    EXPECT_EQ(edits.rows[0].columns, (std::vector<int>{ZColumn::Gpn, ZColumn::Ds}));
    ASSERT_TRUE(edits.rows[0].printerRow.has_value());
    EXPECT_EQ(edits.rows[0].printerRow->generalNumber, 123456);
    EXPECT_EQ(edits.rows[0].printerRow->signature, QByteArray("DS"));
    EXPECT_EQ(edits.rows[1].columns, (std::vector<int>{ZColumn::ZDate}));
    EXPECT_EQ(edits.rows[1].printerRow->madeAt, 45000.25);
    EXPECT_EQ(table_.rows()[1].generalNumber, 12345) << "the table shows the edit";
}

TEST_F(ZTableHandEdits, ChangingACellBackToThePrintersValueIsNoChange) {
    // Edits are found by comparing with the kept values, not by logging calls, so the count goes
    // from 2 back to 0 once both cells match again. The 1e-9 added to the date below is under a
    // tenth of a millisecond.
    table_.setField(ids_[0], ZColumn::Gpn, 10);
    table_.setField(ids_[0], ZColumn::ZDate, 45300.0);
    ASSERT_EQ(table_.handEdits().count(), 2);
    table_.setField(ids_[0], ZColumn::Gpn, 123456);
    // A date typed again to the minute is the printer's, whatever its last bits.
    table_.setField(ids_[0], ZColumn::ZDate, 45000.25 + 1e-9);
    EXPECT_EQ(table_.handEdits().count(), 0);
}

TEST_F(ZTableHandEdits, EmptyingACellIsAChange) {
    // Faults is emptied before GPN, yet the result lists GPN first: columns come in table order,
    // not in the order of the edits.
    table_.setField(ids_[0], ZColumn::Faults, QVariant());
    table_.setField(ids_[0], ZColumn::Gpn, QVariant());
    const ZHandEdits edits = table_.handEdits();
    ASSERT_EQ(edits.rows.size(), 1u);
    // An emptied count of 0 exports as 0 still, but the grid and the report show it blank.
    EXPECT_EQ(edits.rows[0].columns, (std::vector<int>{ZColumn::Gpn, ZColumn::Faults}));
}

TEST_F(ZTableHandEdits, AddedAndDeletedRowsAreChangesToo) {
    const qint64 added = table_.insert(row(7));
    ZTableModel* model = table_.model();
    ASSERT_TRUE(model->removeRow(1));  // Z 2
    // The model reads its rows again after the removal, before the edits are asked for.
    model->select();
    const ZHandEdits edits = table_.handEdits();
    ASSERT_EQ(edits.rows.size(), 1u);
    EXPECT_EQ(edits.rows[0].id, added);
    EXPECT_TRUE(edits.rows[0].added());
    EXPECT_TRUE(edits.rows[0].changed(ZColumn::Ds));
    ASSERT_EQ(edits.removedRows.size(), 1u);
    EXPECT_EQ(edits.removedRows[0].number, 2);
    // An added row counts as one change whatever its number of cells, and so does a removed one: 1
    // + 1 = 2.
    EXPECT_EQ(edits.count(), 2);
}

// A key is not given out again: a row added after the last row was deleted is not taken for
// that row with its cells changed.
TEST_F(ZTableHandEdits, ARowAddedAfterTheLastWasDeletedIsNotTakenForIt) {
    ZTableModel* model = table_.model();
    ASSERT_TRUE(model->removeRow(2));  // Z 3, the highest key
    model->select();
    // This row has the same cells as the deleted one. Had it been given key 3 again, the
    // comparison would have found no change at all, hiding both the deletion and the addition.
    const qint64 added = table_.insert(row(3));
    EXPECT_NE(added, ids_[2]);
    const ZHandEdits edits = table_.handEdits();
    ASSERT_EQ(edits.rows.size(), 1u);
    EXPECT_TRUE(edits.rows[0].added());
    ASSERT_EQ(edits.removedRows.size(), 1u);
}

// Closing forgets the printer's values: the next fill's rows are the printer's again, with
// keys from 1 as before.
TEST_F(ZTableHandEdits, ClosingForgetsThePrintersValues) {
    table_.setField(ids_[0], ZColumn::Gpn, 1);
    table_.close();
    table_.open();
    // Keys start over at 1 in the reopened table. Values kept from before the closing would be
    // matched to this unrelated row, which is why they have to be gone.
    EXPECT_EQ(table_.insert(row(1)), 1);
    EXPECT_EQ(table_.handEdits().count(), 1) << "never kept: added by hand";
    table_.keepPrinterValues();
    EXPECT_EQ(table_.handEdits().count(), 0);
}

}  // namespace
