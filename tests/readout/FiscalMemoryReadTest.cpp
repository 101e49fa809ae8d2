/*
 * Tests the way from fiscal memory records to table rows in two halves. The first calls zRowsOf
 * with made-up records and checks the merge, the carrying forward of counts and the refusal of
 * values out of range. The second runs the read against a FakeDevice whose hooks supply answers or
 * failures, and checks the result, the failure reason and the exact list of device calls. The log
 * is replaced after connecting, so those lists start with the read itself.
 */
#include <gtest/gtest.h>

#include <array>

#include "readout/FiscalMemoryRead.h"
#include "readout/ReadPipeline.h"
#include "readout/ReadTexts.h"
#include "readout/ZRows.h"
#include "tests/support/FakeFiscalMemoryDevice.h"

using namespace korvalen;

namespace {

using Counts = ZCounts;

struct MergeCase {
    // Becomes part of the GoogleTest name through the lambda at the end of the table, so it must
    // be unique there and hold just ASCII letters, digits and underscores. The legends of the
    // findings tests are free text because they are not used that way.
    const char* name;
    std::vector<ZRecord> z;
    std::vector<HeaderChangeRecord> m;
    std::vector<FaultRecord> n;
    // The four counts are disconnections, faults, header changes and interventions. A fault record
    // lists interventions third and faults fourth, so {3, 0, 9, 2} shows up as faults 2 and
    // interventions 9.
    std::vector<std::pair<std::int32_t, Counts>> expected;  // Z and ERR1..ERR4 per row
};

// Numbers the records from Z 1 without gaps, so the position in the list decides the Z: {2, -1, 0}
// gives Z 1 with 2, Z 2 with -1 and Z 3 with 0.
std::vector<ZRecord> zWithDisconnections(std::initializer_list<std::int32_t> counts) {
    std::vector<ZRecord> data;
    std::int32_t z = 0;
    for (const std::int32_t count : counts) data.push_back(zRecord(++z, count));
    return data;
}

class FillZTableCases : public ::testing::TestWithParam<MergeCase> {};

TEST_P(FillZTableCases, MergesAndCarriesForward) {
    const MergeCase& c = GetParam();
    const auto made = zRowsOf(c.z, c.m, c.n);
    // Stops the test before the rows are dereferenced, and prints the refusal's reason, which a
    // plain check would hide.
    ASSERT_TRUE(made) << made.error().reason.toStdString();
    std::vector<std::pair<std::int32_t, Counts>> rows;
    for (const ZRow& row : *made) rows.emplace_back(row.number, row.counts);
    EXPECT_EQ(rows, c.expected);
}

// A count of 0 takes the value of the row before, and a positive one replaces it. A negative count
// stays on its row but is not passed on, and the older value does not come back: 2, -1, 0 stays 2,
// -1, 0. Carrying follows Z order, so records given as 3, 1, 2 with a 2 on Z 1 show 2 on all three
// rows. Records for a Z without a row change nothing, and of two for the same Z the later wins.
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
    // The length is given because these are raw bytes, not UTF-8 text: two high bytes, a space and
    // three letters make 6. The space also ends the second hex escape.
    record.ds = QByteArray("\xC1\xC2 sig", 6);
    record.ds2 = "second";
    record.gpn = 98765432;
    // These counters must not leak into the row's counts, which are expected to hold just the 4
    // disconnections.
    record.counter1 = 11;
    record.counter3 = 33;
    record.counter4 = 44;
    const auto made = zRowsOf({record}, {}, {});
    ASSERT_TRUE(made);
    const ZRow row = made->at(0);
    EXPECT_EQ(row.number, 12);
    EXPECT_DOUBLE_EQ(row.madeAt, 45347.884722);
    EXPECT_EQ(row.signature, record.ds);
    EXPECT_EQ(row.secondSignature, QByteArray("second"));
    EXPECT_EQ(row.generalNumber, 98765432);
    EXPECT_EQ(row.counts, (Counts{4, 0, 0, 0}));
}

TEST(FillZTable, ThousandsOfRowsInOneGo) {
    std::vector<ZRecord> records;
    // Each seventh Z has one disconnection and the rest 0, so both fresh and carried values occur
    // along the table. Row 6 is Z 7, the first with its own 1.
    for (int z = 1; z <= 5000; ++z) records.push_back(zRecord(z, z % 7 == 0 ? 1 : 0));
    std::vector<FaultRecord> faults;
    // Each tenth Z gets a fault count of a tenth of its number, so the value tells which record it
    // came from: 499 can come just from Z 4990.
    for (int z = 10; z <= 5000; z += 10) faults.push_back({z, 0, 1, z / 10});
    const auto made = zRowsOf(records, {}, faults);
    ASSERT_TRUE(made);
    const std::vector<ZRow>& rows = *made;
    ASSERT_EQ(rows.size(), 5000u);
    EXPECT_EQ(rows[4998].counts.faults, 499);  // Z 4999 carries the fault count of Z 4990
    EXPECT_EQ(rows[6].counts.disconnections, 1);
}

// A value its column cannot keep makes no rows at all, with the grid's own sentence; a
// signature is kept to 40 bytes, as the grid keeps it.
struct RefusedCase {
    const char* name;
    std::vector<ZRecord> z;
    std::vector<HeaderChangeRecord> m;
    std::vector<FaultRecord> n;
    const char* sentence;
};

class ZRowsRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ZRowsRefusal, MakesNoRowsAndSaysWhich) {
    const RefusedCase& c = GetParam();
    const auto made = zRowsOf(c.z, c.m, c.n);
    // The error may be read just when there are no rows, so this has to be an ASSERT.
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().reason, QString::fromUtf8(c.sentence));
}

// The bounds are those of a signed 16-bit column, and the sentence names the column and repeats
// the refused value. The header change and intervention cases use a Z that has a row, because a
// count is checked when it is merged into one.
INSTANTIATE_TEST_SUITE_P(
    Table, ZRowsRefusal,
    ::testing::Values(
        RefusedCase{"ZAboveSixteenBits",
                    {zRecord(40000, 0)},
                    {},
                    {},
                    "Η τιμή 40000 δεν είναι έγκυρη για το πεδίο 'α/α Ζ'. Επιτρέπονται τιμές από "
                    "-32768 έως 32767."},
        RefusedCase{"DisconnectionsBelowSixteenBits",
                    {zRecord(1, -40000)},
                    {},
                    {},
                    "Η τιμή -40000 δεν είναι έγκυρη για το πεδίο 'Αποσυνδέσεις'. Επιτρέπονται "
                    "τιμές από -32768 έως 32767."},
        RefusedCase{"HeaderChangesOfAShownRow",
                    {zRecord(1, 0)},
                    {{1, 70000}},
                    {},
                    "Η τιμή 70000 δεν είναι έγκυρη για το πεδίο 'Αλλ. Λεκτικών'. Επιτρέπονται "
                    "τιμές από -32768 έως 32767."},
        RefusedCase{"InterventionsOfAShownRow",
                    {zRecord(1, 0)},
                    {},
                    {{1, 0, 99999, 2}},
                    "Η τιμή 99999 δεν είναι έγκυρη για το πεδίο 'Επεμβάσεις'. Επιτρέπονται "
                    "τιμές από -32768 έως 32767."}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows are made in record order and sorted later, so the rows kept are 2 and 1, in that order. Z
// 40000 is refused, and Z 3 after it is not reached.
TEST(ZRows, ARefusalKeepsTheRowsMadeBeforeIt) {
    // The fault record belongs to Z 1, whose row does exist by then. Its 4 must still be absent,
    // which shows that merging starts after all rows are made.
    const auto made = zRowsOf({zRecord(2, 0), zRecord(1, 0), zRecord(40000, 0), zRecord(3, 0)},
                              {}, {{1, 0, 0, 4}});
    ASSERT_FALSE(made);
    std::vector<std::int32_t> zs;
    for (const ZRow& row : made.error().rowsSoFar) zs.push_back(row.number);
    EXPECT_EQ(zs, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(made.error().rowsSoFar[1].counts.faults, 0);  // nothing merged after the refusal
}

TEST(ZRows, ACountOfAZWithoutARowIsNotChecked) {
    // 70000 would be refused on a shown row, but Z 9 has none, so the values are dropped without a
    // range check.
    EXPECT_TRUE(zRowsOf({zRecord(1, 0)}, {{9, 70000}}, {{9, 0, 70000, 70000}}));
}

TEST(ZRows, SignaturesAreKeptToFortyBytesAndRowsKeyedInRecordOrder) {
    ZRecord later = zRecord(2, 0);
    // Ten bytes over the limit: a long signature is cut to its first 40 bytes, unlike a number out
    // of range, which refuses the whole table.
    later.ds = QByteArray(50, 'a');
    const auto made = zRowsOf({later, zRecord(1, 0)}, {}, {});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->at(1).signature, QByteArray(40, 'a'));
    // The id follows the order of the records while the position follows the Z, so the two differ
    // here. Code that looks up a row by id must not use it as an index.
    EXPECT_EQ(made->at(0).id, 2);  // Z 1 came second
    EXPECT_EQ(made->at(1).id, 1);
}

// --- The read, on a device that answers as told.

std::vector<std::int32_t> zColumnOf(const std::vector<ZRow>& rows) {
    std::vector<std::int32_t> values;
    for (const ZRow& row : rows) values.push_back(row.number);
    return values;
}

// T has to be given by the caller, since it appears just in the return type, and it must match the
// answer type of the hook. The reason "why" is what the read cases look for in the outcome.
template <class T>
DeviceResult<T> failed(DeviceFailure::Kind kind) {
    return DeviceResult<T>(failureOf(kind, QStringLiteral("why")));
}

// The step that fails and how: the read stops there with the result and the failure.
struct ReadCase {
    const char* name;
    // Runs after the default answers are set, so a case replaces just the step it wants to fail.
    std::function<void(FakeDevice&)> arrange;
    ReadResult expected;
    // Includes the failing operation itself, as it was called before it failed.
    QStringList calls;  // device operations that ran
};

// In calling order, so mid(0, n) is the read that stops at step n. The range 1 2 comes from the
// last Z of 2 set in the test.
const QStringList AllCalls = {"CheckPort", "RefreshStatus", "ReadZRecords 1 2", "ReadHeaderChanges",
                              "ReadFaultRecords"};

class ReadFiscalMemoryCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFiscalMemoryCases, StopsWhereTheDeviceFails) {
    const ReadCase& c = GetParam();
    FakeDevice device;
    // Must come before the new log, or Connect would stand at the head of each expected list.
    device.connect();
    device.log = std::make_shared<CallLog>();  // the read's calls only
    // The range asked for is taken from this status, and the Done branch expects the same 2 in the
    // outcome.
    device.status.lastZ = 2;
    device.onReadZRecords = [](std::int32_t, std::int32_t) {
        return DeviceResult<std::vector<ZRecord>>(std::vector<ZRecord>{zRecord(1), zRecord(2)});
    };
    c.arrange(device);
    const ReadOutcome outcome = readFiscalMemory(device);
    EXPECT_EQ(outcome.result, c.expected);
    EXPECT_EQ(device.calls(), c.calls);
    if (c.expected == ReadResult::Done) {
        EXPECT_EQ(outcome.records.zRecords.size(), 2u);
        EXPECT_EQ(outcome.records.printer.lastZ, 2);
    } else {
        EXPECT_EQ(outcome.failure.reason, QStringLiteral("why"));
        // Holds for late failures too: when header changes or faults fail, the Z records were
        // already read, yet the outcome does not hand them on.
        EXPECT_TRUE(outcome.records.zRecords.empty());
    }
}

// NoAnswer and LineLost both come out as CommunicationProblem, while the other kinds used here
// each have a result of their own. A failure at the last step still expects the full call list,
// because that call was made.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFiscalMemoryCases,
    ::testing::Values(
        ReadCase{"AllRead", [](FakeDevice&) {}, ReadResult::Done, AllCalls},
        ReadCase{"PortWrong",
                 [](FakeDevice& d) {
                     d.onCheckPort = [] { return failed<Done>(DeviceFailure::Kind::WrongPort); };
                 },
                 ReadResult::WrongPort, AllCalls.mid(0, 1)},
        ReadCase{"StatusRefreshFails",
                 [](FakeDevice& d) {
                     d.onRefreshStatus = [] {
                         return failed<PrinterStatus>(DeviceFailure::Kind::NoAnswer);
                     };
                 },
                 ReadResult::CommunicationProblem, AllCalls.mid(0, 2)},
        ReadCase{"StatusRefreshPrinterError",
                 [](FakeDevice& d) {
                     d.onRefreshStatus = [] {
                         return failed<PrinterStatus>(DeviceFailure::Kind::PrinterError);
                     };
                 },
                 ReadResult::PrinterError, AllCalls.mid(0, 2)},
        ReadCase{"ZReadOfTheOtherModel",
                 [](FakeDevice& d) {
                     d.onReadZRecords = [](std::int32_t, std::int32_t) {
                         return failed<std::vector<ZRecord>>(DeviceFailure::Kind::OtherModel);
                     };
                 },
                 ReadResult::OtherPrinterType, AllCalls.mid(0, 3)},
        ReadCase{"ZReadStopped",
                 [](FakeDevice& d) {
                     d.onReadZRecords = [](std::int32_t, std::int32_t) {
                         return failed<std::vector<ZRecord>>(DeviceFailure::Kind::Stopped);
                     };
                 },
                 ReadResult::Stopped, AllCalls.mid(0, 3)},
        ReadCase{"HeaderChangesFail",
                 [](FakeDevice& d) {
                     d.onReadHeaderChanges = [] {
                         return failed<std::vector<HeaderChangeRecord>>(
                             DeviceFailure::Kind::NoAnswer);
                     };
                 },
                 ReadResult::CommunicationProblem, AllCalls.mid(0, 4)},
        ReadCase{"FaultRecordsLineLost",
                 [](FakeDevice& d) {
                     d.onReadFaultRecords = [] {
                         return failed<std::vector<FaultRecord>>(DeviceFailure::Kind::LineLost);
                     };
                 },
                 ReadResult::CommunicationProblem, AllCalls}),
    [](const auto& info) { return std::string(info.param.name); });

class ReadFiscalMemoryTest : public ::testing::Test {
  protected:
    // Connects first and then swaps the log, so a Connect found in a test's calls is one the read
    // made itself.
    void SetUp() override {
        device_.connect();
        device_.log = std::make_shared<CallLog>();
    }
    // The read of both programs; the rows of a good one replace those shown.
    ReadResult readIntoTable() {
        ReadReport report = performRead(device_, ReadRequest{});
        // The rows are moved just after a good read; a failed one leaves rows_ as it was. Tests
        // that check rows must therefore check the result as well.
        if (report.outcome.result == ReadResult::Done) rows_ = std::move(report.rows);
        return report.outcome.result;
    }

    std::vector<ZRow> rows_;
    FakeDevice device_;
};

TEST_F(ReadFiscalMemoryTest, APrinterWithoutZReportsGivesAnEmptyTable) {
    rows_.push_back(ZRow{});  // an old row that every good read removes
    device_.status.lastZ = 0;
    // A header change for Z 1 while there are no Z rows: it must be skipped and must not create a
    // row.
    device_.onReadHeaderChanges = [] {
        return DeviceResult<std::vector<HeaderChangeRecord>>(
            std::vector<HeaderChangeRecord>{{1, 4, {}}});
    };
    EXPECT_EQ(readIntoTable(), ReadResult::Done);
    // The Z records are still requested, with the empty range 1 0, and the two later steps run as
    // usual.
    EXPECT_EQ(device_.calls(), (QStringList{"CheckPort", "RefreshStatus", "ReadZRecords 1 0",
                                            "ReadHeaderChanges", "ReadFaultRecords"}));
    EXPECT_TRUE(rows_.empty());
}

TEST_F(ReadFiscalMemoryTest, TheRangeIsTheLastZOfTheStatusRefreshAfterThePortCheck) {
    device_.status.lastZ = -1;  // nothing answered at connect
    // Gives a last Z of 3 in place of the -1 above, so a read that used the older status would ask
    // for a different range.
    device_.onRefreshStatus = [] {
        return DeviceResult<PrinterStatus>(PrinterStatus{QByteArray("CAS1"), 3});
    };
    // Ignores the range and returns five records. Just Z 1 to 3 may become rows, so the rows are
    // limited by the refreshed last Z and not by the size of the answer.
    device_.onReadZRecords = [](std::int32_t, std::int32_t) {
        return DeviceResult<std::vector<ZRecord>>(zRecords(5));
    };
    EXPECT_EQ(readIntoTable(), ReadResult::Done);
    EXPECT_EQ(device_.calls().mid(0, 3),
              (QStringList{"CheckPort", "RefreshStatus", "ReadZRecords 1 3"}));
    EXPECT_EQ(zColumnOf(rows_), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(ReadFiscalMemoryTest, NeverReadsPastTheRecordsItGot) {
    // The opposite imbalance: the status promises five reports and the device delivers one, so the
    // number of records received sets the limit.
    device_.status.lastZ = 5;
    device_.onReadZRecords = [](std::int32_t, std::int32_t) {
        return DeviceResult<std::vector<ZRecord>>(zRecords(1));
    };
    EXPECT_EQ(readIntoTable(), ReadResult::Done);
    EXPECT_EQ(zColumnOf(rows_), std::vector<std::int32_t>{1});
}

TEST_F(ReadFiscalMemoryTest, AFP500ReadLeavesDS2Empty) {
    device_.status.lastZ = 2;
    device_.onReadZRecords = [](std::int32_t, std::int32_t) {
        return DeviceResult<std::vector<ZRecord>>(zRecords(2));
    };
    // An ASSERT, because after a failed read rows_ would be empty and the loop below would pass
    // without checking anything.
    ASSERT_EQ(readIntoTable(), ReadResult::Done);
    for (const ZRow& row : rows_) EXPECT_TRUE(row.secondSignature.isEmpty());
}

// A line lost since the connection is opened again before the read; one that does not open
// ends the read with the system's reason.
TEST_F(ReadFiscalMemoryTest, ALostLineIsOpenedAgainFirst) {
    device_.loseLine(QStringLiteral("gone"));
    device_.status.lastZ = 1;
    device_.onReadZRecords = [](std::int32_t, std::int32_t) {
        return DeviceResult<std::vector<ZRecord>>(zRecords(1));
    };
    EXPECT_EQ(readIntoTable(), ReadResult::Done);
    // SetUp's own Connect is not in this log, so the one expected here is the reopening, and it
    // has to come before the port check.
    EXPECT_EQ(device_.calls().mid(0, 2), (QStringList{"Connect", "CheckPort"}));
}

TEST_F(ReadFiscalMemoryTest, ALineThatDoesNotOpenAgainEndsTheRead) {
    device_.loseLine(QStringLiteral("gone"));
    device_.onConnect = [] {
        // A connection with just lineError set counts as not opened, and that text becomes the
        // failure reason.
        Connection connection;
        connection.lineError = QStringLiteral("Permission denied");
        return connection;
    };
    // Calls the read directly, because readIntoTable returns the result alone and the reason and
    // message are needed here.
    const ReadOutcome outcome = readFiscalMemory(device_);
    EXPECT_EQ(outcome.result, ReadResult::PortNotOpened);
    EXPECT_EQ(outcome.failure.reason, QStringLiteral("Permission denied"));
    // No port check or later step may follow a failed reopening.
    EXPECT_EQ(device_.calls(), QStringList{"Connect"});
    EXPECT_EQ(readFailureMessage(outcome).text, portErrorText(QStringLiteral("Permission denied")));
}

}  // namespace
