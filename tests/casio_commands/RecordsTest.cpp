#include <gtest/gtest.h>

#include "tests/casio_commands/ScriptedDriver.h"

namespace {

// Outputs of ReadZRecord, preset so that a test sees which ones were written.
struct ZOutputs {
    QByteArray signature = "keep";
    QByteArray signature2 = "keep2";
    std::int32_t counter5 = -5;
    std::int32_t gpn = -6;
    TDateTime zDateTime = 777.25;
    QByteArray serialNumber = "keepserial";
    std::int32_t zNo = -7;
    bool operator==(const ZOutputs&) const = default;
};

template <class Driver>
bool ReadZ(Driver& device, std::int32_t zNumber, ZOutputs& o) {
    return device.ReadZRecord(zNumber, o.signature, o.signature2, o.counter5, o.gpn, o.zDateTime,
                              o.serialNumber, o.zNo);
}

struct Fp500ZRecordCase {
    const char* name;
    std::int32_t zNumber;
    Answer answer;
    bool result;
    bool decoded;
    QString zDate;  // when decoded
    bool setsLastZRecordDate;
    size_t numberErrors;
};

class Fp500ZRecordTest : public ::testing::TestWithParam<Fp500ZRecordCase>,
                         public DriverHarness<Fp500> {};

ZFields RecordOf57() {
    ZFields z;
    z.zNo = 57;
    z.yymmdd = "240305";
    z.hhnn = "2330";
    z.gpn = 10203040;
    z.oneHourFlag = "02";
    return z;
}

TEST_P(Fp500ZRecordTest, DecodesWhatTheAnswerHolds) {
    const Fp500ZRecordCase& c = GetParam();
    device->FLastZ = 57;
    device->FSerialNumber = "CAS12345678";
    device->FLastZRecordDate = 42;
    device->answers = {c.answer};
    ZOutputs o;

    EXPECT_EQ(ReadZ(*device, c.zNumber, o), c.result);

    EXPECT_EQ(device->sent, (std::vector<Sent>{{"I", "00570057"}}));
    ZOutputs expected;
    if (c.decoded) {
        expected.signature = RecordOf57().ds;
        expected.gpn = 10203040;
        expected.serialNumber = "CAS12345678";
        expected.zNo = 57;
        EXPECT_EQ(Stamp(o.zDateTime), c.zDate);
        expected.zDateTime = o.zDateTime;
    }
    EXPECT_EQ(o, expected);  // Signature2 and Counter5 are never written by this family
    EXPECT_EQ(device->FLastZRecordDate, c.setsLastZRecordDate ? o.zDateTime : 42);
    EXPECT_EQ(messages.Messages().size(), c.numberErrors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fp500ZRecordTest,
    ::testing::Values(
        Fp500ZRecordCase{"LastZ",
                         0,
                         {true, ZBlock500(RecordOf57())},
                         true,
                         true,
                         "2024-03-06 00:30:00",
                         true,
                         0},
        Fp500ZRecordCase{"ByNumber",
                         57,
                         {true, ZBlock500(RecordOf57())},
                         true,
                         true,
                         "2024-03-06 00:30:00",
                         false,
                         0},
        Fp500ZRecordCase{"WithoutTheHourFlag",
                         0,
                         {true, ZBlock500(RecordOf57()).left(66)},
                         true,
                         true,
                         "2024-03-05 23:30:00",
                         true,
                         1},
        Fp500ZRecordCase{
            "TooShort", 0, {true, ZBlock500(RecordOf57()).left(65)}, false, false, "", false, 0},
        Fp500ZRecordCase{"NoAnswer", 0, NoAnswer, false, false, "", false, 0}),
    [](const auto& info) { return info.param.name; });

TEST(ZRecordWithoutAnyZ, SendsZeroRangeAndDecodesNothing) {
    DriverHarness<Fp500> fp500;
    DriverHarness<Fp700> fp700;
    ZOutputs o500, o700;
    fp500.device->answers = {{true, "anything"}};
    fp700.device->answers = {{true, "anything"}};

    EXPECT_TRUE(ReadZ(*fp500.device, 0, o500));   // the transaction's result
    EXPECT_FALSE(ReadZ(*fp700.device, 0, o700));  // the FP-700 wants a Z report to read
    EXPECT_EQ(fp500.device->sent, (std::vector<Sent>{{"I", "00000000"}}));
    EXPECT_EQ(fp700.device->sent, (std::vector<Sent>{{"I", "00000000"}}));
    EXPECT_EQ(o500, ZOutputs{});
    ZOutputs emptied;
    emptied.signature.clear();
    EXPECT_EQ(o700, emptied);
}

class Fp700ZRecordTest : public ::testing::Test, public DriverHarness<Fp700> {
  protected:
    void SetUp() override {
        device->FLastZ = 57;
        device->FSerialNumber = "CAS12345678";
        device->FLastZRecordDate = 42;
    }
    static ZFields Record() {
        ZFields z = RecordOf57();
        z.counter5 = 9876;
        return z;
    }
};

TEST_F(Fp700ZRecordTest, DecodesBothSignaturesAndTheFifthCounter) {
    device->answers = {{true, ZBlock700(Record())}};
    ZOutputs o;
    EXPECT_TRUE(ReadZ(*device, 0, o));
    EXPECT_EQ(o.signature, Record().ds);
    EXPECT_EQ(o.signature2, Record().ds2);
    EXPECT_EQ(o.counter5, 9876);
    EXPECT_EQ(o.gpn, 10203040);
    EXPECT_EQ(o.zNo, 57);
    EXPECT_EQ(o.serialNumber, "CAS12345678");
    EXPECT_EQ(Stamp(o.zDateTime), "2024-03-06 00:30:00");
    EXPECT_EQ(device->FLastZRecordDate, o.zDateTime);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(Fp700ZRecordTest, AnAnswerTooShortForTheDateKeepsTheCallersDateAndTheLastZRecordDate) {
    device->answers = {{true, ZBlock700(Record()).left(105)}};
    ZOutputs o;
    EXPECT_TRUE(ReadZ(*device, 0, o));
    EXPECT_EQ(o.zDateTime, 777.25);
    EXPECT_EQ(device->FLastZRecordDate, 42);  // not a date the printer gave
    EXPECT_EQ(o.signature, Record().ds);
    EXPECT_EQ(o.signature2, Record().ds2);
    EXPECT_EQ(o.counter5, 9876);
    EXPECT_EQ(o.gpn, 1020304);  // 99-105: the part of the number that came
    EXPECT_EQ(o.zNo, 57);
}

TEST_F(Fp700ZRecordTest, AFailedReadEmptiesOnlyTheSignature) {
    device->answers = {NoAnswer};
    ZOutputs o;
    EXPECT_FALSE(ReadZ(*device, 57, o));
    ZOutputs expected;
    expected.signature.clear();
    EXPECT_EQ(o, expected);
}

// Range reads, for both families.

struct RangeCase {
    const char* name;
    bool fp700;
    int fromZ, toZ;
    int blocks;        // whole blocks in the answer, for Z numbers fromZ on
    int lastBlockCut;  // characters taken off the last block
    bool answered;
    bool result;
    size_t appended;
};

class RangeTest : public ::testing::TestWithParam<RangeCase> {
  protected:
    template <class Driver>
    void Run(DriverHarness<Driver>& h, QByteArray (*block)(const ZFields&), qsizetype length) {
        const RangeCase& c = GetParam();
        QByteArray answer;
        for (int i = 0; i < c.blocks; ++i) {
            ZFields z;
            z.zNo = c.fromZ + i;
            z.gpn = 1000 + i;
            z.disconnections = 10 + i;
            z.ds = Signature40(char('k' + i));
            z.ds2 = Signature40(char('K' + i));
            z.oneHourFlag = i == 0 ? "02" : "00";  // each record keeps its own flag
            answer += block(z);
        }
        answer.chop(c.lastBlockCut);
        h.device->answers = {c.answered ? Answer{true, answer} : NoAnswer};
        TZData records(1);  // the read appends after what the caller holds
        records[0].ZNo = -1;

        EXPECT_EQ(h.device->ReadZRecords(c.fromZ, c.toZ, records), c.result);

        EXPECT_EQ(h.device->sent,
                  (std::vector<Sent>{{"I", Digits(c.fromZ, 4) + Digits(c.toZ, 4)}}));
        const qint64 expectedSize = c.toZ >= c.fromZ ? (c.toZ - c.fromZ + 1) * length : 0;
        EXPECT_EQ(h.device->expectedSizes, (std::vector<qint64>{expectedSize}));
        EXPECT_EQ(h.device->FExpectedReadSize, 0);
        ASSERT_EQ(records.size(), 1 + c.appended);
        EXPECT_EQ(records[0].ZNo, -1);
        for (size_t i = 0; i < c.appended; ++i) {
            const TZRecord& r = records[1 + i];
            EXPECT_EQ(r.ZNo, c.fromZ + int(i));
            EXPECT_EQ(r.GPN, 1000 + int(i));
            EXPECT_EQ(r.Counter1, 1);
            EXPECT_EQ(r.DisconnectionCount, 10 + int(i));
            EXPECT_EQ(r.Counter3, 3);
            EXPECT_EQ(r.Counter4, 4);
            EXPECT_EQ(r.DS, Signature40(char('k' + i)));
            EXPECT_EQ(r.DS2, c.fp700 ? Signature40(char('K' + i)) : QByteArray());
            // A block cut to 123 characters holds only the first digit of its flag.
            const bool hourAdded = i == 0 && !(c.fp700 && c.blocks == 1 && c.lastBlockCut >= 3);
            EXPECT_EQ(Stamp(r.ZDate), hourAdded ? "2024-03-05 15:30:00" : "2024-03-05 14:30:00");
        }
    }
};

TEST_P(RangeTest, AppendsOneRecordPerWholeBlock) {
    if (GetParam().fp700) {
        DriverHarness<Fp700> h;
        Run(h, ZBlock700, 126);
    } else {
        DriverHarness<Fp500> h;
        Run(h, ZBlock500, 86);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RangeTest,
    ::testing::Values(RangeCase{"Fp500Three", false, 1, 3, 3, 0, true, true, 3},
                      RangeCase{"Fp500TwoOfThree", false, 1, 3, 3, 40, true, false, 2},
                      RangeCase{"Fp500BlockOneShort", false, 5, 6, 2, 1, true, false, 1},
                      RangeCase{"Fp500Reversed", false, 3, 1, 3, 0, true, true, 0},
                      RangeCase{"Fp500NoAnswer", false, 1, 3, 3, 0, false, false, 0},
                      RangeCase{"Fp700Three", true, 1, 3, 3, 0, true, true, 3},
                      RangeCase{"Fp700Of125", true, 8, 8, 1, 1, true, true, 1},
                      RangeCase{"Fp700Of124", true, 8, 8, 1, 2, true, true, 1},
                      RangeCase{"Fp700Of123", true, 8, 8, 1, 3, true, true, 1},
                      RangeCase{"Fp700Of122", true, 8, 8, 1, 4, true, false, 0},
                      RangeCase{"Fp700NoAnswer", true, 1, 2, 2, 0, false, false, 0}),
    [](const auto& info) { return info.param.name; });

TEST(RangeOneHourFlag, AFlagOfTwoCarriesTheRecordIntoTheNextDay) {
    DriverHarness<Fp500> h;
    ZFields z;
    z.yymmdd = "241231";
    z.hhnn = "2330";
    z.oneHourFlag = "02";
    h.device->answers = {{true, ZBlock500(z)}};
    TZData records;
    ASSERT_TRUE(h.device->ReadZRecords(1, 1, records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Stamp(records[0].ZDate), "2025-01-01 00:30:00");
}

// Header-change and fault lists.

QByteArray HeaderBlockText(int zNo, int count) {
    return Digits(zNo, 4) + Digits(count, 2) + QByteArray(144, 'h') + "~~";
}

QByteArray FaultBlockText(int zNo, int faults, int interventions, int third) {
    return Digits(zNo, 4) + QByteArray(16, '-') + Digits(faults, 4) + Digits(interventions, 4) +
           Digits(third, 4) + "~~";
}

struct ListCase {
    const char* name;
    QByteArray headerAnswer;
    TMData headers;
    QByteArray faultAnswer;
    TNData faults;
};

class ListTest : public ::testing::TestWithParam<ListCase>, public DriverHarness<Fp500> {};

TEST_P(ListTest, ListsEndAtAShortBlockOrAZeroByteAndAreAppended) {
    const ListCase& c = GetParam();
    device->answers = {{true, c.headerAnswer}, {true, c.faultAnswer}};
    TMData headers{{-1, -1}};
    TNData faults{{-1, -1, -1, -1}};
    EXPECT_TRUE(device->ReadHeaderChanges(headers));
    EXPECT_TRUE(device->ReadFaultRecords(faults));
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"L", ""}, {"N", ""}}));
    TMData expectedHeaders{{-1, -1}};
    expectedHeaders.insert(expectedHeaders.end(), c.headers.begin(), c.headers.end());
    TNData expectedFaults{{-1, -1, -1, -1}};
    expectedFaults.insert(expectedFaults.end(), c.faults.begin(), c.faults.end());
    EXPECT_EQ(headers, expectedHeaders);
    EXPECT_EQ(faults, expectedFaults);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListTest,
    ::testing::Values(ListCase{"Empty", "", {}, "", {}},
                      ListCase{"CountsInReverseOrder",
                               HeaderBlockText(7, 2),
                               {{7, 2}},
                               FaultBlockText(9, 3, 2, 1),
                               {{9, 1, 2, 3}}},
                      ListCase{"TwoBlocks",
                               HeaderBlockText(7, 2) + HeaderBlockText(30, 3),
                               {{7, 2}, {30, 3}},
                               FaultBlockText(9, 3, 2, 1) + FaultBlockText(12, 4, 5, 6),
                               {{9, 1, 2, 3}, {12, 6, 5, 4}}},
                      ListCase{
                          "ZeroByteEnds",
                          HeaderBlockText(7, 2) + '\0' + HeaderBlockText(8, 1).mid(1),
                          {{7, 2}},
                          FaultBlockText(9, 3, 2, 1) + '\0' + FaultBlockText(1, 1, 1, 1).mid(1),
                          {{9, 1, 2, 3}}},
                      ListCase{"ShortTailEnds",
                               HeaderBlockText(7, 2) + HeaderBlockText(8, 1).left(151),
                               {{7, 2}},
                               FaultBlockText(9, 3, 2, 1) + FaultBlockText(1, 1, 1, 1).left(33),
                               {{9, 1, 2, 3}}}),
    [](const auto& info) { return info.param.name; });

TEST(ListReads, ReadingTwiceDoublesTheRecordsAndAFailedReadLeavesThem) {
    DriverHarness<Fp500> h;
    h.device->answers = {
        {true, HeaderBlockText(7, 2)}, {true, HeaderBlockText(7, 2)}, NoAnswer, NoAnswer};
    TMData headers;
    TNData faults{{1, 2, 3, 4}};
    EXPECT_TRUE(h.device->ReadHeaderChanges(headers));
    EXPECT_TRUE(h.device->ReadHeaderChanges(headers));
    EXPECT_FALSE(h.device->ReadHeaderChanges(headers));
    EXPECT_FALSE(h.device->ReadFaultRecords(faults));
    EXPECT_EQ(headers, (TMData{{7, 2}, {7, 2}}));
    EXPECT_EQ(faults, (TNData{{1, 2, 3, 4}}));
}

}  // namespace
