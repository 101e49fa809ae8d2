/*
 * Runs status and serial number reads against scripted printer answers and checks the frames sent
 * and what the driver then holds. A test first gives the driver known values, mostly through
 * `connectTo`, then scripts answers in the order its frames will ask for them. Last Z, date and
 * day count are read from `state()`; slots and the fiscal flag are found by probes that make the
 * driver send another command. A probe replaces the script and adds to `sent`, so frames and
 * messages have to be checked before the first probe.
 */
#include <gtest/gtest.h>

#include "tests/casio_commands/ScriptedDriver.h"

using namespace korvalen;

namespace {

class StatusCommandsTest : public ::testing::Test, public DriverHarness<Fp500> {};

TEST_F(StatusCommandsTest, ReadStatusDecodesTheStatusAnswer) {
    StatusFields s;
    s.fiscal = "1";
    s.lastZ = 57;
    s.slotDigits = "098";
    s.yymmdd = "240305";
    s.hhnn = "2330";
    s.oneHourFlag = "2";  // one hour more carries the stamp past midnight
    // Connected at Z 57 with seven signatures counted today.
    StatusFields before;
    before.lastZ = 57;
    before.dayMark = "000007";
    SignatureFieldsText dayCount;
    dayCount.tail = digits(7, 4);
    connectTo(*device, messages, before);
    // The connection already took Z 57, so no Z record is asked for: the mark 000007 brings S and
    // X0001, and the 7 comes from the end of the second answer.
    device->answers = {{true, statusAnswerText(before)}, {true, signatureAnswerText(dayCount)}};
    ASSERT_TRUE(device->readStatus());
    ASSERT_EQ(device->state().daySignatures, 7);
    device->sent.clear();
    messages.clear();
    device->answers = {{true, statusAnswerText(s)}};

    EXPECT_TRUE(device->readStatus());

    EXPECT_EQ(device->sent, (std::vector<Sent>{{"S", ""}}));
    EXPECT_EQ(device->state().lastZ, 57);
    EXPECT_EQ(device->state().nextZ, 58);
    EXPECT_EQ(stamp(device->state().lastZDate), "2024-03-06 00:30:00");
    // The mark 000000 alone clears the seven, with no X0001 on the line.
    EXPECT_EQ(device->state().daySignatures, 0);
    EXPECT_TRUE(messages.messages().empty());
    // The digits 0, 9 and 8 give sign slot 1, Z slot 1 and header slot 9.
    EXPECT_EQ(signSlotNow(*device), 1);
    EXPECT_EQ(headerSlotNow(*device), 9);
    EXPECT_TRUE(fiscalFlagNow(*device));
    EXPECT_EQ(zSlotAfterStatus(*device, statusAnswerText(s)), 1);
}

// A status taken as a value leaves the driver as a status read with the same answer does, with
// no frame on the line; an answer with no last Z in digits leaves it as it was.
TEST_F(StatusCommandsTest, ATakenStatusIsWhatAReadOfItLeaves) {
    StatusFields s;
    s.fiscal = "1";
    s.lastZ = 42;
    s.slotDigits = "357";
    // The reference driver learns `s` from the line. It goes out of scope before the fixture and
    // clears the now source, so both drivers are used only inside this body.
    DriverHarness<Fp500> read;
    connectTo(*read.device, read.messages, s);
    read.device->answers = {{true, statusAnswerText(s)}};
    ASSERT_TRUE(read.device->refreshStatus());
    // The default status differs from `s` in last Z, slot digits and fiscal flag, so a match below
    // must come from the taken text.
    connectTo(*device, messages, StatusFields{});

    EXPECT_TRUE(device->takeStatus(statusAnswerText(s)));
    EXPECT_TRUE(device->sent.empty());
    // ABCD stands where the last Z belongs, so this text is refused and the 42 taken before it
    // stays.
    EXPECT_FALSE(device->takeStatus("1ABCD357240307120010000000000"));
    EXPECT_EQ(device->state().lastZ, read.device->state().lastZ);
    EXPECT_EQ(device->state().nextZ, 43);
    EXPECT_EQ(device->state().lastZDate, read.device->state().lastZDate);
    EXPECT_EQ(headerSlotNow(*device), headerSlotNow(*read.device));
    EXPECT_EQ(signSlotNow(*device), signSlotNow(*read.device));
    EXPECT_EQ(fiscalFlagNow(*device), fiscalFlagNow(*read.device));
}

struct SlotSeedCase {
    const char* name;
    QByteArray digits;
    int sign, z, header;
    // Messages of the one read under test; those of the connection, which decodes the same digits,
    // are cleared by then.
    size_t numberErrors;
};

class SlotSeedTest : public ::testing::TestWithParam<SlotSeedCase>, public DriverHarness<Fp500> {};

TEST_P(SlotSeedTest, SlotsAreTheDigitPlusOneWithNineGivingOne) {
    const SlotSeedCase& c = GetParam();
    StatusFields s;
    s.slotDigits = c.digits;
    connectTo(*device, messages, s);
    device->answers = {{true, statusAnswerText(s)}};
    ASSERT_TRUE(device->readStatus());
    // Counted before the probes, as the Z probe has the same digits decoded again.
    EXPECT_EQ(messages.messages().size(), c.numberErrors);
    EXPECT_EQ(signSlotNow(*device), c.sign);
    EXPECT_EQ(headerSlotNow(*device), c.header);
    EXPECT_EQ(zSlotAfterStatus(*device, statusAnswerText(s)), c.z);
}

// In "5x7" the x counts as 0 and gives Z slot 1 with one message, while its neighbours still give
// 6 and 8.
INSTANTIATE_TEST_SUITE_P(Table, SlotSeedTest,
                         ::testing::Values(SlotSeedCase{"LowDigits", "012", 1, 2, 3, 0},
                                           SlotSeedCase{"NineWraps", "098", 1, 1, 9, 0},
                                           SlotSeedCase{"EightIsNine", "888", 9, 9, 9, 0},
                                           SlotSeedCase{"NotADigit", "5x7", 6, 1, 8, 1}),
                         [](const auto& info) { return info.param.name; });

struct DayCountCase {
    const char* name;
    QByteArray dayMark;
    std::deque<Answer> xAnswers;
    std::vector<Sent> sent;
    int daySignatures;
};

class DayCountTest : public ::testing::TestWithParam<DayCountCase>, public DriverHarness<Fp500> {};

// Answer to X0001 cut to `length`. The whole text is 40 + 6 + 4 + 4 + 8 + 1 + 4 = 67 characters
// with the count at the end, so 66 loses its last digit.
QByteArray xAnswer(int day, qsizetype length) {
    SignatureFieldsText x;
    x.tail = digits(day, 4);
    return signatureAnswerText(x).left(length);
}

TEST_P(DayCountTest, TheDayCountComesFromTheMarkOrFromX0001) {
    const DayCountCase& c = GetParam();
    StatusFields s;
    s.dayMark = c.dayMark;
    // Connected with 99 signatures counted today.
    StatusFields before;
    // Starting from 99, a 0 afterwards shows that the read stored it and did not just leave the
    // count alone.
    before.dayMark = "000099";
    connectTo(*device, messages, before);
    device->answers = {{true, statusAnswerText(before)}, {true, xAnswer(99, 67)}};
    ASSERT_TRUE(device->readStatus());
    ASSERT_EQ(device->state().daySignatures, 99);
    device->sent.clear();
    device->answers = {{true, statusAnswerText(s)}};
    for (const Answer& a : c.xAnswers) device->answers.push_back(a);

    EXPECT_TRUE(device->readStatus());  // whatever the day count read gave
    EXPECT_EQ(device->sent, c.sent);
    EXPECT_EQ(device->state().daySignatures, c.daySignatures);
}

const std::vector<Sent> StatusOnly{{"S", ""}};
const std::vector<Sent> StatusAndCount{{"S", ""}, {"X0001", ""}};

// A count cut to 001 gives 0, not 1, and so does silence: the earlier 99 is dropped though the
// status read itself succeeds.
INSTANTIATE_TEST_SUITE_P(
    Table, DayCountTest,
    ::testing::Values(
        DayCountCase{"NoSignatures", "000000", {}, StatusOnly, 0},
        DayCountCase{"CountRead", "000012", {{true, xAnswer(12, 67)}}, StatusAndCount, 12},
        DayCountCase{"ShortCountAnswer", "000012", {{true, xAnswer(12, 66)}}, StatusAndCount, 0},
        DayCountCase{"CountNotAnswered", "000012", {NoAnswer}, StatusAndCount, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(StatusCommandsTest, ANewLastZReadsItsRecordAndKeepsTheStatusAnswerForTheDayCount) {
    // The Z record read replaces the answer text; the day mark must still be the status one.
    ZFields z;
    z.zNo = 58;
    z.yymmdd = "240306";
    z.hhnn = "2100";
    // A status answer has its day mark at 20-25 too, after 1 + 4 + 3 + 6 + 4 + 1 = 19 characters,
    // so a mark taken from this block would read 12 and bring an X0001. The literal is split
    // because a hex escape takes in every hex digit that follows: unsplit, \xC3 would swallow
    // a000012.
    z.ds =
        "\xD5\xD0\xCF\xC3"
        "a000012" +
        QByteArray(29, 'a');  // 20-25 of the block: 000012
    StatusFields s;
    s.lastZ = 58;
    StatusFields before;
    before.lastZ = 57;
    connectTo(*device, messages, before);
    device->answers = {{true, statusAnswerText(s)}, {true, zBlock500(z)}};

    EXPECT_TRUE(device->readStatus());
    // 58 is not the 57 held, so its record is read, as the range 0058 to 0058.
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"S", ""}, {"I", "00580058"}}));
    EXPECT_EQ(device->state().daySignatures, 0);
    // The new record is dated 2024-03-06 21:00: a day later to the minute the report is due.
    EXPECT_TRUE(lastZRecordWithinADayOf(*device, "240307", "2059"));
    EXPECT_FALSE(lastZRecordWithinADayOf(*device, "240307", "2100"));
}

TEST_F(StatusCommandsTest, AStatusWithSignaturesAsksForTheCountEvenIfTheZRecordLooksEmpty) {
    ZFields z;
    z.zNo = 58;
    // The reverse case: a mark taken from this block would be zeros and skip the X0001 that the
    // status mark 000003 calls for.
    z.ds =
        "\xD5\xD0\xCF\xC3"
        "a000000" +
        QByteArray(29, 'a');  // 20-25 of the block: 000000
    StatusFields s;
    s.lastZ = 58;
    s.dayMark = "000003";
    // Nothing read yet, as at connection.
    device->answers = {{true, statusAnswerText(s)}, {true, zBlock500(z)}, {true, xAnswer(3, 67)}};

    EXPECT_TRUE(device->readStatus());
    EXPECT_EQ(device->commands(), (std::vector<QByteArray>{"S", "I", "X0001"}));
    EXPECT_EQ(device->state().daySignatures, 3);
}

TEST_F(StatusCommandsTest, AnUnansweredStatusChangesNothing) {
    // Connected at Z 12 with slots 4, 5 and 6 and eight signatures counted today.
    StatusFields before;
    before.lastZ = 12;
    before.slotDigits = seedingSlots(4, 5, 6);
    before.dayMark = "000008";
    connectTo(*device, messages, before);
    device->answers = {{true, statusAnswerText(before)}, {true, xAnswer(8, 67)}};
    ASSERT_TRUE(device->readStatus());
    const DateTime lastZDate = device->state().lastZDate;
    // With a date of 0 the comparison after the failed reads would prove little.
    ASSERT_NE(lastZDate, 0);
    device->sent.clear();
    // Serves the first read; by the second the script is empty, which is silence as well.
    device->answers = {NoAnswer};

    EXPECT_FALSE(device->readStatus());
    EXPECT_FALSE(device->refreshStatus());
    // One S for each read: silence brings no repeat and no further command.
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"S", ""}, {"S", ""}}));
    EXPECT_EQ(device->state().lastZ, 12);
    EXPECT_EQ(device->state().nextZ, 13);
    EXPECT_EQ(device->state().lastZDate, lastZDate);
    EXPECT_EQ(device->state().daySignatures, 8);
    EXPECT_EQ(signSlotNow(*device), 4);
    EXPECT_EQ(headerSlotNow(*device), 6);
}

// An error answer holds no status: read as one it would give a last Z of 0, an empty memory.
TEST_F(StatusCommandsTest, AnErrorAnswerIsNoStatus) {
    StatusFields before;
    before.lastZ = 12;
    connectTo(*device, messages, before);
    const DateTime lastZDate = device->state().lastZDate;
    // A code past a byte's range reads as 0, and its digits could pass for a last Z.
    device->answers = {{true, "#092", 92}, {true, "#092", 92}, {true, "#7680", 0}};

    // Error 92 answers this read and the next, yet the messages below hold it once.
    EXPECT_FALSE(device->readStatus());
    EXPECT_FALSE(device->refreshStatus());
    EXPECT_FALSE(device->refreshStatus());
    EXPECT_EQ(device->commands(), (std::vector<QByteArray>{"S", "S", "S"}));
    // Cut as a status, "#7680" would give a last Z of 7680, from its characters 2 to 5.
    EXPECT_EQ(device->state().lastZ, 12);
    EXPECT_EQ(device->state().lastZDate, lastZDate);
    // The printer's errors are announced, and no field was converted.
    EXPECT_EQ(messages.messages(),
              (std::vector<MessageCapture::Message>{
                  {QStringLiteral("(92) Τέλος χαρτιού"), MessageKind::Warning},
                  {QStringLiteral("(768) άγνωστος κωδικός"), MessageKind::Warning}}));
}

struct RefreshCase {
    const char* name;
    QByteArray answer;
    bool refreshed;
};

class RefreshStatusTest : public ::testing::TestWithParam<RefreshCase>,
                          public DriverHarness<Fp500> {};

// The read of the fiscal memory takes its range from the refresh: only a last Z in digits will do.
TEST_P(RefreshStatusTest, NeedsTheLastZInDigits) {
    StatusFields before;
    before.lastZ = 12;
    connectTo(*device, messages, before);
    device->answers = {{true, GetParam().answer}};
    EXPECT_EQ(device->refreshStatus().hasValue(), GetParam().refreshed);
    if (!GetParam().refreshed) {
        EXPECT_EQ(device->state().lastZ, 12);
    }
}

// The last Z is characters 2 to 5. "0005" has only three of them, and "-057" could convert to a
// number but is not four digits. A last Z of 0 is a valid result, so success shows in
// `hasValue()`, not in the number.
INSTANTIATE_TEST_SUITE_P(Table, RefreshStatusTest,
                         ::testing::Values(RefreshCase{"NoZReportYet", "00000000", true},
                                           RefreshCase{"LastZ57", "00057000", true},
                                           RefreshCase{"TooShortForTheLastZ", "0005", false},
                                           RefreshCase{"LettersInTheLastZ", "000A7000", false},
                                           RefreshCase{"SignInTheLastZ", "0-057000", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusCommandsTest, AShortStatusDecodesMissingFieldsAsZeroAndGoesOn) {
    StatusFields before;
    before.lastZ = 57;
    connectTo(*device, messages, before);
    device->answers = {{true, "1"}, {true, "0000"}, NoAnswer};  // S, I for Z 0, X0001

    // Unlike `refreshStatus()`, which refuses an answer without a last Z, `readStatus()` takes the
    // missing field as 0 and succeeds.
    EXPECT_TRUE(device->readStatus());
    EXPECT_EQ(device->state().lastZ, 0);
    EXPECT_EQ(device->state().nextZ, 1);
    EXPECT_EQ(device->state().lastZDate, 0);
    // Z 0 differs from the 57 held, so a record is asked for. A missing day mark does not pass for
    // 000000, so the count is asked for too.
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"S", ""}, {"I", "00000000"}, {"X0001", ""}}));
    EXPECT_FALSE(messages.messages().empty());
    EXPECT_TRUE(fiscalFlagNow(*device));
    // A missing slot digit counts as 0, hence slot 1.
    EXPECT_EQ(signSlotNow(*device), 1);
    EXPECT_EQ(headerSlotNow(*device), 1);
    EXPECT_EQ(zSlotAfterStatus(*device, "1"), 1);
}

struct SerialCase {
    const char* name;
    Answer answer;
    bool result;
    QByteArray serial;
};

class SerialNumberTest : public ::testing::TestWithParam<SerialCase>,
                         public DriverHarness<Fp500> {};

TEST_P(SerialNumberTest, TheSerialIsTheFirstElevenCharactersOfAnErrorFreeAnswer) {
    const SerialCase& c = GetParam();
    // An earlier serial number shows whether a refused answer leaves the old one in place.
    device->answers = {{true, "OLDSERIAL00"}};
    ASSERT_TRUE(device->readSerialNumber());
    device->sent.clear();
    device->answers = {c.answer};
    EXPECT_EQ(device->readSerialNumber().hasValue(), c.result);
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"K", ""}}));
    EXPECT_EQ(device->state().serialNumber, c.serial);
}

// A twelfth character is dropped, ten are too few, and an error code refuses even a text long
// enough to hold a serial number.
INSTANTIATE_TEST_SUITE_P(
    Table, SerialNumberTest,
    ::testing::Values(SerialCase{"Read", {true, "CAS12345678\x41"}, true, "CAS12345678"},
                      SerialCase{"ExactlyEleven", {true, "CAS12345678"}, true, "CAS12345678"},
                      SerialCase{"Short", {true, "CAS1234567"}, false, "OLDSERIAL00"},
                      SerialCase{
                          "DeviceError", {true, "CAS12345678\x41", 21}, false, "OLDSERIAL00"},
                      SerialCase{"NoAnswer", NoAnswer, false, "OLDSERIAL00"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
