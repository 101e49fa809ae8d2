/*
 * Feeds scripted printer answers to the Fp500 and Fp700 drivers and checks what they make of them.
 * A test builds answer text with block helpers such as zBlock500 and headerBlockText, queues it in
 * the device's answers before the read, calls one read method, then compares the commands sent,
 * the decoded records and, where it matters, the messages. Queued answers are used up in order,
 * one per read. Single Z reports also bear on the driver's date of the last Z record, so those
 * tests connect first with a status naming Z 57. Many tables cut an answer by a character or two
 * to pin the exact length at which decoding stops.
 */
#include <gtest/gtest.h>

#include "tests/casio_commands/ScriptedDriver.h"

using namespace korvalen;

namespace {

// The records a list read gives, after those already in `records`; false when it failed.
template <class T>
bool appended(const DeviceResult<std::vector<T>>& read, std::vector<T>& records) {
    if (!read) return false;
    // Reached only after a good read, so value() is never asked of a failed one. Inserting at the
    // end leaves earlier records in place, which the seeded vectors in the range and list tests
    // rely on.
    records.insert(records.end(), read.value().begin(), read.value().end());
    return true;
}

// Outputs of readZReport(), preset so that a test sees which ones were written.
struct ZOutputs {
    // None of these presets is empty or zero, so an output that was written as 0 or cleared can be
    // told from one that was not written at all.
    QByteArray signature = "keep";
    QByteArray signature2 = "keep2";
    std::int32_t counter5 = -5;
    std::int32_t gpn = -6;
    DateTime zDateTime = 777.25;
    QByteArray serialNumber = "keepserial";
    std::int32_t zNo = -7;
    // Compares all seven outputs at once, so an unexpected write to any of them fails a test that
    // compares whole structs.
    bool operator==(const ZOutputs&) const = default;
};

// The outputs stay as they were unless the read gives its value; the second signature and the
// fifth counter are the FP-700's only.
template <class Driver>
bool readZ(Driver& device, std::int32_t zNumber, ZOutputs& o) {
    const DeviceResult<ZReportFields> read = device.readZReport(zNumber);
    // Leaves before the first assignment, so a failed read cannot give a mixture of old and new
    // outputs.
    if (!read) return false;
    const ZReportFields& z = read.value();
    o.signature = z.signature;
    // The model decides this, not the content of the fields: for a model without a second
    // signature both presets survive even a successful read.
    if (device.model().secondSignature) {
        o.signature2 = z.signature2;
        o.counter5 = z.counter5;
    }
    o.gpn = z.gpn;
    o.zDateTime = z.zDateTime;
    o.serialNumber = z.serialNumber;
    o.zNo = z.zNo;
    return true;
}

// One row of the single-report table: what is asked for, what the printer answers, and what must
// come out of it.
struct Fp500ZRecordCase {
    const char* name;
    std::int32_t zNumber;
    Answer answer;
    bool result;
    // When false, every output must still hold its ZOutputs preset.
    bool decoded;
    QString zDate;  // when decoded
    // True when the read must also date the driver's last Z record; this depends on how the record
    // was asked for as well as on its content.
    bool setsLastZRecordDate;
    // How many messages the read must leave in the harness, such as one for the missing hour flag.
    size_t numberErrors;
};

class Fp500ZRecordTest : public ::testing::TestWithParam<Fp500ZRecordCase>,
                         public DriverHarness<Fp500> {};

// A record whose time lies just before midnight. With flag 02 an hour is added, so 2024-03-05
// 23:30 becomes 2024-03-06 00:30, and a lost flag shows up as a different day as well as a
// different hour.
ZFields recordOf57() {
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
    StatusFields status;
    // Number 0 asks for the last Z, so the driver needs this 57 to build its command.
    status.lastZ = 57;
    connectTo(*device, messages, status);  // no Z record read yet
    device->answers = {c.answer};
    ZOutputs o;

    EXPECT_EQ(readZ(*device, c.zNumber, o), c.result);

    // The command holds the first and last number of a range, four digits each. Both 0 (the last
    // Z, here 57) and an explicit 57 must give 00570057.
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"I", "00570057"}}));
    ZOutputs expected;
    if (c.decoded) {
        expected.signature = recordOf57().ds;
        expected.gpn = 10203040;
        expected.serialNumber = "CAS12345678";
        expected.zNo = 57;
        EXPECT_EQ(stamp(o.zDateTime), c.zDate);
        // The date has just been checked as text, so it is copied to let the struct comparison
        // below judge the other outputs alone.
        expected.zDateTime = o.zDateTime;
    }
    EXPECT_EQ(o, expected);  // signature2 and counter5 are never written by this family
    EXPECT_EQ(messages.messages().size(), c.numberErrors);
    // Only a read of the last Z record dates it; its dates lie within the day before this clock.
    EXPECT_EQ(lastZRecordWithinADayOf(*device, "240306", "1200"), c.setsLastZRecordDate);
}

// LastZ and ByNumber get the same answer and differ only in asking for 0 or 57, which decides
// whether the last Z record is dated. The cuts to 66 and 65 characters find the shortest record
// that decodes: at 66 the flag is gone, which costs one message and the added hour, and at 65 the
// read fails.
INSTANTIATE_TEST_SUITE_P(
    Table, Fp500ZRecordTest,
    ::testing::Values(
        Fp500ZRecordCase{"LastZ",
                         0,
                         {true, zBlock500(recordOf57())},
                         true,
                         true,
                         "2024-03-06 00:30:00",
                         true,
                         0},
        Fp500ZRecordCase{"ByNumber",
                         57,
                         {true, zBlock500(recordOf57())},
                         true,
                         true,
                         "2024-03-06 00:30:00",
                         false,
                         0},
        Fp500ZRecordCase{"WithoutTheHourFlag",
                         0,
                         {true, zBlock500(recordOf57()).left(66)},
                         true,
                         true,
                         "2024-03-05 23:30:00",
                         true,
                         1},
        Fp500ZRecordCase{
            "TooShort", 0, {true, zBlock500(recordOf57()).left(65)}, false, false, "", false, 0},
        Fp500ZRecordCase{"NoAnswer", 0, NoAnswer, false, false, "", false, 0}),
    [](const auto& info) { return info.param.name; });

// Neither driver is connected, so no last Z is known and number 0 goes out as range 00000000. The
// answer text is no record, and nothing from it may reach the outputs: Fp500 succeeds with empty
// values, while Fp700 fails and leaves the presets.
TEST(ZRecordWithoutAnyZ, SendsZeroRangeAndDecodesNothing) {
    DriverHarness<Fp500> fp500;
    DriverHarness<Fp700> fp700;
    ZOutputs o500, o700;
    fp500.device->answers = {{true, "anything"}};
    fp700.device->answers = {{true, "anything"}};

    EXPECT_TRUE(readZ(*fp500.device, 0, o500));   // an empty report
    EXPECT_FALSE(readZ(*fp700.device, 0, o700));  // the FP-700 wants a Z report to read
    EXPECT_EQ(fp500.device->sent, (std::vector<Sent>{{"I", "00000000"}}));
    EXPECT_EQ(fp700.device->sent, (std::vector<Sent>{{"I", "00000000"}}));
    // Starts from the presets and clears only what Fp500 writes, so signature2 and counter5 are
    // still expected to be keep2 and -5.
    ZOutputs empty;
    empty.signature.clear();
    empty.gpn = 0;
    empty.zDateTime = 0;
    empty.serialNumber.clear();
    empty.zNo = 0;
    EXPECT_EQ(o500, empty);
    EXPECT_EQ(o700, ZOutputs{});
}

// Connects before each test with 57 as the last Z, so that reading number 0 asks for that record
// and may date it.
class Fp700ZRecordTest : public ::testing::Test, public DriverHarness<Fp700> {
  protected:
    void SetUp() override {
        StatusFields status;
        status.lastZ = 57;
        connectTo(*device, messages, status);  // no Z record read yet
    }
    static ZFields record() {
        ZFields z = recordOf57();
        // Replaces the value recordOf57() leaves in place, so the tests can recognise 9876 as read
        // from the answer.
        z.counter5 = 9876;
        return z;
    }
};

TEST_F(Fp700ZRecordTest, DecodesBothSignaturesAndTheFifthCounter) {
    device->answers = {{true, zBlock700(record())}};
    ZOutputs o;
    EXPECT_TRUE(readZ(*device, 0, o));
    EXPECT_EQ(o.signature, record().ds);
    EXPECT_EQ(o.signature2, record().ds2);
    EXPECT_EQ(o.counter5, 9876);
    EXPECT_EQ(o.gpn, 10203040);
    EXPECT_EQ(o.zNo, 57);
    EXPECT_EQ(o.serialNumber, "CAS12345678");
    EXPECT_EQ(stamp(o.zDateTime), "2024-03-06 00:30:00");
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(lastZRecordWithinADayOf(*device, "240306", "1200"));
}

// The date comes after the eight-digit gpn in this block. Cut at 105 characters, 10203040 loses
// its last digit and decodes as 1020304, the date becomes 0, and the read still succeeds with the
// fields before them intact.
TEST_F(Fp700ZRecordTest, AnAnswerTooShortForTheDateHasNoDateAndKeepsTheLastZRecordDate) {
    device->answers = {{true, zBlock700(record()).left(105)}};
    ZOutputs o;
    EXPECT_TRUE(readZ(*device, 0, o));
    EXPECT_EQ(o.zDateTime, 0);
    EXPECT_FALSE(lastZRecordWithinADayOf(*device, "240306", "1200"));  // no date was given
    EXPECT_EQ(o.signature, record().ds);
    EXPECT_EQ(o.signature2, record().ds2);
    EXPECT_EQ(o.counter5, 9876);
    EXPECT_EQ(o.gpn, 1020304);  // 99-105: the part of the number that came
    EXPECT_EQ(o.zNo, 57);
}

// Asks by number and gets no answer, so even the outputs only this model fills must keep their
// presets.
TEST_F(Fp700ZRecordTest, AFailedReadGivesNothing) {
    device->answers = {NoAnswer};
    ZOutputs o;
    EXPECT_FALSE(readZ(*device, 57, o));
    EXPECT_EQ(o, ZOutputs{});
}

// Range reads, for both families.

struct RangeCase {
    const char* name;
    // Chooses the driver and block layout, and whether a second signature is expected in the
    // records.
    bool fp700;
    int fromZ, toZ;
    int blocks;        // whole blocks in the answer, for Z numbers fromZ on
    int lastBlockCut;  // characters taken off the last block
    // When false the printer gives no answer, and the text built from blocks is not used.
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
            // Each block gets its own number, counters and signature letters, so a record decoded
            // from the wrong offset or returned out of order cannot pass.
            ZFields z;
            z.zNo = c.fromZ + i;
            z.gpn = 1000 + i;
            z.disconnections = 10 + i;
            z.ds = signature40(char('k' + i));
            z.ds2 = signature40(char('K' + i));
            z.oneHourFlag = i == 0 ? "02" : "00";  // each record keeps its own flag
            answer += block(z);
        }
        // Shortens only the end of the joined text. Three Fp500 blocks are 258 characters; taking
        // off 40 leaves 218, which is two whole blocks and 46 characters.
        answer.chop(c.lastBlockCut);
        h.device->answers = {c.answered ? Answer{true, answer} : NoAnswer};
        // Holds one marked record beforehand, to prove that reading adds behind it and that a
        // failed read leaves it alone.
        std::vector<ZRecord> records(1);  // the records read come after these
        records[0].zNo = -1;

        EXPECT_EQ(appended(h.device->readZRange(c.fromZ, c.toZ), records), c.result);

        // Checked before the header list is read below, because that read adds a command of its
        // own to the list.
        EXPECT_EQ(h.device->sent,
                  (std::vector<Sent>{{"I", digits(c.fromZ, 4) + digits(c.toZ, 4)}}));
        // Counted from the range asked for, not from the answer received: 1 to 3 gives 258 for
        // Fp500 and 378 for Fp700. A range of 3 to 1 gives 0 instead of a negative size.
        const qint64 expectedSize = c.toZ >= c.fromZ ? (c.toZ - c.fromZ + 1) * length : 0;
        // Every progress report of the read tells the size its range calls for.
        EXPECT_EQ(h.device->expectedSizes,
                  std::vector<qint64>(h.device->expectedSizes.size(), expectedSize));
        // The comparison above also holds when there were no reports at all, so an answer with
        // content must have caused at least one.
        if (c.answered && !answer.isEmpty()) {
            EXPECT_FALSE(h.device->expectedSizes.empty());
        }
        // and the next read, whose size is not known, does not inherit it.
        h.device->expectedSizes.clear();
        // Only the progress sizes of this read matter, so its records are dropped.
        h.device->answers = {{true, QByteArray(300, '0')}};
        (void)h.device->readHeaderChangeList();
        EXPECT_EQ(h.device->expectedSizes, (std::vector<qint64>{0, 0}));
        // Stops the test on a wrong count, since the loop below indexes the records without
        // checking.
        ASSERT_EQ(records.size(), 1 + c.appended);
        EXPECT_EQ(records[0].zNo, -1);
        for (size_t i = 0; i < c.appended; ++i) {
            const ZRecord& r = records[1 + i];
            EXPECT_EQ(r.zNo, c.fromZ + int(i));
            EXPECT_EQ(r.gpn, 1000 + int(i));
            EXPECT_EQ(r.counter1, 1);
            EXPECT_EQ(r.disconnections, 10 + int(i));
            EXPECT_EQ(r.counter3, 3);
            EXPECT_EQ(r.counter4, 4);
            EXPECT_EQ(r.ds, signature40(char('k' + i)));
            // Every block is built with a ds2, yet an Fp500 record must come back with it empty.
            EXPECT_EQ(r.ds2, c.fp700 ? signature40(char('K' + i)) : QByteArray());
            // A block cut to 123 characters holds only the first digit of its flag.
            const bool hourAdded = i == 0 && !(c.fp700 && c.blocks == 1 && c.lastBlockCut >= 3);
            EXPECT_EQ(stamp(r.zDate), hourAdded ? "2024-03-05 15:30:00" : "2024-03-05 14:30:00");
        }
    }
};

// The driver type is a template argument while the table holds a plain flag, so the choice is made
// here, together with the matching block builder and its length of 126 or 86.
TEST_P(RangeTest, OneRecordPerWholeBlockAndNoneWhenABlockIsShort) {
    if (GetParam().fp700) {
        DriverHarness<Fp700> h;
        Run(h, zBlock700, 126);
    } else {
        DriverHarness<Fp500> h;
        Run(h, zBlock500, 86);
    }
}

// A short Fp500 block fails the whole range, even when two good blocks come before it. Fp700
// accepts its block down to 123 of 126 characters and fails at 122. An empty answer to a reversed
// range is a success with no records, whereas no answer is a failure.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeTest,
    ::testing::Values(RangeCase{"Fp500Three", false, 1, 3, 3, 0, true, true, 3},
                      RangeCase{"Fp500TwoOfThree", false, 1, 3, 3, 40, true, false, 0},
                      RangeCase{"Fp500BlockOneShort", false, 5, 6, 2, 1, true, false, 0},
                      // The printer has nothing to send for a range that runs backwards.
                      RangeCase{"Fp500Reversed", false, 3, 1, 0, 0, true, true, 0},
                      RangeCase{"Fp500NoAnswer", false, 1, 3, 3, 0, false, false, 0},
                      RangeCase{"Fp700Three", true, 1, 3, 3, 0, true, true, 3},
                      RangeCase{"Fp700Of125", true, 8, 8, 1, 1, true, true, 1},
                      RangeCase{"Fp700Of124", true, 8, 8, 1, 2, true, true, 1},
                      RangeCase{"Fp700Of123", true, 8, 8, 1, 3, true, true, 1},
                      RangeCase{"Fp700Of122", true, 8, 8, 1, 4, true, false, 0},
                      RangeCase{"Fp700NoAnswer", true, 1, 2, 2, 0, false, false, 0}),
    [](const auto& info) { return info.param.name; });

// Adding the hour must carry through day, month and year: 2024-12-31 23:30 becomes 2025-01-01
// 00:30.
TEST(RangeOneHourFlag, AFlagOfTwoCarriesTheRecordIntoTheNextDay) {
    DriverHarness<Fp500> h;
    ZFields z;
    z.yymmdd = "241231";
    z.hhnn = "2330";
    z.oneHourFlag = "02";
    h.device->answers = {{true, zBlock500(z)}};
    std::vector<ZRecord> records;
    ASSERT_TRUE(appended(h.device->readZRange(1, 1), records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(stamp(records[0].zDate), "2025-01-01 00:30:00");
}

// Header-change and fault lists.

QByteArray headerBlockText(int zNo, int count) {
    // Four digits, two digits, 144 characters of header text and two closing characters make a
    // block of 152. The closing ~~ must not turn up in any decoded line.
    return digits(zNo, 4) + digits(count, 2) + QByteArray(144, 'h') + "~~";
}

// The record of a headerBlockText(): its six lines are 24 of the 'h's each.
HeaderChangeRecord headerRecord(int zNo, int count) {
    HeaderChangeRecord record{zNo, count, {}};
    record.headerLines.fill(QByteArray(24, 'h'));
    return record;
}

// Makes a block of 34 characters: 4 + 16 + 3 times 4 + 2. The three counts stand here in the
// opposite order to FaultRecord, so 3, 2, 1 for Z 9 decodes as {9, 1, 2, 3}.
QByteArray faultBlockText(int zNo, int faults, int interventions, int third) {
    return digits(zNo, 4) + QByteArray(16, '-') + digits(faults, 4) + digits(interventions, 4) +
           digits(third, 4) + "~~";
}

// Each row scripts both lists, so the same ending rule is tried on header blocks and on fault
// blocks.
struct ListCase {
    const char* name;
    QByteArray headerAnswer;
    std::vector<HeaderChangeRecord> headers;
    QByteArray faultAnswer;
    std::vector<FaultRecord> faults;
};

class ListTest : public ::testing::TestWithParam<ListCase>, public DriverHarness<Fp500> {};

TEST_P(ListTest, ListsEndAtAShortBlockOrAZeroByteAndAreAppended) {
    const ListCase& c = GetParam();
    // The order matters: the header list is read first and takes the first answer.
    device->answers = {{true, c.headerAnswer}, {true, c.faultAnswer}};
    // The -1 entries stand for records from an earlier read and must still come first afterwards.
    std::vector<HeaderChangeRecord> headers{{-1, -1, {}}};
    std::vector<FaultRecord> faults{{-1, -1, -1, -1}};
    EXPECT_TRUE(appended(device->readHeaderChangeList(), headers));
    EXPECT_TRUE(appended(device->readFaultList(), faults));
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"L", ""}, {"N", ""}}));
    std::vector<HeaderChangeRecord> expectedHeaders{{-1, -1, {}}};
    expectedHeaders.insert(expectedHeaders.end(), c.headers.begin(), c.headers.end());
    std::vector<FaultRecord> expectedFaults{{-1, -1, -1, -1}};
    expectedFaults.insert(expectedFaults.end(), c.faults.begin(), c.faults.end());
    EXPECT_EQ(headers, expectedHeaders);
    EXPECT_EQ(faults, expectedFaults);
}

// In ZeroByteEnds a zero byte replaces the first character of the second block, which keeps its
// full length, so only that byte can end the list. ShortTailEnds is one character short instead:
// 151 of 152 and 33 of 34. Unlike a Z range, a list with such a tail still succeeds and keeps the
// blocks before it.
INSTANTIATE_TEST_SUITE_P(
    Table, ListTest,
    ::testing::Values(ListCase{"Empty", "", {}, "", {}},
                      ListCase{"CountsInReverseOrder",
                               headerBlockText(7, 2),
                               {headerRecord(7, 2)},
                               faultBlockText(9, 3, 2, 1),
                               {{9, 1, 2, 3}}},
                      ListCase{"TwoBlocks",
                               headerBlockText(7, 2) + headerBlockText(30, 3),
                               {headerRecord(7, 2), headerRecord(30, 3)},
                               faultBlockText(9, 3, 2, 1) + faultBlockText(12, 4, 5, 6),
                               {{9, 1, 2, 3}, {12, 6, 5, 4}}},
                      ListCase{
                          "ZeroByteEnds",
                          headerBlockText(7, 2) + '\0' + headerBlockText(8, 1).mid(1),
                          {headerRecord(7, 2)},
                          faultBlockText(9, 3, 2, 1) + '\0' + faultBlockText(1, 1, 1, 1).mid(1),
                          {{9, 1, 2, 3}}},
                      ListCase{"ShortTailEnds",
                               headerBlockText(7, 2) + headerBlockText(8, 1).left(151),
                               {headerRecord(7, 2)},
                               faultBlockText(9, 3, 2, 1) + faultBlockText(1, 1, 1, 1).left(33),
                               {{9, 1, 2, 3}}}),
    [](const auto& info) { return info.param.name; });

// Reads do not look for duplicates: the same block read twice gives two equal records. The third
// header read and the fault read get no answer, and must neither add to nor clear what the vectors
// hold.
TEST(ListReads, ReadingTwiceDoublesTheRecordsAndAFailedReadLeavesThem) {
    DriverHarness<Fp500> h;
    h.device->answers = {
        {true, headerBlockText(7, 2)}, {true, headerBlockText(7, 2)}, NoAnswer, NoAnswer};
    std::vector<HeaderChangeRecord> headers;
    std::vector<FaultRecord> faults{{1, 2, 3, 4}};
    EXPECT_TRUE(appended(h.device->readHeaderChangeList(), headers));
    EXPECT_TRUE(appended(h.device->readHeaderChangeList(), headers));
    EXPECT_FALSE(appended(h.device->readHeaderChangeList(), headers));
    EXPECT_FALSE(appended(h.device->readFaultList(), faults));
    EXPECT_EQ(headers, (std::vector<HeaderChangeRecord>{headerRecord(7, 2), headerRecord(7, 2)}));
    EXPECT_EQ(faults, (std::vector<FaultRecord>{{1, 2, 3, 4}}));
}

// The header block's six lines, each at its own place, as the printer holds them: code page
// 1253 bytes and the blanks that pad them.
TEST(ListReads, AHeaderBlockKeepsItsSixLinesAsThePrinterHoldsThem) {
    DriverHarness<Fp500> h;
    // Covers bytes above 0x7F, an empty line, blanks at both ends and a line that fills all 24
    // places. The blank before the digits in the second and fourth lines also ends the hex escape,
    // which would otherwise take those digits in.
    const std::array<QByteArray, 6> lines = {
        QByteArray("\xCA\xC1\xD6\xC5\xD4\xC5\xD1\xC9\xC1 \xCF \xC3\xC9\xC1\xCD\xCD\xC7\xD3"),
        QByteArray("\xC5\xD1\xCC\xCF\xD5 12"),
        QByteArray(),
        QByteArray("\xC1\xD6\xCC 099887766"),
        QByteArray("  centred  "),
        QByteArray(24, 'X')};
    QByteArray block = digits(12, 4) + digits(3, 2);
    for (const QByteArray& line : lines) block += line.leftJustified(24, ' ');
    block += "00";
    // leftJustified() pads but does not shorten, so a sample line of more than 24 bytes would push
    // the later ones out of place. This stops the test before such a block is read.
    ASSERT_EQ(block.size(), 152);
    // The block under test comes second, so its lines must be found at an offset of 152 and not
    // just at the start of the answer.
    h.device->answers = {{true, headerBlockText(1, 1) + block}};
    std::vector<HeaderChangeRecord> headers;
    ASSERT_TRUE(appended(h.device->readHeaderChangeList(), headers));
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[1].zNo, 12);
    EXPECT_EQ(headers[1].headerChanges, 3);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(headers[1].headerLines[i], lines[i].leftJustified(24, ' ')) << "line " << i + 1;
}

}  // namespace

namespace {

// The two types differ only in the length of a Z record: a one-record answer of the other
// type's length names that type and is not decoded (its fields would not convert), while its
// date still goes where the 24-hour rule looks; any other length names no type.
struct AnsweredModelCase {
    const char* name;
    bool fp700Driver;
    QByteArray answer;
    bool result;
    // The type named by the record's length, or empty when the length fits neither.
    QByteArray answeredModel;
    bool decoded;
};

class AnsweredModel : public ::testing::TestWithParam<AnsweredModelCase> {};

// Runs one row against the given driver. Number 0 is read after connecting because only a read of
// the last Z dates the last Z record, which the final two checks depend on.
template <class Driver>
void checkAnsweredModel(const AnsweredModelCase& c) {
    DriverHarness<Driver> h;
    StatusFields status;
    status.lastZ = 57;
    connectTo(*h.device, h.messages, status);  // no Z record read yet
    h.device->answers = {{true, c.answer}};
    ZOutputs o;
    EXPECT_EQ(readZ(*h.device, 0, o), c.result);
    EXPECT_EQ(h.device->answeredModel(), c.answeredModel);
    // The preset is -7, so 57 here means the record's fields really reached the outputs.
    EXPECT_EQ(o.zNo == 57, c.decoded);
    EXPECT_EQ(h.messages.messages().size(), 0u) << "no conversion warning";
    // Either way the record's date (2024-03-06 00:30, after its one-hour flag) is the last Z
    // record's: less than a day before 03-07 00:29, a day before 00:31.
    EXPECT_TRUE(lastZRecordWithinADayOf(*h.device, "240307", "0029"));
    EXPECT_FALSE(lastZRecordWithinADayOf(*h.device, "240307", "0031"));
}

TEST_P(AnsweredModel, IsToldByTheRecordsLength) {
    const AnsweredModelCase& c = GetParam();
    if (c.fp700Driver)
        checkAnsweredModel<Fp700>(c);
    else
        checkAnsweredModel<Fp500>(c);
}

// Whole records are 86 characters for Fp500 and 126 for Fp700. The 125-character answer shows that
// naming and decoding are separate: Fp700 still decodes it, but the length matches no type, so the
// name stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsweredModel,
    ::testing::Values(
        AnsweredModelCase{"Fp500OfItsOwn", false, zBlock500(recordOf57()), true, "fp500", true},
        AnsweredModelCase{"Fp500GivenAnFp700Record", false, zBlock700(recordOf57()), false, "fp700",
                          false},
        AnsweredModelCase{"Fp700OfItsOwn", true, zBlock700(recordOf57()), true, "fp700", true},
        AnsweredModelCase{"Fp700GivenAnFp500Record", true, zBlock500(recordOf57()), false, "fp500",
                          false},
        AnsweredModelCase{"Fp700OfAnotherLength", true, zBlock700(recordOf57()).left(125), true, "",
                          true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
