/*
 * Checks how fiscal memory records turn into table rows, and how a read of the device stops or
 * completes. The first tests hand record lists straight to fillZTable and compare the rows it
 * leaves in an opened ZTable. The later ones run runFiscalMemoryRead against a FakeDevice: hooks
 * set before the read decide what each device operation answers, and the device's call log shows
 * how far the read got. Hooks may also change the device state in mid-read, which pins down when
 * the read looks at lastZ.
 */
#include <gtest/gtest.h>

#include "readout/FiscalMemoryRead.h"
#include "tests/support/TestSeams.h"
#include "tests/ui/UiTestSupport.h"

using namespace korvalen;

namespace {

using Counts = std::array<std::int32_t, 4>;

// One input for fillZTable and the rows it must give. The sources land in fixed columns: the Z
// record's own count in err[0], the header change count in err[2], and the fault record's last two
// fields in err[3] and err[1], in that crossed order.
struct MergeCase {
    // Used as the test's name suffix, so it must be unique within the suite and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<ZRecord> z;
    std::vector<HeaderChangeRecord> m;
    std::vector<FaultRecord> n;
    std::vector<std::pair<std::int32_t, Counts>> expected;  // Z and ERR1..ERR4 per row
};

// Numbers the records from Z 1 upwards in the order of the counts, so {2, -1, 0} gives Z 1 with 2,
// Z 2 with -1 and Z 3 with 0.
std::vector<ZRecord> zWithDisconnections(std::initializer_list<std::int32_t> counts) {
    std::vector<ZRecord> data;
    std::int32_t z = 0;
    for (const std::int32_t count : counts) data.push_back(zRecord(++z, count));
    return data;
}

class FillZTableCases : public ::testing::TestWithParam<MergeCase> {};

TEST_P(FillZTableCases, MergesAndCarriesForward) {
    const MergeCase& c = GetParam();
    ZTable table;
    table.open();
    fillZTable(table, c.z, c.m, c.n);
    // Keeps just Z and the counts, so one comparison covers row order, row number and carried
    // values; the other fields have their own test below.
    std::vector<std::pair<std::int32_t, Counts>> rows;
    for (const ZRow& row : table.rows()) rows.emplace_back(row.z, row.err);
    EXPECT_EQ(rows, c.expected);
}

// A zero takes the value of the row before it in Z order, column by column, but only a positive
// one. So 2, -1, 0 stays as it is: the last row sees -1 and does not reach back to the 2. In
// EachColumnCarriedOnItsOwn, Z 4 replaces the carried 1 with its own 4 while still taking 2, 7 and
// 9 from Z 3. Records for the same Z replace each other rather than add up: 3 then 8 gives 8, not
// 11.
INSTANTIATE_TEST_SUITE_P(
    Table, FillZTableCases,
    ::testing::Values(
        MergeCase{"FaultCountsCarriedOverRowsWithout",
                  zWithDisconnections({0, 0, 0, 0, 0, 0}),
                  {},
                  {{2, 0, 0, 3}, {5, 0, 0, 5}},
                  {{1, {0, 0, 0, 0}},
                   {2, {0, 3, 0, 0}},
                   {3, {0, 3, 0, 0}},
                   {4, {0, 3, 0, 0}},
                   {5, {0, 5, 0, 0}},
                   {6, {0, 5, 0, 0}}}},
        MergeCase{"NegativeCountStaysAndIsNotPassedOn",
                  zWithDisconnections({-1, 0}),
                  {},
                  {},
                  {{1, {-1, 0, 0, 0}}, {2, {0, 0, 0, 0}}}},
        MergeCase{"ZeroAfterAPositiveAfterANegative",
                  zWithDisconnections({2, -1, 0}),
                  {},
                  {},
                  {{1, {2, 0, 0, 0}}, {2, {-1, 0, 0, 0}}, {3, {0, 0, 0, 0}}}},
        MergeCase{"EachColumnCarriedOnItsOwn",
                  zWithDisconnections({1, 0, 0, 4}),
                  {{2, 7}},
                  {{3, 0, 9, 2}},
                  {{1, {1, 0, 0, 0}}, {2, {1, 0, 7, 0}}, {3, {1, 2, 7, 9}}, {4, {4, 2, 7, 9}}}},
        MergeCase{"LaterRecordForTheSameZWins",
                  zWithDisconnections({0, 0}),
                  {{1, 3}, {1, 8}},
                  {{2, 0, 1, 1}, {2, 0, 6, 5}},
                  {{1, {0, 0, 8, 0}}, {2, {0, 5, 8, 6}}}},
        MergeCase{"RecordsOfUnknownZAreSkipped",
                  zWithDisconnections({0, 0}),
                  {{9, 4}},
                  {{0, 0, 1, 1}, {3, 0, 2, 2}},
                  {{1, {0, 0, 0, 0}}, {2, {0, 0, 0, 0}}}},
        MergeCase{"FirstRowNeverTakesACarriedValue",
                  zWithDisconnections({0, 3}),
                  {},
                  {},
                  {{1, {0, 0, 0, 0}}, {2, {3, 0, 0, 0}}}},
        MergeCase{"ThirdCountIsNotShown",
                  zWithDisconnections({0}),
                  {},
                  {{1, 77, 2, 3}},
                  {{1, {0, 3, 0, 2}}}},
        MergeCase{"RowsFollowZOrderNotArrayOrder",
                  std::vector<ZRecord>{zRecord(3, 0), zRecord(1, 2), zRecord(2, 0)},
                  {},
                  {},
                  {{1, {2, 0, 0, 0}}, {2, {2, 0, 0, 0}}, {3, {2, 0, 0, 0}}}},
        MergeCase{"NoZRecordsNoRows", {}, {{1, 1}}, {{1, 1, 1, 1}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillZTable, CopiesTheZRecordsFields) {
    ZRecord record = zRecord(12, 4);
    record.zDate = 45347.884722;
    record.ds = QByteArray("\xC1\xC2 sig", 6);
    record.ds2 = "second";
    record.gpn = 98765432;
    // These counters differ from the count 4 given above, so the check of err fails if one of them
    // reaches a column.
    record.counter1 = 11;
    record.counter3 = 33;
    record.counter4 = 44;
    ZTable table;
    table.open();
    fillZTable(table, {record}, {}, {});
    const ZRow row = table.rows().at(0);
    EXPECT_EQ(row.z, 12);
    EXPECT_DOUBLE_EQ(row.zdate, 45347.884722);
    EXPECT_EQ(row.ds, record.ds);
    EXPECT_EQ(row.ds2, QByteArray("second"));
    EXPECT_EQ(row.gpn, 98765432);
    EXPECT_EQ(row.err, (Counts{4, 0, 0, 0}));
}

TEST(FillZTable, ThousandsOfRowsInOneGo) {
    std::vector<ZRecord> records;
    for (int z = 1; z <= 5000; ++z) records.push_back(zRecord(z, z % 7 == 0 ? 1 : 0));
    std::vector<FaultRecord> faults;
    // The last field grows with each record, so a value carried from the wrong record shows up as
    // a different number.
    for (int z = 10; z <= 5000; z += 10) faults.push_back({z, 0, 1, z / 10});
    ZTable table;
    table.open();
    fillZTable(table, records, {}, faults);
    const std::vector<ZRow> rows = table.rows();
    // Must stop the test on a mismatch, since the lines below index the vector without a bounds
    // check.
    ASSERT_EQ(rows.size(), 5000u);
    EXPECT_EQ(rows[4998].err[1], 499);  // Z 4999 carries the fault count of Z 4990
    EXPECT_EQ(rows[6].err[0], 1);
}

// --- The read, on a device that answers as told.

struct ReadCase {
    // The fields are filled by position in the cases below, so their order matters; status stands
    // last so that cases can leave it at true.
    const char* name;
    bool busy = false;
    bool select = true;
    std::int32_t lastError = 0;
    bool z = true;
    bool m = true;
    bool n = true;
    ReadResult expected = ReadResult::Done;
    QStringList calls;  // device operations that ran
    bool status = true;
};

class ReadFiscalMemoryCases : public ::testing::TestWithParam<ReadCase> {
  protected:
    ManualTickSource clock_;
};

TEST_P(ReadFiscalMemoryCases, StopsWhereTheDeviceFails) {
    const ReadCase& c = GetParam();
    ZTable table;
    table.open();
    table.insert(ZRow{});  // an old row that every read removes
    FakeDevice device(nullptr);
    device.setClock(clock_);
    deviceState(device).lastZ = 2;
    // The error is set while the select runs, as its outcome. A select that returns true but
    // leaves a nonzero lastError must still count as failed.
    device.onSelectFunction = [&](std::int32_t) {
        deviceState(device).lastError = c.lastError;
        return c.select;
    };
    // On failure one record has already been delivered, so the case shows that a partial result
    // does not reach the table.
    device.onReadZRecords = [&](std::int32_t, std::int32_t, std::vector<ZRecord>& records) {
        records.push_back(zRecord(1));
        if (c.z) records.push_back(zRecord(2));
        return c.z;
    };
    device.onReadHeaderChanges = [&](std::vector<HeaderChangeRecord>&) { return c.m; };
    device.onReadFaultRecords = [&](std::vector<FaultRecord>&) { return c.n; };
    device.onRefreshStatus = [&] { return c.status; };
    SignatureDeviceTestSeam::setBusy(device, c.busy);
    EXPECT_EQ(runFiscalMemoryRead(device, table), c.expected);
    EXPECT_EQ(device.calls, c.calls);
    // The old row is gone whatever the result, even when the device is busy and no operation runs.
    EXPECT_EQ(table.rowCount(), c.expected == ReadResult::Done ? 2 : 0);
}

// The full sequence for a device whose lastZ is 2. Failing cases expect a prefix of it that
// includes the failing operation, since the call is logged even when it fails: mid(0, 3) ends with
// the Z read.
const QStringList AllCalls = {"SelectFunction 1", "RefreshStatus", "ReadZRecords 1 2",
                              "ReadHeaderChanges", "ReadFaultRecords"};

// Trouble up to and including the select gives WrongPort; from the status refresh on it gives
// CommunicationProblem.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFiscalMemoryCases,
    ::testing::Values(
        ReadCase{"AllRead", false, true, 0, true, true, true, ReadResult::Done, AllCalls},
        ReadCase{"DeviceBusy", true, true, 0, true, true, true, ReadResult::WrongPort, {}},
        ReadCase{"SelectFails", false, false, 0, true, true, true, ReadResult::WrongPort,
                 AllCalls.mid(0, 1)},
        ReadCase{"SelectReportsADeviceError", false, true, 123, true, true, true,
                 ReadResult::WrongPort, AllCalls.mid(0, 1)},
        ReadCase{"StatusRefreshFails", false, true, 0, true, true, true,
                 ReadResult::CommunicationProblem, AllCalls.mid(0, 2), false},
        ReadCase{"ZReadFailsPartWay", false, true, 0, false, true, true,
                 ReadResult::CommunicationProblem, AllCalls.mid(0, 3)},
        ReadCase{"HeaderChangesFail", false, true, 0, true, false, true,
                 ReadResult::CommunicationProblem, AllCalls.mid(0, 4)},
        ReadCase{"FaultRecordsFail", false, true, 0, true, true, false,
                 ReadResult::CommunicationProblem, AllCalls}),
    [](const auto& info) { return std::string(info.param.name); });

class ReadFiscalMemoryTest : public ::testing::Test {
  protected:
    // Declared before the device, so it is destroyed after it.
    ManualTickSource clock_;
    ZTable table_;
    FakeDevice device_{nullptr};
    void SetUp() override {
        table_.open();
        device_.setClock(clock_);
    }
};

TEST_F(ReadFiscalMemoryTest, APrinterWithoutZReportsGivesAnEmptyTable) {
    deviceState(device_).lastZ = 0;
    // This record names Z 1, which has no row here, so it must not create one.
    device_.onReadHeaderChanges = [](std::vector<HeaderChangeRecord>& records) {
        records.push_back({1, 4});
        return true;
    };
    EXPECT_EQ(runFiscalMemoryRead(device_, table_), ReadResult::Done);
    EXPECT_EQ(device_.calls, (QStringList{"SelectFunction 1", "RefreshStatus", "ReadZRecords 1 0",
                                          "ReadHeaderChanges", "ReadFaultRecords"}));
    EXPECT_EQ(table_.rowCount(), 0);
}

TEST_F(ReadFiscalMemoryTest, TheRangeIsTheLastZThePrinterGivesAfterThePortCheck) {
    // If the range were taken before the status refresh, the logged call would end in -1 instead
    // of 3.
    deviceState(device_).lastZ = -1;  // nothing answered at connect
    device_.onRefreshStatus = [&] {
        deviceState(device_).lastZ = 3;
        return true;
    };
    device_.onReadZRecords = [](std::int32_t, std::int32_t, std::vector<ZRecord>& records) {
        for (int z = 1; z <= 3; ++z) records.push_back(zRecord(z));
        return true;
    };
    EXPECT_EQ(runFiscalMemoryRead(device_, table_), ReadResult::Done);
    EXPECT_EQ(device_.calls.mid(0, 3),
              (QStringList{"SelectFunction 1", "RefreshStatus", "ReadZRecords 1 3"}));
    EXPECT_EQ(zColumnOf(table_), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(ReadFiscalMemoryTest, RowsFollowTheLastZAsTheDeviceKnowsItAfterTheReads) {
    deviceState(device_).lastZ = 3;
    device_.onReadZRecords = [](std::int32_t, std::int32_t, std::vector<ZRecord>& records) {
        for (int z = 1; z <= 3; ++z) records.push_back(zRecord(z));
        return true;
    };
    // Lowers lastZ during the last read, after three Z records have arrived. Just Z 1 and Z 2
    // become rows, so the limit is looked up again once the reads are over.
    device_.onReadFaultRecords = [&](std::vector<FaultRecord>&) {
        deviceState(device_).lastZ = 2;
        return true;
    };
    EXPECT_EQ(runFiscalMemoryRead(device_, table_), ReadResult::Done);
    EXPECT_EQ(zColumnOf(table_), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(ReadFiscalMemoryTest, NeverReadsPastTheRecordsItGot) {
    // The opposite mismatch: lastZ promises five rows but one record comes, and the row count
    // follows the records.
    deviceState(device_).lastZ = 5;
    device_.onReadZRecords = [](std::int32_t, std::int32_t, std::vector<ZRecord>& records) {
        records.push_back(zRecord(1));
        return true;
    };
    EXPECT_EQ(runFiscalMemoryRead(device_, table_), ReadResult::Done);
    EXPECT_EQ(zColumnOf(table_), std::vector<std::int32_t>{1});
}

TEST_F(ReadFiscalMemoryTest, AFP500ReadLeavesDS2Empty) {
    deviceState(device_).lastZ = 2;
    device_.onReadZRecords = [](std::int32_t, std::int32_t, std::vector<ZRecord>& records) {
        records = {zRecord(1), zRecord(2)};
        return true;
    };
    // A failed read leaves no rows, and the loop below would then pass without checking anything.
    ASSERT_EQ(runFiscalMemoryRead(device_, table_), ReadResult::Done);
    for (const ZRow& row : table_.rows()) EXPECT_TRUE(row.ds2.isEmpty());
}

}  // namespace
