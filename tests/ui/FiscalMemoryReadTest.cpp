#include <gtest/gtest.h>

#include "tests/ui/UiTestSupport.h"
#include "ui/FiscalMemoryRead.h"

namespace {

using Counts = std::array<std::int32_t, 4>;

struct MergeCase {
    const char* name;
    TZData z;
    TMData m;
    TNData n;
    std::vector<std::pair<std::int32_t, Counts>> expected;  // Z and ERR1..ERR4 per row
};

TZData ZWithDisconnections(std::initializer_list<std::int32_t> counts) {
    TZData data;
    std::int32_t z = 0;
    for (const std::int32_t count : counts) data.push_back(ZRecord(++z, count));
    return data;
}

class FillZTableCases : public ::testing::TestWithParam<MergeCase> {};

TEST_P(FillZTableCases, MergesAndCarriesForward) {
    const MergeCase& c = GetParam();
    ZTable table;
    table.Open();
    FillZTable(table, c.z, c.m, c.n);
    std::vector<std::pair<std::int32_t, Counts>> rows;
    for (const ZRow& row : table.Rows()) rows.emplace_back(row.Z, row.ERR);
    EXPECT_EQ(rows, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FillZTableCases,
    ::testing::Values(
        MergeCase{"FaultCountsCarriedOverRowsWithout",
                  ZWithDisconnections({0, 0, 0, 0, 0, 0}),
                  {},
                  {{2, 0, 0, 3}, {5, 0, 0, 5}},
                  {{1, {0, 0, 0, 0}},
                   {2, {0, 3, 0, 0}},
                   {3, {0, 3, 0, 0}},
                   {4, {0, 3, 0, 0}},
                   {5, {0, 5, 0, 0}},
                   {6, {0, 5, 0, 0}}}},
        MergeCase{"NegativeCountStaysAndIsNotPassedOn",
                  ZWithDisconnections({-1, 0}),
                  {},
                  {},
                  {{1, {-1, 0, 0, 0}}, {2, {0, 0, 0, 0}}}},
        MergeCase{"ZeroAfterAPositiveAfterANegative",
                  ZWithDisconnections({2, -1, 0}),
                  {},
                  {},
                  {{1, {2, 0, 0, 0}}, {2, {-1, 0, 0, 0}}, {3, {0, 0, 0, 0}}}},
        MergeCase{"EachColumnCarriedOnItsOwn",
                  ZWithDisconnections({1, 0, 0, 4}),
                  {{2, 7}},
                  {{3, 0, 9, 2}},
                  {{1, {1, 0, 0, 0}}, {2, {1, 0, 7, 0}}, {3, {1, 2, 7, 9}}, {4, {4, 2, 7, 9}}}},
        MergeCase{"LaterRecordForTheSameZWins",
                  ZWithDisconnections({0, 0}),
                  {{1, 3}, {1, 8}},
                  {{2, 0, 1, 1}, {2, 0, 6, 5}},
                  {{1, {0, 0, 8, 0}}, {2, {0, 5, 8, 6}}}},
        MergeCase{"RecordsOfUnknownZAreSkipped",
                  ZWithDisconnections({0, 0}),
                  {{9, 4}},
                  {{0, 0, 1, 1}, {3, 0, 2, 2}},
                  {{1, {0, 0, 0, 0}}, {2, {0, 0, 0, 0}}}},
        MergeCase{"FirstRowNeverTakesACarriedValue",
                  ZWithDisconnections({0, 3}),
                  {},
                  {},
                  {{1, {0, 0, 0, 0}}, {2, {3, 0, 0, 0}}}},
        MergeCase{"ThirdCountIsNotShown",
                  ZWithDisconnections({0}),
                  {},
                  {{1, 77, 2, 3}},
                  {{1, {0, 3, 0, 2}}}},
        MergeCase{"RowsFollowZOrderNotArrayOrder",
                  TZData{ZRecord(3, 0), ZRecord(1, 2), ZRecord(2, 0)},
                  {},
                  {},
                  {{1, {2, 0, 0, 0}}, {2, {2, 0, 0, 0}}, {3, {2, 0, 0, 0}}}},
        MergeCase{"NoZRecordsNoRows", {}, {{1, 1}}, {{1, 1, 1, 1}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillZTable, CopiesTheZRecordsFields) {
    TZRecord record = ZRecord(12, 4);
    record.ZDate = 45347.884722;
    record.DS = QByteArray("\xC1\xC2 sig", 6);
    record.DS2 = "second";
    record.GPN = 98765432;
    record.Counter1 = 11;
    record.Counter3 = 33;
    record.Counter4 = 44;
    ZTable table;
    table.Open();
    FillZTable(table, {record}, {}, {});
    const ZRow row = table.Rows().at(0);
    EXPECT_EQ(row.Z, 12);
    EXPECT_DOUBLE_EQ(row.ZDATE, 45347.884722);
    EXPECT_EQ(row.DS, record.DS);
    EXPECT_EQ(row.DS2, QByteArray("second"));
    EXPECT_EQ(row.GPN, 98765432);
    EXPECT_EQ(row.ERR, (Counts{4, 0, 0, 0}));
}

TEST(FillZTable, ThousandsOfRowsInOneGo) {
    TZData records;
    for (int z = 1; z <= 5000; ++z) records.push_back(ZRecord(z, z % 7 == 0 ? 1 : 0));
    TNData faults;
    for (int z = 10; z <= 5000; z += 10) faults.push_back({z, 0, 1, z / 10});
    ZTable table;
    table.Open();
    FillZTable(table, records, {}, faults);
    const std::vector<ZRow> rows = table.Rows();
    ASSERT_EQ(rows.size(), 5000u);
    EXPECT_EQ(rows[4998].ERR[1], 499);  // Z 4999 carries the fault count of Z 4990
    EXPECT_EQ(rows[6].ERR[0], 1);
}

// --- The read, on a device that answers as told.

struct ReadCase {
    const char* name;
    bool busy = false;
    bool select = true;
    std::int32_t lastError = 0;
    bool z = true;
    bool m = true;
    bool n = true;
    ReadResult expected = ReadResult::Done;
    QStringList calls;  // device operations that ran
};

class ReadFiscalMemoryCases : public ::testing::TestWithParam<ReadCase> {
  protected:
    ManualTickSource clock;
    InstalledTickSource installed{clock};
};

TEST_P(ReadFiscalMemoryCases, StopsWhereTheDeviceFails) {
    const ReadCase& c = GetParam();
    ZTable table;
    table.Open();
    table.Insert(ZRow{});  // an old row that every read removes
    FakeDevice device(nullptr);
    device.FLastZ = 2;
    device.selectFunction = [&](std::int32_t) {
        device.FLastError = c.lastError;
        return c.select;
    };
    device.readZRecords = [&](std::int32_t, std::int32_t, TZData& records) {
        records.push_back(ZRecord(1));
        if (c.z) records.push_back(ZRecord(2));
        return c.z;
    };
    device.readHeaderChanges = [&](TMData&) { return c.m; };
    device.readFaultRecords = [&](TNData&) { return c.n; };
    device.FBusy = c.busy;
    EXPECT_EQ(ReadFiscalMemory(device, table), c.expected);
    EXPECT_EQ(device.calls, c.calls);
    EXPECT_EQ(table.RowCount(), c.expected == ReadResult::Done ? 2 : 0);
}

const QStringList AllCalls = {"SelectFunction 1", "ReadZRecords 1 2", "ReadHeaderChanges",
                              "ReadFaultRecords"};

INSTANTIATE_TEST_SUITE_P(
    Table, ReadFiscalMemoryCases,
    ::testing::Values(
        ReadCase{"AllRead", false, true, 0, true, true, true, ReadResult::Done, AllCalls},
        ReadCase{"DeviceBusy", true, true, 0, true, true, true, ReadResult::WrongPort, {}},
        ReadCase{"SelectFails", false, false, 0, true, true, true, ReadResult::WrongPort,
                 AllCalls.mid(0, 1)},
        ReadCase{"SelectReportsADeviceError", false, true, 123, true, true, true,
                 ReadResult::WrongPort, AllCalls.mid(0, 1)},
        ReadCase{"ZReadFailsPartWay", false, true, 0, false, true, true,
                 ReadResult::CommunicationProblem, AllCalls.mid(0, 2)},
        ReadCase{"HeaderChangesFail", false, true, 0, true, false, true,
                 ReadResult::CommunicationProblem, AllCalls.mid(0, 3)},
        ReadCase{"FaultRecordsFail", false, true, 0, true, true, false,
                 ReadResult::CommunicationProblem, AllCalls}),
    [](const auto& info) { return std::string(info.param.name); });

class ReadFiscalMemoryTest : public ::testing::Test {
  protected:
    ManualTickSource clock;
    InstalledTickSource installed{clock};
    ZTable table;
    FakeDevice device{nullptr};
    void SetUp() override { table.Open(); }
};

TEST_F(ReadFiscalMemoryTest, APrinterWithoutZReportsGivesAnEmptyTable) {
    device.FLastZ = 0;
    device.readHeaderChanges = [](TMData& records) {
        records.push_back({1, 4});
        return true;
    };
    EXPECT_EQ(ReadFiscalMemory(device, table), ReadResult::Done);
    EXPECT_EQ(device.calls, (QStringList{"SelectFunction 1", "ReadZRecords 1 0",
                                         "ReadHeaderChanges", "ReadFaultRecords"}));
    EXPECT_EQ(table.RowCount(), 0);
}

TEST_F(ReadFiscalMemoryTest, RowsFollowTheLastZAsTheDeviceKnowsItAfterTheReads) {
    device.FLastZ = 3;
    device.readZRecords = [](std::int32_t, std::int32_t, TZData& records) {
        for (int z = 1; z <= 3; ++z) records.push_back(ZRecord(z));
        return true;
    };
    device.readFaultRecords = [&](TNData&) {
        device.FLastZ = 2;
        return true;
    };
    EXPECT_EQ(ReadFiscalMemory(device, table), ReadResult::Done);
    EXPECT_EQ(ZColumnOf(table), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(ReadFiscalMemoryTest, NeverReadsPastTheRecordsItGot) {
    device.FLastZ = 5;
    device.readZRecords = [](std::int32_t, std::int32_t, TZData& records) {
        records.push_back(ZRecord(1));
        return true;
    };
    EXPECT_EQ(ReadFiscalMemory(device, table), ReadResult::Done);
    EXPECT_EQ(ZColumnOf(table), std::vector<std::int32_t>{1});
}

TEST_F(ReadFiscalMemoryTest, AFP500ReadLeavesDS2Empty) {
    device.FLastZ = 2;
    device.readZRecords = [](std::int32_t, std::int32_t, TZData& records) {
        records = {ZRecord(1), ZRecord(2)};
        return true;
    };
    ASSERT_EQ(ReadFiscalMemory(device, table), ReadResult::Done);
    for (const ZRow& row : table.Rows()) EXPECT_TRUE(row.DS2.isEmpty());
}

}  // namespace
