#include <optional>
#include <string>
#include <vector>

#include "casio/CasioStatusTexts.h"
#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"

namespace {

using Message = MessageCapture::Message;
using Messages = std::vector<Message>;

const QString ZDue =
    QStringLiteral("Έχουν περάσει 24 ώρες από το τελευταίο Ζ\r\nΥποχρεωτική έκδοση δελτίου Ζ");
const QString CmosReset = QStringLiteral("Μηδενισμός μνήμης CMOS");
const QString NeedsInitialize = QStringLiteral("Απαιτείται Initialize");
const QString NumberError = QStringLiteral("Σφάλμα στη μετατροπή του αριθμού");
const QString DateError = QStringLiteral("Σφάλμα στη μετατροπή της ημερομηνίας:");

Message Warning(const QString& text) {
    return {text, MessageKind::Warning};
}

// ---- Reading an answer's status ----

// The device as an answer finds it.
struct Before {
    std::int32_t lastError = 0;
    QString lastErrorText;
    std::uint8_t connectionState = csReady;
    bool flag8 = false;
    bool flag10 = false;
    bool fiscalFlag = false;
    TDateTime lastZDate = 0;
    TDateTime lastZRecordDate = 0;
    std::int32_t lastZ = 0;
};

struct After {
    int deviceError;
    QByteArray responseData;
    std::int32_t lastError;
    QString lastErrorText;
    std::uint8_t connectionState;
    bool flag8;
    bool flag10;
    Messages shown;
};

struct StatusCase {
    std::string name;
    QByteArray command;
    int kind;
    QByteArray text;  // the answer after its 15-byte head
    Before before;
    After after;
};

class ParseResponseStatusTest : public CasioTest,
                                public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ParseResponseStatusTest, ReadsTheAnswer) {
    const StatusCase& c = GetParam();
    device->FLastError = c.before.lastError;
    device->FLastErrorText = c.before.lastErrorText;
    device->FConnectionState = c.before.connectionState;
    device->FStatusFlags[sfCmosReset] = c.before.flag8;
    device->FStatusFlags[sfZReportDue] = c.before.flag10;
    device->FFiscalFlag = c.before.fiscalFlag;
    device->FLastZDate = c.before.lastZDate;
    device->FLastZRecordDate = c.before.lastZRecordDate;
    device->FLastZ = c.before.lastZ;
    device->FResponseFlags.fill(true);
    device->FLastFrame = QByteArray(15, 'h') + c.text;

    device->ParseResponseStatus(c.kind, 15, c.command);

    EXPECT_EQ(device->FDeviceError, c.after.deviceError);
    EXPECT_EQ(device->FResponseData, c.after.responseData);
    EXPECT_EQ(device->FLastError, c.after.lastError);
    EXPECT_EQ(device->FLastErrorText, c.after.lastErrorText);
    EXPECT_EQ(device->FConnectionState, c.after.connectionState);
    StatusFlags flags{};
    flags[sfCmosReset] = c.after.flag8;
    flags[sfZReportDue] = c.after.flag10;
    EXPECT_EQ(device->FResponseFlags, flags);
    EXPECT_EQ(device->FStatusFlags, flags);
    EXPECT_EQ(messages.Messages(), c.after.shown);
}

const TDateTime Day = At(2025, 5, 10, 12, 0);

INSTANTIATE_TEST_SUITE_P(
    Answers, ParseResponseStatusTest,
    ::testing::Values(
        StatusCase{"ErrorAnswerIsShownAndRecorded",
                   "F001",
                   1,
                   "#021",
                   {},
                   {21,
                    "1",
                    21,
                    NeedsInitialize,
                    csDeviceError,
                    false,
                    false,
                    {Warning("(21) " + NeedsInitialize)}}},
        StatusCase{"RepeatedErrorIsNeitherShownNorRecorded",
                   "F001",
                   1,
                   "#021",
                   Before{21, "earlier", csNotInitialised},
                   {21, "1", 21, "earlier", csNotInitialised, false, false, {}}},
        StatusCase{"Code123IsSilentForF",
                   "F001",
                   1,
                   "123",
                   {},
                   {123, "", 123, "", csDeviceError, false, false, {}}},
        StatusCase{"Code123IsSilentForZ",
                   "Z1",
                   1,
                   "#123xyz",
                   {},
                   {123, "3xyz", 123, "", csDeviceError, false, false, {}}},
        StatusCase{"Code123IsSilentForK",
                   "K",
                   1,
                   "#123",
                   {},
                   {123, "#123", 123, "", csDeviceError, false, false, {}}},
        StatusCase{"Code123IsShownWithItsPrefixForB",
                   "B0101",
                   1,
                   "123",
                   {},
                   {123, "", 123, "", csDeviceError, false, false, {Warning("(123) ")}}},
        StatusCase{"Code14IsNoError",
                   "I",
                   1,
                   "014",
                   Before{21, "old", csDeviceError},
                   {0, "", 0, "", csReady, false, false, {}}},
        StatusCase{"ZeroStatusFieldIsCutOff",
                   "F001",
                   1,
                   "000ABC",
                   Before{0, "old", csNotInitialised},
                   {0, "ABC", 0, "", csReady, false, false, {}}},
        StatusCase{"NonNumericStatusFieldIsNoErrorButIsCutOff",
                   "F001",
                   1,
                   "1x3ABC",
                   {},
                   {0, "ABC", 0, "", csReady, false, false, {}}},
        StatusCase{"BlanksAreNoNumber",
                   "F001",
                   1,
                   " 21ABC",
                   {},
                   {0, "ABC", 0, "", csReady, false, false, {}}},
        StatusCase{"StatusAnswerKeepsItsFirstCharacters",
                   "S",
                   1,
                   "012345",
                   {},
                   {0, "012345", 0, "", csReady, false, false, {}}},
        StatusCase{"ErrorInAStatusAnswer",
                   "S",
                   1,
                   "#092",
                   {},
                   {92,
                    "#092",
                    92,
                    QStringLiteral("Τέλος χαρτιού"),
                    csDeviceError,
                    false,
                    false,
                    {Warning(QStringLiteral("(92) Τέλος χαρτιού"))}}},
        StatusCase{"ShortErrorCode",
                   "S",
                   0,
                   "#5",
                   {},
                   {5, "#5", 5, "", csDeviceError, false, false, {Warning("(5) ")}}},
        StatusCase{"Error10ShowsItsTextAndRaisesTheFlag",
                   "F001",
                   1,
                   "010",
                   {},
                   {10, "", 10, ZDue, csDeviceError, false, true, {Warning("(10) " + ZDue)}}},
        StatusCase{"ADayAfterTheLastZRaisesFlag10",
                   "F001",
                   1,
                   "000",
                   Before{0, "", csReady, false, false, false, Day + 1.0, Day, 5},
                   {0, "", 0, ZDue, csReady, false, true, {Warning(ZDue)}}},
        StatusCase{"LessThanADayRaisesNothing",
                   "F001",
                   1,
                   "000",
                   Before{0, "", csReady, false, false, false, Day + 0.999, Day, 5},
                   {0, "", 0, "", csReady, false, false, {}}},
        StatusCase{"WithoutAZReportOnlyCode10RaisesFlag10",
                   "F001",
                   1,
                   "000",
                   Before{0, "", csReady, false, false, false, Day + 3.0, Day, 0},
                   {0, "", 0, "", csReady, false, false, {}}},
        StatusCase{"FlagStillSetIsNotShownAgain",
                   "F001",
                   1,
                   "000",
                   Before{0, "", csReady, false, true, false, Day + 2.0, Day, 5},
                   {0, "", 0, "", csReady, false, true, {}}},
        StatusCase{"CmosResetRises",
                   "F001",
                   1,
                   "000",
                   Before{0, "", csReady, false, false, true},
                   {0, "", 0, CmosReset, csReady, true, false, {Warning(CmosReset)}}},
        StatusCase{"Flags8And10RiseTogether",
                   "F001",
                   1,
                   "000",
                   Before{0, "", csReady, false, false, true, Day + 1.5, Day, 5},
                   {0, "", 0, ZDue, csReady, true, true, {Warning(ZDue)}}},
        StatusCase{
            "ErrorHidesRisingFlagMessages",
            "F001",
            1,
            "091",
            Before{0, "", csReady, false, false, true},
            {91,
             "",
             91,
             QStringLiteral("Παρουσιάσθηκε πρόβλημα στην εκτυπωτική κεφαλή"),
             csDeviceError,
             true,
             false,
             {Warning(QStringLiteral("(91) Παρουσιάσθηκε πρόβλημα στην εκτυπωτική κεφαλή"))}}},
        StatusCase{
            "NothingAfterTheHead", "F001", 1, "", {}, {0, "", 0, "", csReady, false, false, {}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(CasioTest, TheNeutralEvaluationClearsAnErrorAndKeepsTheFrame) {
    device->FLastFrame = PrinterFrame("#021");
    device->FLastError = 21;
    device->FConnectionState = csDeviceError;
    device->ParseResponseStatus(0, 0, "-");
    EXPECT_EQ(device->FDeviceError, 0);
    EXPECT_EQ(device->FResponseData, device->FLastFrame);
    EXPECT_EQ(device->FLastError, 0);
    EXPECT_EQ(device->FConnectionState, csReady);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CasioTest, AnErrorIsShownOnceAndAFlagOnceWhileItStaysSet) {
    const auto answer = [&](const QByteArray& text) {
        device->FLastFrame = QByteArray(15, 'h') + text;
        device->ParseResponseStatus(1, 15, "F001");
    };
    answer("010");
    answer("010");
    // The flag was stored set with the error, so the next clean answer announces nothing.
    device->FLastZDate = Day + 2;
    device->FLastZRecordDate = Day;
    device->FLastZ = 3;
    answer("000");
    EXPECT_EQ(device->FConnectionState, csReady);
    EXPECT_EQ(device->FLastErrorText, QString());
    device->FFiscalFlag = true;
    answer("000");
    answer("000");
    EXPECT_EQ(device->FLastErrorText, QString());
    EXPECT_EQ(messages.Messages(), (Messages{Warning("(10) " + ZDue), Warning(CmosReset)}));
}

// ---- Messages of rising flags ----

struct FlagCase {
    std::string name;
    std::vector<int> now;
    std::vector<int> before;
    QString message;
};

class RisingFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(RisingFlagTest, TheLastRisingFlagInOrderSpeaks) {
    StatusFlags now{};
    StatusFlags before{};
    for (int flag : GetParam().now) now[flag] = true;
    for (int flag : GetParam().before) before[flag] = true;
    EXPECT_EQ(RisingFlagMessage(now, before), GetParam().message);
}

const QString NearlyFull = QStringLiteral(
    "Δεν υπάρχει αρκετός χώρος στη φορολογική μνήμη.\r\nθα χρειαστεί σύντομα αντικατάσταση");
const QString Reloaded = QStringLiteral("Επαναφόρτωση μνήμης CMOS");
const QString NoRoom =
    QStringLiteral("Δεν υπάρχει χώρος για περισσότερες υπογραφές\r\nΥποχρεωτική έκδοση δελτίου Ζ");

INSTANTIATE_TEST_SUITE_P(
    Order, RisingFlagTest,
    ::testing::Values(FlagCase{"None", {}, {}, {}},
                      FlagCase{"FlagsWithoutText", {0, 1, 2, 3, 4, 5, 7}, {}, {}},
                      FlagCase{"Nine", {9}, {}, NearlyFull}, FlagCase{"Six", {6}, {}, Reloaded},
                      FlagCase{"Eleven", {11}, {}, NoRoom},
                      FlagCase{"NineAfterEight", {8, 9}, {}, NearlyFull},
                      FlagCase{"SixAfterNine", {9, 6}, {}, Reloaded},
                      FlagCase{"ElevenAfterSix", {6, 11}, {}, NoRoom},
                      FlagCase{"TenLast", {6, 8, 9, 10, 11}, {}, ZDue},
                      FlagCase{"OnlyRisingOnesCount", {6, 9}, {6}, NearlyFull},
                      FlagCase{"SetBeforeIsSilent", {11}, {11}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(DeviceErrorText, CodesWithoutTextAreEmpty) {
    EXPECT_EQ(DeviceErrorText(10), ZDue);
    EXPECT_EQ(DeviceErrorText(103),
              QStringLiteral("Λανθασμένος χαρακτήρας στην μεταφορά δεδομένων στο Φορολ.Μηχ/σμό"));
    EXPECT_EQ(DeviceErrorText(14), QString());
    EXPECT_EQ(DeviceErrorText(123), QString());
}

// ---- Numbers ----

struct NumberCase {
    std::string name;
    QByteArray text;
    std::optional<std::int32_t> value;  // nullopt: the conversion fails
};

class StrToIntSafeTest : public CasioTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(StrToIntSafeTest, ConvertsDecimalOrWarns) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(device->StrToIntSafe(c.text), c.value.value_or(0));
    EXPECT_EQ(messages.Messages(), c.value ? Messages{} : Messages{Warning(NumberError)});
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntSafeTest,
                         ::testing::Values(NumberCase{"Plain", "123", 123},
                                           NumberCase{"LeadingZeros", "0042", 42},
                                           NumberCase{"Negative", "-45", -45},
                                           NumberCase{"Plus", "+7", 7},
                                           NumberCase{"Largest", "2147483647", 2147483647},
                                           NumberCase{"Smallest", "-2147483648", -2147483647 - 1},
                                           NumberCase{"TooLarge", "2147483648", std::nullopt},
                                           NumberCase{"Huge", "99999999999999999999", std::nullopt},
                                           NumberCase{"Empty", "", std::nullopt},
                                           NumberCase{"SignOnly", "-", std::nullopt},
                                           NumberCase{"LeadingBlank", " 12", std::nullopt},
                                           NumberCase{"TrailingBlank", "12 ", std::nullopt},
                                           NumberCase{"LetterAfterDigits", "12a", std::nullopt},
                                           NumberCase{"Hex", "0x1F", std::nullopt},
                                           NumberCase{"DelphiHex", "$1F", std::nullopt}),
                         [](const auto& info) { return info.param.name; });

// ---- Date-times ----

struct StampCase {
    std::string name;
    int currentYear;
    QByteArray text;
    std::optional<TDateTime> value;  // nullopt: the conversion fails
    QString separated;               // shown with the failure
};

class DeviceDateTimeTest : public CasioTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(DeviceDateTimeTest, ConvertsTheStamp) {
    const StampCase& c = GetParam();
    SetNowSource([year = c.currentYear] { return At(year, 6, 15, 8, 0); });
    EXPECT_EQ(device->DeviceDateTime(c.text), c.value.value_or(0));
    const Messages expected =
        c.value ? Messages{} : Messages{{DateError + c.separated, MessageKind::Error}};
    EXPECT_EQ(messages.Messages(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, DeviceDateTimeTest,
    ::testing::Values(
        StampCase{"Year99In2000", 2000, "311299235900", At(1999, 12, 31, 23, 59), {}},
        StampCase{"Year99In2025", 2025, "311299235900", At(1999, 12, 31, 23, 59), {}},
        StampCase{"Year99In2049", 2049, "311299235900", At(1999, 12, 31, 23, 59), {}},
        StampCase{"Year05", 2025, "010105120000", At(2005, 1, 1, 12), {}},
        StampCase{"LastYearOfTheWindow", 2025, "010174000000", At(2074, 1, 1), {}},
        StampCase{"FirstYearOfTheWindow", 2025, "010175000000", At(1975, 1, 1), {}},
        StampCase{"Seconds", 2025, "290224010203", At(2024, 2, 29, 1, 2, 3), {}},
        StampCase{"Day32", 2025, "320199120000", std::nullopt, "32/01/99 12:00:00"},
        StampCase{"NoFebruary29", 2025, "290223000000", std::nullopt, "29/02/23 00:00:00"},
        StampCase{"Hour24", 2025, "311299240000", std::nullopt, "31/12/99 24:00:00"},
        StampCase{"Minute60", 2025, "311299236000", std::nullopt, "31/12/99 23:60:00"},
        StampCase{"Month0", 2025, "010099000000", std::nullopt, "01/00/99 00:00:00"},
        StampCase{"Blank", 2025, "31129923590 ", std::nullopt, "31/12/99 23:59:0 "},
        StampCase{"TooShort", 2025, "3112992359", std::nullopt, "31/12/99 23:59:"},
        StampCase{"PrinterBytesReadAsGreek", 2025, "31129923590\xC1", std::nullopt,
                  QStringLiteral("31/12/99 23:59:0Α")},
        StampCase{"Empty", 2025, "", std::nullopt, "::/ /"},
        StampCase{"TooLong", 2025, "3112992359000", std::nullopt, "31/12/99 23:59:000"}),
    [](const auto& info) { return info.param.name; });

TEST_F(CasioTest, DecodeStampAddsAnHourForFlag2) {
    SetNowSource([] { return At(2025, 1, 1); });
    constexpr double Millisecond = 1.0 / 86'400'000;
    EXPECT_NEAR(device->DecodeStamp("31", "12", "99", "2330", "2"), At(2000, 1, 1, 0, 30),
                Millisecond);
    EXPECT_NEAR(device->DecodeStamp("31", "12", "99", "2330", "02"), At(2000, 1, 1, 0, 30),
                Millisecond);
    EXPECT_EQ(device->DecodeStamp("31", "12", "99", "2330", "1"), At(1999, 12, 31, 23, 30));
    EXPECT_TRUE(messages.Messages().empty());
    // A flag that does not convert says so and adds nothing.
    EXPECT_EQ(device->DecodeStamp("31", "12", "99", "2330", ""), At(1999, 12, 31, 23, 30));
    EXPECT_EQ(messages.Messages(), Messages{Warning(NumberError)});
}

TEST_F(CasioTest, DecodeStampKeepsAFailedDateAtZero) {
    SetNowSource([] { return At(2025, 1, 1); });
    EXPECT_EQ(device->DecodeStamp("32", "12", "99", "2330", "2"), 0);
    EXPECT_EQ(messages.Messages(),
              (Messages{{DateError + "32/12/99 23:30:00", MessageKind::Error}}));
}

}  // namespace
