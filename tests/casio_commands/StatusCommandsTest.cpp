#include <gtest/gtest.h>

#include "tests/casio_commands/ScriptedDriver.h"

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
    device->FLastZ = 57;
    device->FDaySignatures = 7;
    device->answers = {{true, StatusAnswerText(s)}};

    EXPECT_TRUE(device->ReadStatus());

    EXPECT_EQ(device->sent, (std::vector<Sent>{{"S", ""}}));
    EXPECT_TRUE(device->FFiscalFlag);
    EXPECT_EQ(device->FLastZ, 57);
    EXPECT_EQ(device->FNextZ, 58);
    EXPECT_EQ(Stamp(device->FLastZDate), "2024-03-06 00:30:00");
    EXPECT_EQ(device->FSignSlot, 1);
    EXPECT_EQ(device->FZSlot, 1);
    EXPECT_EQ(device->FHeaderSlot, 9);
    EXPECT_EQ(device->FDaySignatures, 0);
    EXPECT_TRUE(messages.Messages().empty());
}

struct SlotSeedCase {
    const char* name;
    QByteArray digits;
    int sign, z, header;
    size_t numberErrors;
};

class SlotSeedTest : public ::testing::TestWithParam<SlotSeedCase>, public DriverHarness<Fp500> {};

TEST_P(SlotSeedTest, SlotsAreTheDigitPlusOneWithNineGivingOne) {
    const SlotSeedCase& c = GetParam();
    StatusFields s;
    s.slotDigits = c.digits;
    device->FLastZ = s.lastZ;
    device->answers = {{true, StatusAnswerText(s)}};
    ASSERT_TRUE(device->ReadStatus());
    EXPECT_EQ(device->FSignSlot, c.sign);
    EXPECT_EQ(device->FZSlot, c.z);
    EXPECT_EQ(device->FHeaderSlot, c.header);
    EXPECT_EQ(messages.Messages().size(), c.numberErrors);
}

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

QByteArray XAnswer(int day, qsizetype length) {
    SignatureFieldsText x;
    x.tail = Digits(day, 4);
    return SignatureAnswerText(x).left(length);
}

TEST_P(DayCountTest, TheDayCountComesFromTheMarkOrFromX0001) {
    const DayCountCase& c = GetParam();
    StatusFields s;
    s.dayMark = c.dayMark;
    device->FLastZ = s.lastZ;
    device->FDaySignatures = 99;
    device->answers = {{true, StatusAnswerText(s)}};
    for (const Answer& a : c.xAnswers) device->answers.push_back(a);

    EXPECT_TRUE(device->ReadStatus());  // whatever the day count read gave
    EXPECT_EQ(device->sent, c.sent);
    EXPECT_EQ(device->FDaySignatures, c.daySignatures);
}

const std::vector<Sent> StatusOnly{{"S", ""}};
const std::vector<Sent> StatusAndCount{{"S", ""}, {"X0001", ""}};

INSTANTIATE_TEST_SUITE_P(
    Table, DayCountTest,
    ::testing::Values(
        DayCountCase{"NoSignatures", "000000", {}, StatusOnly, 0},
        DayCountCase{"CountRead", "000012", {{true, XAnswer(12, 67)}}, StatusAndCount, 12},
        DayCountCase{"ShortCountAnswer", "000012", {{true, XAnswer(12, 66)}}, StatusAndCount, 0},
        DayCountCase{"CountNotAnswered", "000012", {NoAnswer}, StatusAndCount, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(StatusCommandsTest, ANewLastZReadsItsRecordAndKeepsTheStatusAnswerForTheDayCount) {
    // The Z record read replaces the answer text; the day mark must still be the status one.
    ZFields z;
    z.zNo = 58;
    z.yymmdd = "240306";
    z.hhnn = "2100";
    z.ds =
        "\xD5\xD0\xCF\xC3"
        "a000012" +
        QByteArray(29, 'a');  // 20-25 of the block: 000012
    StatusFields s;
    s.lastZ = 58;
    device->FLastZ = 57;
    device->answers = {{true, StatusAnswerText(s)}, {true, ZBlock500(z)}};

    EXPECT_TRUE(device->ReadStatus());
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"S", ""}, {"I", "00580058"}}));
    EXPECT_EQ(Stamp(device->FLastZRecordDate), "2024-03-06 21:00:00");
    EXPECT_EQ(device->FDaySignatures, 0);
}

TEST_F(StatusCommandsTest, AStatusWithSignaturesAsksForTheCountEvenIfTheZRecordLooksEmpty) {
    ZFields z;
    z.zNo = 58;
    z.ds =
        "\xD5\xD0\xCF\xC3"
        "a000000" +
        QByteArray(29, 'a');  // 20-25 of the block: 000000
    StatusFields s;
    s.lastZ = 58;
    s.dayMark = "000003";
    device->FLastZ = -1;  // as at connection
    device->answers = {{true, StatusAnswerText(s)}, {true, ZBlock500(z)}, {true, XAnswer(3, 67)}};

    EXPECT_TRUE(device->ReadStatus());
    EXPECT_EQ(device->Commands(), (std::vector<QByteArray>{"S", "I", "X0001"}));
    EXPECT_EQ(device->FDaySignatures, 3);
}

TEST_F(StatusCommandsTest, AnUnansweredStatusChangesNothing) {
    device->FLastZ = 12;
    device->FNextZ = 13;
    device->FSignSlot = 4;
    device->FZSlot = 5;
    device->FHeaderSlot = 6;
    device->FLastZDate = 1234.5;
    device->FDaySignatures = 8;
    device->answers = {NoAnswer};

    EXPECT_FALSE(device->ReadStatus());
    EXPECT_FALSE(device->RefreshStatus());
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"S", ""}, {"S", ""}}));
    EXPECT_EQ(device->FLastZ, 12);
    EXPECT_EQ(device->FNextZ, 13);
    EXPECT_EQ(device->FSignSlot, 4);
    EXPECT_EQ(device->FZSlot, 5);
    EXPECT_EQ(device->FHeaderSlot, 6);
    EXPECT_EQ(device->FLastZDate, 1234.5);
    EXPECT_EQ(device->FDaySignatures, 8);
}

TEST_F(StatusCommandsTest, AShortStatusDecodesMissingFieldsAsZeroAndGoesOn) {
    device->FLastZ = 57;
    device->answers = {{true, "1"}, {true, "0000"}, NoAnswer};  // S, I for Z 0, X0001

    EXPECT_TRUE(device->ReadStatus());
    EXPECT_TRUE(device->FFiscalFlag);
    EXPECT_EQ(device->FLastZ, 0);
    EXPECT_EQ(device->FNextZ, 1);
    EXPECT_EQ(device->FLastZDate, 0);
    EXPECT_EQ(device->FSignSlot, 1);
    EXPECT_EQ(device->FZSlot, 1);
    EXPECT_EQ(device->FHeaderSlot, 1);
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"S", ""}, {"I", "00000000"}, {"X0001", ""}}));
    EXPECT_FALSE(messages.Messages().empty());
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
    device->FSerialNumber = "OLD";
    device->answers = {c.answer};
    EXPECT_EQ(device->ReadSerialNumber(), c.result);
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"K", ""}}));
    EXPECT_EQ(device->FSerialNumber, c.serial);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialNumberTest,
    ::testing::Values(SerialCase{"Read", {true, "CAS12345678\x41"}, true, "CAS12345678"},
                      SerialCase{"ExactlyEleven", {true, "CAS12345678"}, true, "CAS12345678"},
                      SerialCase{"Short", {true, "CAS1234567"}, false, "OLD"},
                      SerialCase{"DeviceError", {true, "CAS12345678\x41", 21, 5}, false, "OLD"},
                      SerialCase{"NoAnswer", NoAnswer, false, "OLD"}),
    [](const auto& info) { return info.param.name; });

TEST_F(StatusCommandsTest, ResetStatusClearsAReportedErrorOnlyAfterAGoodStatusRead) {
    device->FLastZ = 57;
    device->FLastError = 21;
    device->FConnectionState = csDeviceError;
    device->answers = {NoAnswer};
    EXPECT_FALSE(device->ResetStatus());
    EXPECT_EQ(device->FLastError, 21);
    EXPECT_EQ(device->FConnectionState, csDeviceError);

    device->answers = {{true, StatusAnswerText({}), 0, csDeviceError}};
    EXPECT_TRUE(device->ResetStatus());
    EXPECT_EQ(device->FLastError, 0);
    EXPECT_EQ(device->FConnectionState, csReady);
    EXPECT_EQ(device->Commands(), (std::vector<QByteArray>{"S", "S"}));
}

TEST_F(StatusCommandsTest, ClearExtraInfoEmptiesTheTextAndSendsNothing) {
    device->FExtraInfo = "extra";
    EXPECT_FALSE(device->ClearExtraInfo());
    EXPECT_TRUE(device->FExtraInfo.isEmpty());
    EXPECT_TRUE(device->sent.empty());
}

}  // namespace
