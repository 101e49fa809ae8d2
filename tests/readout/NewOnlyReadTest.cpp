#include <gtest/gtest.h>

#include <functional>

#include "emulator/MemoryTamper.h"
#include "readout/ImageReplay.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"
#include "tests/readout/EmulatedReads.h"

using namespace korvalen;
using namespace korvalen::test;

// A read of the new Z reports only, on an earlier read of the same printer: what it hands on is
// what a full read of the printer hands on, byte for byte, or it is a full read and says why.

namespace {

// The Z range the read asked for, from its image: the last "I" with the first and last Z (the
// connection's asks for the last Z report alone before it).
QByteArray zRangeAsked(const FiscalMemoryImage& image) {
    QByteArray range;
    for (const ImageTransaction& transaction : image.transactions)
        if (transaction.command == "I") range = transaction.data;
    return range;
}

void expectSameHandedOn(const ReadReport& read, const ReadReport& full) {
    ASSERT_EQ(read.outcome.result, ReadResult::Done);
    EXPECT_EQ(read.outcome.records.zRecords, full.outcome.records.zRecords);
    EXPECT_EQ(read.outcome.records.headerChanges, full.outcome.records.headerChanges);
    EXPECT_EQ(read.outcome.records.faultRecords, full.outcome.records.faultRecords);
    EXPECT_EQ(read.outcome.records.printer.lastZ, full.outcome.records.printer.lastZ);
    EXPECT_EQ(exportRows(read.rows), exportRows(full.rows));
    EXPECT_EQ(csvRows(read.rows, true), csvRows(full.rows, true));
}

// A header change and a fault record at the printer's last Z, made after the earlier read.
void addRecordsAtLastZ(emu::FiscalMemory& memory) {
    emu::HeaderChangeRecord header;
    header.zNo = memory.lastZ();
    header.count = memory.headerChanges.empty() ? 1 : memory.headerChanges.back().count + 1;
    header.lines = {"\xCA\xC1\xD6\xC5\xD4\xC5\xD1\xC9\xC1", "ODOS 12", "", "", "", ""};
    memory.headerChanges.push_back(header);
    emu::FaultRecord fault;
    fault.zNo = memory.lastZ();
    fault.faults = memory.faults.empty() ? 1 : memory.faults.back().faults + 1;
    fault.interventions = 3;
    memory.faults.push_back(fault);
}

struct BuildCase {
    const char* name;
    PrinterType type;
    int earlierZ;  // the earlier read's last Z
    int nowZ;      // the printer's last Z now
    bool recordsAfterEarlier = false;
};

class NewOnlyRead : public ::testing::TestWithParam<BuildCase> {};

TEST_P(NewOnlyRead, HandsOnWhatAFullReadDoesAndReadsOnlyTheEnd) {
    const BuildCase& c = GetParam();
    const ReadReport earlier = readEmulated(visitOf(c.type, c.earlierZ), c.type);
    ASSERT_EQ(earlier.outcome.result, ReadResult::Done);
    const ReadBase base = baseOfRead(earlier);
    emu::FiscalMemory now = visitOf(c.type, c.nowZ);
    if (c.recordsAfterEarlier) addRecordsAtLastZ(now);

    const ReadReport full = readEmulated(now, c.type);
    const ReadReport read = readEmulated(now, c.type, base);
    expectSameHandedOn(read, full);
    EXPECT_EQ(read.buildsOnSha256, base.readSha256);
    EXPECT_FALSE(read.baseDifferences.has_value());
    EXPECT_TRUE(read.overlapChangedZ.empty());

    // Only the last few of the earlier Z reports were asked for again.
    const int fromZ = std::max(1, c.earlierZ - NewOnlyOverlap + 1);
    ASSERT_TRUE(read.image.has_value());
    EXPECT_EQ(zRangeAsked(*read.image),
              QByteArray::number(fromZ).rightJustified(4, '0') +
                  QByteArray::number(c.nowZ).rightJustified(4, '0'));
    EXPECT_EQ(read.image->header.buildsOnSha256, base.readSha256);
    EXPECT_TRUE(full.image->header.buildsOnSha256.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewOnlyRead,
    ::testing::Values(BuildCase{"Fp500NoNewZ", PrinterType::CasioFp500, 40, 40},
                      BuildCase{"Fp500OneNewZ", PrinterType::CasioFp500, 40, 41},
                      BuildCase{"Fp500ManyNewZ", PrinterType::CasioFp500, 40, 75},
                      BuildCase{"Fp700NoNewZ", PrinterType::CasioFp700, 40, 40},
                      BuildCase{"Fp700OneNewZ", PrinterType::CasioFp700, 40, 41},
                      BuildCase{"Fp700ManyNewZ", PrinterType::CasioFp700, 40, 75},
                      BuildCase{"Fp500HeaderAndFaultAfter", PrinterType::CasioFp500, 40, 43, true},
                      BuildCase{"Fp700HeaderAndFaultAfter", PrinterType::CasioFp700, 40, 43, true},
                      BuildCase{"Fp700EarlierShorterThanTheOverlap", PrinterType::CasioFp700, 2,
                                9}),
    [](const auto& info) { return std::string(info.param.name); });

// The image of such a read holds its own exchanges only: alone it is refused as a part, on its
// base it gives the whole read again.
TEST(NewOnlyReadImage, ReplaysWholeOnItsBaseAndIsRefusedAlone) {
    const PrinterType type = PrinterType::CasioFp700;
    const ReadBase base = baseOfRead(readEmulated(visitOf(type, 30), type));
    const emu::FiscalMemory now = visitOf(type, 36);
    const ReadReport full = readEmulated(now, type);
    const ReadReport read = readEmulated(now, type, base);
    ASSERT_TRUE(read.image.has_value());

    const ReplayReport onBase = replayImageReadOnBase(*read.image, base, nullptr);
    ASSERT_EQ(onBase.result, ReadResult::Done) << qPrintable(onBase.failure);
    EXPECT_EQ(exportRows(onBase.rows), exportRows(full.rows));

    const ReplayReport alone = replayImageRead(*read.image, nullptr);
    EXPECT_NE(alone.result, ReadResult::Done);
    EXPECT_TRUE(alone.rows.empty());
    EXPECT_EQ(alone.failure, partialImageRefusal(base.readSha256));
    EXPECT_EQ(alone.buildsOnSha256, base.readSha256);

    ReadBase other = base;
    other.readSha256 = QString(64, QLatin1Char('b'));
    EXPECT_NE(replayImageReadOnBase(*read.image, other, nullptr).result, ReadResult::Done);
    EXPECT_NE(replayImageReadOnBase(*full.image, base, nullptr).result, ReadResult::Done);
}

// The earlier read's records are not what the printer holds: a full read, and why.
struct FallbackCase {
    const char* name;
    PrinterType type;
    std::function<void(emu::FiscalMemory&)> change;
    std::vector<std::int32_t> changedZ;
    int rowDifferences;  // of the full read's rows against the earlier read's
};

class NewOnlyFallback : public ::testing::TestWithParam<FallbackCase> {};

constexpr int EarlierZ = 30;

void tamper(emu::FiscalMemory& memory, int z, const char* field, const char* value) {
    const auto done = emu::applyZTamper(
        memory, {z, QString::fromLatin1(field), QString::fromLatin1(value)});
    ASSERT_TRUE(done) << qPrintable(done.error());
}

TEST_P(NewOnlyFallback, ReadsInFullAndReportsTheDifference) {
    const FallbackCase& c = GetParam();
    const ReadBase base = baseOfRead(readEmulated(visitOf(c.type, EarlierZ), c.type));
    emu::FiscalMemory now = visitOf(c.type, EarlierZ + 5);
    c.change(now);

    const ReadReport full = readEmulated(now, c.type);
    const ReadReport read = readEmulated(now, c.type, base);
    expectSameHandedOn(read, full);
    EXPECT_TRUE(read.buildsOnSha256.isEmpty());
    EXPECT_EQ(read.overlapChangedZ, c.changedZ);
    ASSERT_TRUE(read.baseDifferences.has_value());
    EXPECT_EQ(int(read.baseDifferences->differences.size()), c.rowDifferences);
    for (const ZDifference& difference : read.baseDifferences->differences)
        EXPECT_EQ(difference.z, c.changedZ.front());

    // Its image is a full read's: it replays alone to the same rows.
    ASSERT_TRUE(read.image.has_value());
    EXPECT_TRUE(read.image->header.buildsOnSha256.isEmpty());
    EXPECT_EQ(zRangeAsked(*read.image), zRangeAsked(*full.image));
    const ReplayReport replayed = replayImageRead(*read.image, nullptr);
    ASSERT_EQ(replayed.result, ReadResult::Done) << qPrintable(replayed.failure);
    EXPECT_EQ(exportRows(replayed.rows), exportRows(full.rows));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewOnlyFallback,
    ::testing::Values(
        FallbackCase{"Fp500SignatureOfTheLastEarlierZ", PrinterType::CasioFp500,
                     [](emu::FiscalMemory& m) {
                         tamper(m, EarlierZ, "signature", "0123456789ABCDEF0123456789ABCDEF01234567");
                     },
                     {EarlierZ}, 1},
        FallbackCase{"Fp700SecondSignatureInTheOverlap", PrinterType::CasioFp700,
                     [](emu::FiscalMemory& m) {
                         tamper(m, EarlierZ - 2, "signature2",
                                "FEDCBA9876543210FEDCBA9876543210FEDCBA98");
                     },
                     {EarlierZ - 2}, 1},
        FallbackCase{"Fp700GpnInTheOverlap", PrinterType::CasioFp700,
                     [](emu::FiscalMemory& m) { tamper(m, EarlierZ - 1, "gpn", "12345678"); },
                     {EarlierZ - 1}, 1},
        // A count no row shows: the records differ though the rows do not.
        FallbackCase{"Fp500CounterNoRowShows", PrinterType::CasioFp500,
                     [](emu::FiscalMemory& m) { tamper(m, EarlierZ, "counter1", "9999"); },
                     {EarlierZ}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Z reports the earlier read had and the printer no longer has: nothing to build on.
TEST(NewOnlyFallbackShorter, APrinterWithFewerZReportsIsReadInFull) {
    const PrinterType type = PrinterType::CasioFp500;
    const ReadBase base = baseOfRead(readEmulated(visitOf(type, EarlierZ), type));
    const emu::FiscalMemory now = visitOf(type, EarlierZ - 2);
    const ReadReport full = readEmulated(now, type);
    const ReadReport read = readEmulated(now, type, base);
    expectSameHandedOn(read, full);
    EXPECT_TRUE(read.buildsOnSha256.isEmpty());
    EXPECT_EQ(read.overlapChangedZ, (std::vector<std::int32_t>{EarlierZ - 1, EarlierZ}));
    ASSERT_TRUE(read.baseDifferences.has_value());
    EXPECT_EQ(read.baseDifferences->differences.size(), 2u);
}

// A base that is not this printer's, or holds nothing to build on: a plain full read.
struct FullCase {
    const char* name;
    std::function<void(ReadBase&)> change;
};

class NewOnlyOnNoBase : public ::testing::TestWithParam<FullCase> {};

TEST_P(NewOnlyOnNoBase, IsAFullReadWithoutDifferences) {
    const PrinterType type = PrinterType::CasioFp700;
    ReadBase base = baseOfRead(readEmulated(visitOf(type, 20), type));
    GetParam().change(base);
    const emu::FiscalMemory now = visitOf(type, 24);
    const ReadReport full = readEmulated(now, type);
    const ReadReport read = readEmulated(now, type, base);
    expectSameHandedOn(read, full);
    EXPECT_TRUE(read.buildsOnSha256.isEmpty());
    EXPECT_FALSE(read.baseDifferences.has_value());
    EXPECT_TRUE(read.overlapChangedZ.empty());
    EXPECT_EQ(zRangeAsked(*read.image), zRangeAsked(*full.image));
    EXPECT_TRUE(read.image->header.buildsOnSha256.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewOnlyOnNoBase,
    ::testing::Values(
        FullCase{"AnotherSerialNumber", [](ReadBase& b) { b.serialNumber = "ZZ99999999"; }},
        FullCase{"NoZReports", [](ReadBase& b) { b.zRecords.clear(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
