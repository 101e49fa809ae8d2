/*
 * Checks how the driver interprets what the printer reports: the status at the front of an answer,
 * the messages of newly set flags, and the numbers and date stamps in the data. The status tests
 * call evaluateAnswer directly with a hand-built earlier state, and one of them feeds each result
 * back in as the state for the next answer. The number and stamp tests go through the fixture's
 * device and compare both the returned value and the captured messages, since a failed conversion
 * returns zero and is told apart by its message. Stamp tests set the clock first, because
 * two-digit years are resolved against the current year.
 */
#include <optional>
#include <string>
#include <vector>

#include "casio/AnswerStatus.h"
#include "casio/CasioStatusTexts.h"
#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"

using namespace korvalen;

namespace {

using Message = MessageCapture::Message;
using Messages = std::vector<Message>;

// Shared by two routes: device error 10 has this text, and so does the flag for a due Z report
// when it rises without an error. Only the error route puts "(10) " in front.
const QString ZDue =
    QStringLiteral("Έχουν περάσει 24 ώρες από το τελευταίο Ζ\r\nΥποχρεωτική έκδοση δελτίου Ζ");
const QString CmosReset = QStringLiteral("Μηδενισμός μνήμης CMOS");
const QString NeedsInitialize = QStringLiteral("Απαιτείται Initialize");
const QString NumberError = QStringLiteral("Σφάλμα στη μετατροπή του αριθμού");
// Only the start of the message; the tests append the stamp with its separators, directly after
// the colon.
const QString DateError = QStringLiteral("Σφάλμα στη μετατροπή της ημερομηνίας:");

Message warning(const QString& text) {
    return {text, MessageKind::Warning};
}

// ---- Reading an answer's status ----

// The device as an answer finds it.
struct Before {
    // Cases fill these fields by position, so reordering or inserting one silently shifts the
    // values in the tables below.
    std::int32_t lastError = 0;
    QString lastErrorText;
    // Not handed to evaluateAnswer by statusBefore; it serves as the expected state when the
    // evaluation leaves the connection alone.
    ConnectionState connectionState = ConnectionState::Ready;
    bool flag8 = false;
    bool flag10 = false;
    // Set in a case, this makes the evaluation raise flag 8, the CMOS reset flag.
    bool fiscalFlag = false;
    // The Z report becomes due when this lies at least 1.0, a full day, after lastZRecordDate and
    // lastZ is not 0. Day + 1.0 against Day raises flag 10, Day + 0.999 does not.
    DateTime lastZDate = 0;
    DateTime lastZRecordDate = 0;
    // Zero stands for no Z report yet: the case with 0 raises nothing even though three days
    // separate the dates.
    std::int32_t lastZ = 0;
};

// What the evaluation must yield, filled by position like Before. The flags are the full state
// after the answer, not just the ones that rose.
struct After {
    int deviceError;
    // The text left after the status field is cut off, or the whole text for commands whose
    // answers have no such field.
    QByteArray responseData;
    std::int32_t lastError;
    QString lastErrorText;
    ConnectionState connectionState = ConnectionState::NotConnected;
    bool flag8;
    bool flag10;
    Messages shown;
};

// One answer with the state it meets and the state it must leave. The command is part of the input
// because it decides whether the text starts with a status field and whether code 123 is reported:
// F, Z and K keep silent about it, B shows it. In the silent cases the code is still recorded and
// the connection still goes to DeviceError.
struct StatusCase {
    std::string name;
    QByteArray command;
    QByteArray text;  // the answer after its head
    Before before;
    After after;
};

// Copies a case into the evaluation's input. Only flags 8 and 10 are carried over; the other flags
// keep the values StatusBefore starts with.
StatusBefore statusBefore(const Before& before) {
    StatusBefore status;
    status.lastError = before.lastError;
    status.lastErrorText = before.lastErrorText;
    status.statusFlags[StatusFlag::CmosReset] = before.flag8;
    status.statusFlags[StatusFlag::ZReportDue] = before.flag10;
    status.fiscalFlag = before.fiscalFlag;
    status.lastZDate = before.lastZDate;
    status.lastZRecordDate = before.lastZRecordDate;
    status.lastZ = before.lastZ;
    return status;
}

// The messages an evaluation has the driver show: its one warning, or none.
Messages shownBy(const AnswerStatus& status) {
    return status.message.isEmpty() ? Messages{} : Messages{warning(status.message)};
}

// Needs no device or port, because evaluateAnswer gets everything it depends on as arguments.
class EvaluateAnswerTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(EvaluateAnswerTest, ReadsTheAnswer) {
    const StatusCase& c = GetParam();
    const AnswerStatus status = evaluateAnswer(c.command, c.text, statusBefore(c.before));

    EXPECT_EQ(status.deviceError, c.after.deviceError);
    EXPECT_EQ(status.data, c.after.responseData);
    EXPECT_EQ(status.lastError, c.after.lastError);
    EXPECT_EQ(status.lastErrorText, c.after.lastErrorText);
    // An evaluation may return no connection state, meaning the present one stands. The repeated
    // error 21 shows this: the state remains NotInitialised instead of moving to DeviceError.
    EXPECT_EQ(status.connectionState.value_or(c.before.connectionState), c.after.connectionState);
    // The whole set is compared, so a case also fails if the evaluation raises a flag other than 8
    // or 10.
    StatusFlags flags{};
    flags[StatusFlag::CmosReset] = c.after.flag8;
    flags[StatusFlag::ZReportDue] = c.after.flag10;
    EXPECT_EQ(status.flags, flags);
    EXPECT_EQ(shownBy(status), c.after.shown);
    // The separate code lookup has to agree with the full evaluation, although it sees nothing of
    // the earlier state.
    EXPECT_EQ(answerErrorCode(c.command, c.text), c.after.deviceError);
}

// A fixed base for the due-date cases. DateTime counts in days, so adding 1.0 moves it by exactly
// 24 hours and 0.999 stays about a minute and a half short.
const DateTime Day = at(2025, 5, 10, 12, 0);

INSTANTIATE_TEST_SUITE_P(
    Answers, EvaluateAnswerTest,
    ::testing::Values(
        StatusCase{"ErrorAnswerIsShownAndRecorded",
                   "F001",
                   "#021",
                   {},
                   {21,
                    "1",
                    21,
                    NeedsInitialize,
                    ConnectionState::DeviceError,
                    false,
                    false,
                    {warning("(21) " + NeedsInitialize)}}},
        StatusCase{"RepeatedErrorIsNeitherShownNorRecorded",
                   "F001",
                   "#021",
                   Before{21, "earlier", ConnectionState::NotInitialised},
                   {21, "1", 21, "earlier", ConnectionState::NotInitialised, false, false, {}}},
        StatusCase{"Code123IsSilentForF",
                   "F001",
                   "123",
                   {},
                   {123, "", 123, "", ConnectionState::DeviceError, false, false, {}}},
        StatusCase{"Code123IsSilentForZ",
                   "Z1",
                   "#123xyz",
                   {},
                   {123, "3xyz", 123, "", ConnectionState::DeviceError, false, false, {}}},
        StatusCase{"Code123IsSilentForK",
                   "K",
                   "#123",
                   {},
                   {123, "#123", 123, "", ConnectionState::DeviceError, false, false, {}}},
        StatusCase{"Code123IsShownWithItsPrefixForB",
                   "B0101",
                   "123",
                   {},
                   {123,
                    "",
                    123,
                    "",
                    ConnectionState::DeviceError,
                    false,
                    false,
                    {warning("(123) άγνωστος κωδικός")}}},
        // The code as the printer wrote it: cut to a byte, 256 and 768 would read as no error
        // and 999 as the code 231.
        StatusCase{"ErrorAnswer256IsAnError",
                   "F001",
                   "#256",
                   {},
                   {256,
                    "6",
                    256,
                    "",
                    ConnectionState::DeviceError,
                    false,
                    false,
                    {warning("(256) άγνωστος κωδικός")}}},
        StatusCase{"StatusField768IsAnError",
                   "F001",
                   "768ABC",
                   {},
                   {768,
                    "ABC",
                    768,
                    "",
                    ConnectionState::DeviceError,
                    false,
                    false,
                    {warning("(768) άγνωστος κωδικός")}}},
        StatusCase{"IdentityAnswer999IsAnError",
                   "K",
                   "#999",
                   {},
                   {999,
                    "#999",
                    999,
                    "",
                    ConnectionState::DeviceError,
                    false,
                    false,
                    {warning("(999) άγνωστος κωδικός")}}},
        StatusCase{"ErrorAnswer270IsNotCode14",
                   "I",
                   "#270",
                   {},
                   {270,
                    "0",
                    270,
                    "",
                    ConnectionState::DeviceError,
                    false,
                    false,
                    {warning("(270) άγνωστος κωδικός")}}},
        StatusCase{"Code14IsNoError",
                   "I",
                   "014",
                   Before{21, "old", ConnectionState::DeviceError},
                   {0, "", 0, "", ConnectionState::Ready, false, false, {}}},
        StatusCase{"ZeroStatusFieldIsCutOff",
                   "F001",
                   "000ABC",
                   Before{0, "old", ConnectionState::NotInitialised},
                   {0, "ABC", 0, "", ConnectionState::Ready, false, false, {}}},
        StatusCase{"NonNumericStatusFieldIsNoErrorButIsCutOff",
                   "F001",
                   "1x3ABC",
                   {},
                   {0, "ABC", 0, "", ConnectionState::Ready, false, false, {}}},
        StatusCase{"BlanksAreNoNumber",
                   "F001",
                   " 21ABC",
                   {},
                   {0, "ABC", 0, "", ConnectionState::Ready, false, false, {}}},
        StatusCase{"StatusAnswerKeepsItsFirstCharacters",
                   "S",
                   "012345",
                   {},
                   {0, "012345", 0, "", ConnectionState::Ready, false, false, {}}},
        StatusCase{"ErrorInAStatusAnswer",
                   "S",
                   "#092",
                   {},
                   {92,
                    "#092",
                    92,
                    QStringLiteral("Τέλος χαρτιού"),
                    ConnectionState::DeviceError,
                    false,
                    false,
                    {warning(QStringLiteral("(92) Τέλος χαρτιού"))}}},
        StatusCase{"ShortErrorCode",
                   "S",
                   "#5",
                   {},
                   {5,
                    "#5",
                    5,
                    "",
                    ConnectionState::DeviceError,
                    false,
                    false,
                    {warning("(5) άγνωστος κωδικός")}}},
        StatusCase{"Error10ShowsItsTextAndRaisesTheFlag",
                   "F001",
                   "010",
                   {},
                   {10,
                    "",
                    10,
                    ZDue,
                    ConnectionState::DeviceError,
                    false,
                    true,
                    {warning("(10) " + ZDue)}}},
        StatusCase{"ADayAfterTheLastZRaisesFlag10",
                   "F001",
                   "000",
                   Before{0, "", ConnectionState::Ready, false, false, false, Day + 1.0, Day, 5},
                   {0, "", 0, ZDue, ConnectionState::Ready, false, true, {warning(ZDue)}}},
        StatusCase{"LessThanADayRaisesNothing",
                   "F001",
                   "000",
                   Before{0, "", ConnectionState::Ready, false, false, false, Day + 0.999, Day, 5},
                   {0, "", 0, "", ConnectionState::Ready, false, false, {}}},
        StatusCase{"WithoutAZReportOnlyCode10RaisesFlag10",
                   "F001",
                   "000",
                   Before{0, "", ConnectionState::Ready, false, false, false, Day + 3.0, Day, 0},
                   {0, "", 0, "", ConnectionState::Ready, false, false, {}}},
        StatusCase{"FlagStillSetIsNotShownAgain",
                   "F001",
                   "000",
                   Before{0, "", ConnectionState::Ready, false, true, false, Day + 2.0, Day, 5},
                   {0, "", 0, "", ConnectionState::Ready, false, true, {}}},
        StatusCase{
            "CmosResetRises",
            "F001",
            "000",
            Before{0, "", ConnectionState::Ready, false, false, true},
            {0, "", 0, CmosReset, ConnectionState::Ready, true, false, {warning(CmosReset)}}},
        StatusCase{"Flags8And10RiseTogether",
                   "F001",
                   "000",
                   Before{0, "", ConnectionState::Ready, false, false, true, Day + 1.5, Day, 5},
                   {0, "", 0, ZDue, ConnectionState::Ready, true, true, {warning(ZDue)}}},
        StatusCase{
            "ErrorHidesRisingFlagMessages",
            "F001",
            "091",
            Before{0, "", ConnectionState::Ready, false, false, true},
            {91,
             "",
             91,
             QStringLiteral("Παρουσιάσθηκε πρόβλημα στην εκτυπωτική κεφαλή"),
             ConnectionState::DeviceError,
             true,
             false,
             {warning(QStringLiteral("(91) Παρουσιάσθηκε πρόβλημα στην εκτυπωτική κεφαλή"))}}},
        StatusCase{"NothingAfterTheHead",
                   "F001",
                   "",
                   {},
                   {0, "", 0, "", ConnectionState::Ready, false, false, {}}}),
    [](const auto& info) { return info.param.name; });

// An answer without a status field and without an error answer's mark clears an earlier error and
// keeps its text whole.
TEST(EvaluateAnswer, AStatusAnswerWithoutAnErrorClearsAnEarlierOne) {
    // A complete frame serves as the text, so it begins with the header byte AA and the # lies
    // further in, where it must not count as an error mark.
    const QByteArray frame = printerFrame("#021");
    StatusBefore before;
    before.lastError = 21;
    const AnswerStatus status = evaluateAnswer("S", frame, before);
    EXPECT_EQ(status.deviceError, 0);
    EXPECT_EQ(status.data, frame);
    EXPECT_EQ(status.lastError, 0);
    // Stricter than the table test: the evaluation has to return Ready itself, and an absent state
    // would fail here.
    EXPECT_EQ(status.connectionState, ConnectionState::Ready);
    EXPECT_TRUE(status.message.isEmpty());
}

// Answers one after another, each read against what the one before it left.
TEST(EvaluateAnswer, AnErrorIsShownOnceAndAFlagOnceWhileItStaysSet) {
    // Carries the error, its text and the flags from one answer to the next, the way a driver
    // would between commands. The dates, lastZ and fiscalFlag are changed by hand between answers.
    StatusBefore state;
    Messages shown;
    ConnectionState connection = ConnectionState::Ready;
    // Feeds one answer in and stores its outcome. Without writing the flags back, a flag that
    // stays set would look newly risen and be announced again.
    const auto answer = [&](const QByteArray& text) {
        const AnswerStatus status = evaluateAnswer("F001", text, state);
        state.lastError = status.lastError;
        state.lastErrorText = status.lastErrorText;
        state.statusFlags = status.flags;
        // An absent state keeps the previous one, as after the second "010", which repeats an
        // error already recorded.
        connection = status.connectionState.value_or(connection);
        for (const Message& message : shownBy(status)) shown.push_back(message);
    };
    answer("010");
    // Same code as lastError, so nothing is shown and the stored text stays as it was.
    answer("010");
    // The flag was stored set with the error, so the next clean answer announces nothing.
    state.lastZDate = Day + 2;
    state.lastZRecordDate = Day;
    // Must not be 0, or the two days between the dates would not make the Z report due and the
    // next answer would not test a flag that stays set.
    state.lastZ = 3;
    answer("000");
    EXPECT_EQ(connection, ConnectionState::Ready);
    // The clean answer clears the text of error 10 even though the flag belonging to it is still
    // set.
    EXPECT_EQ(state.lastErrorText, QString());
    state.fiscalFlag = true;
    // Flag 8 rises here and its message is shown; the second call finds it already set, shows
    // nothing and clears the text again.
    answer("000");
    answer("000");
    EXPECT_EQ(state.lastErrorText, QString());
    // Five answers leave two messages: error 10 with its number, then the CMOS reset without one.
    EXPECT_EQ(shown, (Messages{warning("(10) " + ZDue), warning(CmosReset)}));
}

// ---- Messages of rising flags ----

struct FlagCase {
    std::string name;
    // Flag numbers used as indexes into StatusFlags; their order in the list has no effect,
    // because the test turns them into set or clear entries.
    std::vector<int> now;
    std::vector<int> before;
    QString message;
};

class RisingFlagTest : public ::testing::TestWithParam<FlagCase> {};

// A flag counts as rising when it is set now and was clear before. One message at most comes out,
// so when several rise together their rank decides which text is seen.
TEST_P(RisingFlagTest, TheLastRisingFlagInOrderSpeaks) {
    StatusFlags now{};
    StatusFlags before{};
    for (int flag : GetParam().now) now[flag] = true;
    for (int flag : GetParam().before) before[flag] = true;
    EXPECT_EQ(risingFlagMessage(now, before), GetParam().message);
}

// Message of flag 9.
const QString NearlyFull = QStringLiteral(
    "Δεν υπάρχει αρκετός χώρος στη φορολογική μνήμη.\r\nθα χρειαστεί σύντομα αντικατάσταση");
// Message of flag 6.
const QString Reloaded = QStringLiteral("Επαναφόρτωση μνήμης CMOS");
// Message of flag 11; its second line is the same demand for a Z report that ends the text of flag
// 10.
const QString NoRoom =
    QStringLiteral("Δεν υπάρχει χώρος για περισσότερες υπογραφές\r\nΥποχρεωτική έκδοση δελτίου Ζ");

// The rank is not numeric: the pairs show 9 winning over 8, 6 over 9 and 11 over 6, and 10 beats
// them all. With 6 and 9 set now but 6 set before, only 9 rises, so its text appears although 6
// ranks higher. Flags 0 to 5 and 7 have no text and yield an empty message.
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
    EXPECT_EQ(deviceErrorText(10), ZDue);
    EXPECT_EQ(deviceErrorText(103),
              QStringLiteral("Λανθασμένος χαρακτήρας στην μεταφορά δεδομένων στο Φορολ.Μηχ/σμό"));
    // Having no text does not by itself silence a code: 123 in an answer to B is shown with its
    // number and the words for an unknown code. Code 14, in contrast, counts as no error in an
    // answer to I.
    EXPECT_EQ(deviceErrorText(14), QString());
    EXPECT_EQ(deviceErrorText(123), QString());
}

// ---- Numbers ----

struct NumberCase {
    std::string name;
    QByteArray text;
    std::optional<std::int32_t> value;  // nullopt: the conversion fails
};

// CasioTest supplies the device under test and the capture of the messages it shows.
class StrToIntSafeTest : public CasioTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(StrToIntSafeTest, ConvertsDecimalOrWarns) {
    const NumberCase& c = GetParam();
    // A failed conversion returns 0, the same value a valid zero would give, so the message check
    // below is what proves the failure.
    EXPECT_EQ(device_->toIntOrZero(c.text), c.value.value_or(0));
    EXPECT_EQ(messages_.messages(), c.value ? Messages{} : Messages{warning(NumberError)});
}

// Only an optional sign and decimal digits pass; blanks on either side, trailing letters and both
// hex notations fail. The limits are those of 32 bits: 2147483647 converts and 2147483648 does
// not. The smallest value is written as a subtraction because the literal 2147483648 does not fit
// a 32-bit int before the minus is applied.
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
    // The year the clock is set to; it decides the century of the stamp's two-digit year.
    int currentYear;
    // Twelve digits in the order day, month, year, hour, minute, second, two for each.
    QByteArray text;
    std::optional<DateTime> value;  // nullopt: the conversion fails
    QString separated;              // shown with the failure
};

class DeviceDateTimeTest : public CasioTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(DeviceDateTimeTest, ConvertsTheStamp) {
    const StampCase& c = GetParam();
    // The clock has to be set before the conversion reads it. The year is captured by value, so
    // the clock function does not depend on the case staying alive.
    setNowSource([year = c.currentYear] { return at(year, 6, 15, 8, 0); });
    EXPECT_EQ(device_->deviceDateTime(c.text), c.value.value_or(0));
    // A bad stamp is reported as an Error, whereas a bad number is only a Warning.
    const Messages expected =
        c.value ? Messages{} : Messages{{DateError + c.separated, MessageKind::Error}};
    EXPECT_EQ(messages_.messages(), expected);
}

// The year cases fit a window from 50 years before the current year to 49 after it: in 2025 that
// is 1975 to 2074, so 74 reads as 2074 and 75 as 1975. In 2049 the window starts at 1999, which
// makes 99 its lowest year. Values out of range are refused, not rolled over: 24:00:00 does not
// become the next day, and 29/02/23 fails because 2023 is no leap year. The failure text keeps the
// bad input, so a stamp that is too long shows "000" as its seconds, and the byte C1 appears as a
// Greek capital alpha.
INSTANTIATE_TEST_SUITE_P(
    Stamps, DeviceDateTimeTest,
    ::testing::Values(
        StampCase{"Year99In2000", 2000, "311299235900", at(1999, 12, 31, 23, 59), {}},
        StampCase{"Year99In2025", 2025, "311299235900", at(1999, 12, 31, 23, 59), {}},
        StampCase{"Year99In2049", 2049, "311299235900", at(1999, 12, 31, 23, 59), {}},
        StampCase{"Year05", 2025, "010105120000", at(2005, 1, 1, 12), {}},
        StampCase{"LastYearOfTheWindow", 2025, "010174000000", at(2074, 1, 1), {}},
        StampCase{"FirstYearOfTheWindow", 2025, "010175000000", at(1975, 1, 1), {}},
        StampCase{"Seconds", 2025, "290224010203", at(2024, 2, 29, 1, 2, 3), {}},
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

// The added hour carries through the whole date: 23:30 on 31 December 1999 becomes 00:30 on 1
// January 2000. The flag is read as a number, so "2" and "02" do the same.
TEST_F(CasioTest, DecodeStampAddsAnHourForFlag2) {
    setNowSource([] { return at(2025, 1, 1); });
    // One millisecond as a fraction of a day. An hour is 1/24 of a day, which a double cannot hold
    // exactly, so the sums are compared with this tolerance.
    constexpr double Millisecond = 1.0 / 86'400'000;
    EXPECT_NEAR(device_->decodeStamp("31", "12", "99", "2330", "2"), at(2000, 1, 1, 0, 30),
                Millisecond);
    EXPECT_NEAR(device_->decodeStamp("31", "12", "99", "2330", "02"), at(2000, 1, 1, 0, 30),
                Millisecond);
    // Nothing is added for flag 1, so the result can be compared exactly.
    EXPECT_EQ(device_->decodeStamp("31", "12", "99", "2330", "1"), at(1999, 12, 31, 23, 30));
    EXPECT_TRUE(messages_.messages().empty());
    // A flag that does not convert says so and adds nothing.
    EXPECT_EQ(device_->decodeStamp("31", "12", "99", "2330", ""), at(1999, 12, 31, 23, 30));
    // The list was still empty before the last call, so this one warning comes from the flag that
    // did not convert.
    EXPECT_EQ(messages_.messages(), Messages{warning(NumberError)});
}

TEST_F(CasioTest, DecodeStampKeepsAFailedDateAtZero) {
    setNowSource([] { return at(2025, 1, 1); });
    // The flag asks for an extra hour, but a failed date must stay exactly 0; adding the hour
    // would return 1/24, which looks like a real time.
    EXPECT_EQ(device_->decodeStamp("32", "12", "99", "2330", "2"), 0);
    // The time is passed as "2330" only, and the message shows it with seconds of 00. The flag
    // converts, so the date error is the only message.
    EXPECT_EQ(messages_.messages(),
              (Messages{{DateError + "32/12/99 23:30:00", MessageKind::Error}}));
}

}  // namespace
