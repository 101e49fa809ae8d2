#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSqlRecord>

#include "common/Wait.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ZTable.h"

namespace {

ZRow Row(std::int32_t z) {
    ZRow row;
    row.Z = z;
    row.ZDATE = 45000.25;
    row.GPN = 123456;
    row.DS = "DS";
    return row;
}

TEST(ZTableColumns, NamesAndLabelsInTableOrder) {
    ZTable table;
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
    ZTableModel* model = table.Model();
    for (int c = 0; c < ZFieldCount; ++c) {
        EXPECT_EQ(model->record().fieldName(c), expected[std::size_t(c)].first);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), expected[std::size_t(c)].second);
    }
    EXPECT_EQ(expected[4].second.at(0), QLatin1Char('H'));  // a Latin capital H
    EXPECT_EQ(ZColumnInfoOf(zcZ).displayWidth, 6);
    EXPECT_EQ(ZColumnInfoOf(zcGPN).displayWidth, 6);
}

TEST(ZTable, KeepsItsRowsInAscendingOrderOfZ) {
    ZTable table;
    table.Open();
    for (const int z : {5, 1, 3, 1, -2}) table.Insert(Row(z));
    EXPECT_EQ(ZColumnOf(table), (std::vector<std::int32_t>{-2, 1, 1, 3, 5}));
    ZTableModel* model = table.Model();
    ASSERT_EQ(model->rowCount(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(model->data(model->index(r, zcZ)).toInt(), ZColumnOf(table)[std::size_t(r)]);
}

TEST(ZTable, APostedRowTakesItsPlace) {
    ZTable table;
    table.Open();
    for (const int z : {1, 2, 3}) table.Insert(Row(z));
    ZTableModel* model = table.Model();
    ASSERT_TRUE(model->setData(model->index(0, zcZ), 10));
    ProcessPendingEvents();
    EXPECT_EQ(ZColumnOf(table), (std::vector<std::int32_t>{2, 3, 10}));
    EXPECT_EQ(model->data(model->index(2, zcZ)).toInt(), 10);
}

TEST(ZTable, ClosingDiscardsTheRowsAndOpeningGivesAnEmptyTable) {
    ZTable table;
    table.Open();
    table.Insert(Row(1));
    table.Close();
    EXPECT_FALSE(table.IsOpen());
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_THROW(table.Insert(Row(2)), ZTableError);
    table.Open();
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.Model()->rowCount(), 0);
}

TEST(ZTable, EveryTableHasItsOwnDatabase) {
    ZTable first;
    ZTable second;
    first.Open();
    second.Open();
    first.Insert(Row(1));
    EXPECT_EQ(first.RowCount(), 1);
    EXPECT_EQ(second.RowCount(), 0);
    EXPECT_NE(first.Database().connectionName(), second.Database().connectionName());
}

TEST(ZTable, FindsTheFirstRowOfAZ) {
    ZTable table;
    table.Open();
    table.Insert(Row(4));
    const qint64 first = table.Insert(Row(7));
    table.Insert(Row(7));
    EXPECT_EQ(table.FindZ(7), first);
    EXPECT_EQ(table.FindZ(8), std::nullopt);
}

TEST(ZTable, EmptyCellsReadAsZeroAndEmptyText) {
    ZTable table;
    table.Open();
    const qint64 id = table.InsertEmpty();
    table.SetField(id, zcZ, 7);
    const std::vector<ZRow> rows = table.Rows();
    ASSERT_EQ(rows.size(), 1u);
    ZRow expected;
    expected.Id = id;
    expected.Z = 7;
    EXPECT_EQ(rows[0], expected);
    EXPECT_TRUE(table.Model()->data(table.Model()->index(0, zcGPN)).isNull());
}

TEST(ZTable, SignaturesAreKeptToFortyBytes) {
    ZTable table;
    table.Open();
    ZRow row = Row(1);
    row.DS = QByteArray(45, 'x');
    table.Insert(row);
    EXPECT_EQ(table.Rows()[0].DS, QByteArray(40, 'x'));
}

TEST(ZTable, SuspendedUpdatesReachTheModelOnceWhenTheLastSuspensionEnds) {
    ZTable table;
    table.Open();
    QSignalSpy resets(table.Model(), &QAbstractItemModel::modelReset);
    table.BeginUpdate();
    table.BeginUpdate();
    table.Insert(Row(1));
    table.Insert(Row(2));
    table.EndUpdate();
    EXPECT_EQ(table.Model()->rowCount(), 0);
    EXPECT_EQ(resets.count(), 0);
    table.EndUpdate();
    EXPECT_EQ(table.Model()->rowCount(), 2);
    EXPECT_EQ(resets.count(), 1);
}

TEST(ZTable, ABatchKeepsWhatItDidWhenAnErrorEndsIt) {
    ZTable table;
    table.Open();
    try {
        ZTable::Batch batch(table);
        table.Insert(Row(1));
        table.Insert(Row(40000));
        FAIL() << "the out-of-range row was stored";
    } catch (const ZTableError&) {
    }
    EXPECT_EQ(ZColumnOf(table), std::vector<std::int32_t>{1});
    EXPECT_EQ(table.Model()->rowCount(), 1);
}

// The 16-bit columns take -32768 to 32767, GPN the 32-bit range.
struct RangeCase {
    const char* name;
    ZColumn column;
    qlonglong value;
    bool accepted;
};

class ZTableRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ZTableRange, StoresOrRefusesWithAnError) {
    const RangeCase& c = GetParam();
    ZTable table;
    table.Open();
    const qint64 id = table.Insert(Row(1));
    if (c.accepted) {
        EXPECT_NO_THROW(table.SetField(id, c.column, c.value));
    } else {
        try {
            table.SetField(id, c.column, c.value);
            FAIL() << "accepted " << c.value;
        } catch (const ZTableError& error) {
            EXPECT_TRUE(error.message().contains(QString::number(c.value))) << error.what();
            EXPECT_TRUE(error.message().contains(QStringLiteral("-32768"))) << error.what();
        }
    }
    // The grid's model refuses the same values and says why.
    ZTableModel* model = table.Model();
    QSignalSpy refused(model, &ZTableModel::EditRefused);
    EXPECT_EQ(model->setData(model->index(0, c.column), c.value), c.accepted);
    EXPECT_EQ(refused.count(), c.accepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ZTableRange,
                         ::testing::Values(RangeCase{"ZLowest", zcZ, -32768, true},
                                           RangeCase{"ZHighest", zcZ, 32767, true},
                                           RangeCase{"ZTooHigh", zcZ, 32768, false},
                                           RangeCase{"ZTooLow", zcZ, -32769, false},
                                           RangeCase{"Err1TooHigh", zcERR1, 40000, false},
                                           RangeCase{"Err4TooLow", zcERR4, -40000, false},
                                           RangeCase{"Err3Highest", zcERR3, 32767, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZTableRangeGpn, TakesTheThirtyTwoBitRange) {
    ZTable table;
    table.Open();
    const qint64 id = table.Insert(Row(1));
    EXPECT_NO_THROW(table.SetField(id, zcGPN, 2147483647LL));
    EXPECT_THROW(table.SetField(id, zcGPN, 2147483648LL), ZTableError);
    ZRow tooBig = Row(2);
    tooBig.ERR[1] = 32768;
    EXPECT_THROW(table.Insert(tooBig), ZTableError);
    EXPECT_EQ(table.RowCount(), 1);
}

}  // namespace
