/*
 * Checks the Casio drivers above the line: which commands and data each operation sends, what it
 * makes of the answers and how the driver's own state changes. A test first seeds the driver with
 * a printed status through connectTo, then queues answers or installs a responder, calls one
 * operation and compares `sent`, the outputs and the state. The state carries over between calls:
 * the sign, Z and header slots, the last Z number and the day's signature counts decide what the
 * next command looks like. The Z report tests replace the queue with a small simulated printer,
 * because there the driver repeats commands until the printer's state has moved.
 */
#include <gtest/gtest.h>

#include "tests/casio_commands/ScriptedDriver.h"

using namespace korvalen;

namespace {

// Command strings and data, byte for byte, with a printer that never answers.

struct CommandCase {
    // `sent` lists the follow-up commands too. An operation such as a status read may send a
    // second command on its own, and that one is recorded even though it gets no answer.
    const char* name;
    std::function<void(Fp500&)> run;
    std::vector<Sent> sent;
};

class CommandStringTest : public ::testing::TestWithParam<CommandCase>,
                          public DriverHarness<Fp500> {};

TEST_P(CommandStringTest, SendsTheCommandAndItsData) {
    StatusFields status;
    // A last Z of 57 is what makes the 58 in the LastZRecord case a new one. The header slot 4 set
    // below shows up as the digit in "M4".
    status.lastZ = 57;
    status.slotDigits = seedingSlots(1, 1, 4);
    connectTo(*device, messages, status);
    GetParam().run(*device);
    EXPECT_EQ(device->sent, GetParam().sent);
}

// Numbers are padded to a least width but never cut: function 1 gives "001" and 1234 stays whole,
// Z 12345 to 3 gives "12345" and "0003". Reports put "0001" before a range of Z numbers and "0002"
// before a range of dates. Dates keep two digits of the year and lose their time, so 31 December
// 1999 becomes "991231" and 2 January 2000 becomes "000102".
INSTANTIATE_TEST_SUITE_P(
    Table, CommandStringTest,
    ::testing::Values(
        CommandCase{"SelectFunction1", [](Fp500& d) { d.selectFunction(1); }, {{"F", "001"}}},
        CommandCase{
            "SelectFunctionWide", [](Fp500& d) { d.selectFunction(1234); }, {{"F", "1234"}}},
        CommandCase{"Status", [](Fp500& d) { d.readStatus(); }, {{"S", ""}}},
        CommandCase{"SerialNumber", [](Fp500& d) { d.readSerialNumber(); }, {{"K", ""}}},
        // A status with signatures of the day asks their count.
        CommandCase{"DaySignatureCount",
                    [](Fp500& d) {
                        StatusFields s;
                        s.dayMark = "000001";
                        // Only the status is answered. The count or record command that the driver
                        // sends after it runs into the empty queue, which is enough here, since
                        // the test looks at what was sent.
                        d.answers = {{true, statusAnswerText(s)}};
                        d.readStatus();
                    },
                    {{"S", ""}, {"X0001", ""}}},
        // A status with a new last Z asks its record.
        CommandCase{"LastZRecord",
                    [](Fp500& d) {
                        StatusFields s;
                        s.lastZ = 58;
                        d.answers = {{true, statusAnswerText(s)}};
                        d.readStatus();
                    },
                    {{"S", ""}, {"I", "00580058"}}},
        CommandCase{"ZRange", [](Fp500& d) { d.readZRange(1, 3); }, {{"I", "00010003"}}},
        CommandCase{"ZRangeWide", [](Fp500& d) { d.readZRange(12345, 3); }, {{"I", "123450003"}}},
        CommandCase{"HeaderChanges", [](Fp500& d) { d.readHeaderChangeList(); }, {{"L", ""}}},
        CommandCase{"Faults", [](Fp500& d) { d.readFaultList(); }, {{"N", ""}}},
        CommandCase{"WriteHeaderLines", [](Fp500& d) { d.writeHeaderLines(""); }, {{"M4", ""}}},
        CommandCase{"Signature", [](Fp500& d) { d.readSignature(12); }, {{"X0012", ""}}},
        CommandCase{
            "ReportByZ", [](Fp500& d) { d.printReportByZ(1, 25); }, {{"B", "000100010025"}}},
        CommandCase{
            "ReportByDate",
            [](Fp500& d) { d.printReportByDate(at(2024, 3, 5, 18, 0), at(2024, 3, 7, 0, 0)); },
            {{"B", "0002240305240307"}}},
        CommandCase{
            "ReportByDateAcrossCenturies",
            [](Fp500& d) { d.printReportByDate(at(1999, 12, 31, 0, 0), at(2000, 1, 2, 0, 0)); },
            {{"B", "0002991231000102"}}}),
    [](const auto& info) { return info.param.name; });

TEST(ReportCommands, ReturnTheTransactionsResult) {
    DriverHarness<Fp500> h;
    // Consumed in order, one per call below. The third member of an answer is the device's error
    // code: 123 still makes the first report true, and only the missing answer makes the second
    // false.
    h.device->answers = {{true, "", 123}, NoAnswer, {true, ""}};
    EXPECT_TRUE(h.device->printReportByZ(1, 2));  // a device error is the caller's to see
    EXPECT_FALSE(h.device->printReportByDate(at(2024, 3, 5, 0, 0), at(2024, 3, 6, 0, 0)));
    EXPECT_TRUE(h.device->selectFunction(1));
}

// Header lines.

struct SetHeaderCase {
    // `lines` is the whole text as the caller passes it, with its CR LF line ends; `data` is what
    // must reach the printer behind "M2".
    const char* name;
    QByteArray lines;
    QByteArray data;
};

class SetHeaderTest : public ::testing::TestWithParam<SetHeaderCase>,
                      public DriverHarness<Fp500> {};

QByteArray padded(const QByteArray& text) {
    // Fills up to 24 characters but does not shorten: leftJustified leaves a longer text as it is,
    // so an expected field that must be cut has to be written out by hand.
    return text.leftJustified(24, ' ');
}

QByteArray twelveLines(const std::vector<QByteArray>& even) {
    QByteArray text;
    for (size_t i = 0; i < 6; ++i)
        text += "odd " + QByteArray::number(qulonglong(i)) + "\r\n" + even[i] + "\r\n";
    return text;
}

const std::vector<QByteArray> SixLines{"FIRST", "SECOND", "THIRD", "FOURTH", "FIFTH", "SIXTH"};

INSTANTIATE_TEST_SUITE_P(
    Table, SetHeaderTest,
    ::testing::Values(SetHeaderCase{"TwelveLines", twelveLines(SixLines),
                                    padded("FIRST") + padded("SECOND") + padded("THIRD") +
                                        padded("FOURTH") + padded("FIFTH") + padded("SIXTH")},
                      SetHeaderCase{"CutAndPadded",
                                    "\r\n123456789012345678901234567890\r\n\r\nABCDE\r\n",
                                    "123456789012345678901234" + padded("ABCDE")},
                      SetHeaderCase{"CodePageBytesKept", "\r\n\xC5\xD4\xC1\xC9\xD1\xC5\xC9\xC1\r\n",
                                    padded("\xC5\xD4\xC1\xC9\xD1\xC5\xC9\xC1")},
                      SetHeaderCase{"NoLineEnd", "just one line", ""},
                      SetHeaderCase{"LastLineNeedsItsLineEnd", "odd\r\nEVEN", ""},
                      SetHeaderCase{"PastTwelveIgnored",
                                    twelveLines(SixLines) + "odd\r\nSEVENTH\r\n",
                                    padded("FIRST") + padded("SECOND") + padded("THIRD") +
                                        padded("FOURTH") + padded("FIFTH") + padded("SIXTH")}),
    [](const auto& info) { return info.param.name; });

TEST_P(SetHeaderTest, SendsTheEvenLinesAsTwentyFourCharacterFields) {
    StatusFields status;
    status.slotDigits = seedingSlots(1, 1, 2);
    connectTo(*device, messages, status);
    device->answers = {{true, ""}};
    EXPECT_TRUE(device->writeHeaderLines(GetParam().lines));
    // The command goes out even when no line qualifies, then with empty data. The slot 2 seeded
    // above becomes the digit of "M2".
    EXPECT_EQ(device->sent, (std::vector<Sent>{{"M2", GetParam().data}}));
}

struct HeaderSlotCase {
    const char* name;
    Answer answer;
    int slotBefore;
    bool result;
    int slotAfter;
};

class HeaderSlotTest : public ::testing::TestWithParam<HeaderSlotCase>,
                       public DriverHarness<Fp500> {};

// A device error still yields a value, so `result` is true while the slot stays at 4. Success of
// the call and advance of the slot are therefore separate expectations in the table.
TEST_P(HeaderSlotTest, TheSlotAdvancesOnlyOnAnErrorFreeAnswer) {
    const HeaderSlotCase& c = GetParam();
    StatusFields status;
    status.slotDigits = seedingSlots(1, 1, c.slotBefore);
    connectTo(*device, messages, status);
    device->answers = {c.answer};
    EXPECT_EQ(device->writeHeaderLines(twelveLines(SixLines)).hasValue(), c.result);
    EXPECT_EQ(headerSlotNow(*device), c.slotAfter);
}

// Slots run from 1 to 9: after 9 the next one is 1, not 0 or 10.
INSTANTIATE_TEST_SUITE_P(Table, HeaderSlotTest,
                         ::testing::Values(HeaderSlotCase{"Advances", {true, ""}, 4, true, 5},
                                           HeaderSlotCase{"NineGivesOne", {true, ""}, 9, true, 1},
                                           HeaderSlotCase{
                                               "DeviceError", {true, "", 11}, 4, true, 4},
                                           HeaderSlotCase{"NoAnswer", NoAnswer, 4, false, 4}),
                         [](const auto& info) { return info.param.name; });

// Each block is 152 bytes: a number of 4 digits, one of 2, six lines of 24 and two closing
// characters. Block 3 therefore starts at offset 304, its first line at 304 + 6 = 310 and its
// sixth at 310 + 5 * 24 = 430.
QByteArray headerAnswer(int blocks) {
    QByteArray answer;
    for (int b = 1; b <= blocks; ++b) {
        answer += digits(b, 4) + digits(b, 2);
        for (int line = 1; line <= 6; ++line)
            answer += padded("B" + QByteArray::number(b) + " LINE " + QByteArray::number(line));
        answer += "~~";
    }
    return answer;
}

TEST(GetHeaderLines, ReadsTheBlockOfTheHeaderSlotOnTheEvenLines) {
    DriverHarness<Fp500> h;
    StatusFields status;
    status.slotDigits = seedingSlots(1, 1, 3);
    connectTo(*h.device, h.messages, status);
    const QByteArray answer = headerAnswer(4);
    // Checks the helper's own layout before the driver is judged by it; an error in headerAnswer
    // would otherwise look like one in the driver.
    ASSERT_EQ(answer.mid(310, 24), padded("B3 LINE 1"));  // position 311
    ASSERT_EQ(answer.mid(430, 24), padded("B3 LINE 6"));  // position 431
    h.device->answers = {{true, answer}};
    const DeviceResult<QByteArray> lines = h.device->readHeaderLines();

    // The even lines carry the printer's text, still filled to 24 characters, and the odd ones
    // come back empty, so the result has the twelve-line shape that writeHeaderLines takes.
    QByteArray expected;
    for (int line = 1; line <= 6; ++line)
        expected += "\r\n" + padded("B3 LINE " + QByteArray::number(line)) + "\r\n";
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines.value(), expected);
    EXPECT_EQ(h.device->sent, (std::vector<Sent>{{"L", ""}}));
    // Reading does not move the slot on; only an accepted write does.
    EXPECT_EQ(headerSlotNow(*h.device), 3);
}

// `slot` 0 stands for a driver that has not read a status yet, and `sent` tells whether the
// failure came before or after the command.
struct GetHeaderFailure {
    const char* name;
    int slot;
    std::deque<Answer> answers;
    size_t sent;
};

class GetHeaderFailureTest : public ::testing::TestWithParam<GetHeaderFailure>,
                             public DriverHarness<Fp500> {};

TEST_P(GetHeaderFailureTest, Fails) {
    const GetHeaderFailure& c = GetParam();
    if (c.slot != 0) {  // no status read yet: no header slot
        StatusFields status;
        status.slotDigits = seedingSlots(1, 1, c.slot);
        connectTo(*device, messages, status);
    }
    device->answers = c.answers;
    EXPECT_FALSE(device->readHeaderLines());
    EXPECT_EQ(device->sent.size(), c.sent);
}

// NoSlotYet has a good answer waiting but sends nothing, since without a slot there is no block to
// pick. Two blocks end at byte 304, before block 3 begins. Block 3 with three bytes cut ends at
// 453, one short of the end of its sixth line at 454.
INSTANTIATE_TEST_SUITE_P(
    Table, GetHeaderFailureTest,
    ::testing::Values(GetHeaderFailure{"NoSlotYet", 0, {{true, headerAnswer(4)}}, 0},
                      GetHeaderFailure{"NoAnswer", 3, {NoAnswer}, 1},
                      GetHeaderFailure{"SlotBlockMissing", 3, {{true, headerAnswer(2)}}, 1},
                      GetHeaderFailure{"SlotBlockCut", 3, {{true, headerAnswer(3).chopped(3)}}, 1}),
    [](const auto& info) { return info.param.name; });

TEST(GetHeaderLines, ABlockWithoutItsLastTwoCharactersIsEnough) {
    DriverHarness<Fp500> h;
    StatusFields status;
    status.slotDigits = seedingSlots(1, 1, 3);
    connectTo(*h.device, h.messages, status);
    // The cut answer ends at byte 454, exactly behind the sixth line. Together with the
    // SlotBlockCut case, one byte shorter, this fixes the smallest answer that is accepted.
    h.device->answers = {{true, headerAnswer(3).chopped(2)}};
    const DeviceResult<QByteArray> lines = h.device->readHeaderLines();
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines.value().endsWith(padded("B3 LINE 6") + "\r\n"));
}

// Signing.

struct SignOutputs {
    // The defaults are values that no answer in these tests gives, so a field written by mistake
    // on a failure differs from a fresh SignOutputs. Distinct numbers also keep mixed-up fields
    // from passing unnoticed.
    QByteArray signature = "keep";
    std::int32_t day = -1;
    std::int32_t total = -2;
    DateTime when = 555.5;
    QByteArray serial = "keepserial";
    std::int32_t nextZ = -3;
    bool operator==(const SignOutputs&) const = default;
};

// The outputs stay as they were unless the operation gives its value.
bool taken(const DeviceResult<DocumentSignature>& result, SignOutputs& o) {
    if (!result) return false;
    const DocumentSignature& s = result.value();
    // The values follow the order in which SignOutputs declares its members. Day, total and next Z
    // share one type, so a change of that order would still compile and silently swap them.
    o = {s.signature, s.daySignatures, s.totalSignatures, s.signedAt, s.serialNumber, s.nextZ};
    return true;
}

bool sign(Fp500& d, const QByteArray& document, SignClosing closing, SignOutputs& o) {
    return taken(d.signDocument(document, closing), o);
}

bool readRecord(Fp500& d, int number, SignOutputs& o) {
    return taken(d.readSignature(number), o);
}

// Does not derive from a gtest class, so that it can be combined both with ::testing::Test and
// with TestWithParam without bringing in a second Test base.
class SignTest : public DriverHarness<Fp500> {
  public:
    SignTest() {
        StatusFields status;
        status.lastZ = 57;
        // Sign slot 3 is the starting point of the tests that do not call reachSignState, hence
        // the "H3" and "U311" they expect.
        status.slotDigits = seedingSlots(3, 1, 1);
        connectTo(*device, messages, status);
    }

    // Brings the driver to sign slot `slot` with `daySignatures` signed today and `counted` of
    // them confirmed by the last signing, as a printer does: a signing whose answer counts
    // `counted`, then a status read that seeds the slot and tells the day's count.
    void reachSignState(int slot, int daySignatures, int counted) {
        // The signing has to come first: its answer sets both the day's count and the confirmed
        // count to `counted`. The status read after it then replaces the slot and the day's count
        // but leaves the confirmed one, which is how the two can differ.
        SignatureFieldsText earlier;
        earlier.day = counted;
        device->answers = {{true, ""}, {true, signatureAnswerText(earlier)}};
        EXPECT_TRUE(device->signDocument("EARLIER", SignClosing::U));
        StatusFields status;
        // The same last Z as in the constructor. A new number would make the driver ask for the
        // record, and that request would use up the answer meant for the day's count.
        status.lastZ = 57;
        status.slotDigits = seedingSlots(slot, 1, 1);
        // The day mark makes the status read ask for the day's signatures. The second queued
        // answer carries that count as four digits in its tail.
        status.dayMark = "000001";
        SignatureFieldsText dayCount;
        dayCount.tail = digits(daySignatures, 4);
        device->answers = {{true, statusAnswerText(status)}, {true, signatureAnswerText(dayCount)}};
        EXPECT_TRUE(device->readStatus());
        EXPECT_EQ(device->state().daySignatures, daySignatures);
        // Removes the traces of the setup, so that the test compares only its own commands and
        // messages.
        device->sent.clear();
        device->answers.clear();
        messages.clear();
    }
};

struct SignSlotCase {
    const char* name;
    SignClosing closing;
    int slot;
    // signCountAtZ is handed to reachSignState as `counted`, the number of signatures already
    // confirmed.
    int daySignatures, signCountAtZ;
    std::vector<Sent> sent;
    int slotAfter;
    bool result;
};

class SignSlotTest : public ::testing::TestWithParam<SignSlotCase>, public SignTest {};

// `slotAfter` is the slot for the next document, not the one used here. The document and its
// closing command must name the same slot, so the digit behind "H" returns behind "T" or "U".
TEST_P(SignSlotTest, SendsTheDocumentAndItsClosingCommandOnTheSignSlot) {
    const SignSlotCase& c = GetParam();
    reachSignState(c.slot, c.daySignatures, c.signCountAtZ);
    device->answers = {{true, ""}, {true, signatureAnswerText({})}};
    SignOutputs o;
    EXPECT_EQ(sign(*device, "DOCUMENT", c.closing, o), c.result);
    EXPECT_EQ(device->sent, c.sent);
    EXPECT_EQ(signSlotNow(*device), c.slotAfter);
}

// A "T" signing with 5 signatures of which 4 are confirmed steps from slot 1 back to 9, signs
// there and advances to 1 again. With equal counts it signs in slot 3 and moves on to 4. A "U"
// signing ignores the difference: seeded with 9 it uses 9 and goes on to 1.
INSTANTIATE_TEST_SUITE_P(Table, SignSlotTest,
                         ::testing::Values(SignSlotCase{"StepsBackForUnconfirmedSignatures",
                                                        SignClosing::T,
                                                        1,
                                                        5,
                                                        4,
                                                        {{"H9", "DOCUMENT"}, {"T911", ""}},
                                                        1,
                                                        true},
                                           SignSlotCase{"ConfirmedCountKeepsTheSlot",
                                                        SignClosing::T,
                                                        3,
                                                        4,
                                                        4,
                                                        {{"H3", "DOCUMENT"}, {"T311", ""}},
                                                        4,
                                                        true},
                                           SignSlotCase{"UNeverStepsBack",
                                                        SignClosing::U,
                                                        9,
                                                        5,
                                                        4,
                                                        {{"H9", "DOCUMENT"}, {"U911", ""}},
                                                        1,
                                                        true}),
                         [](const auto& info) { return info.param.name; });

class SignDocumentTest : public ::testing::Test, public SignTest {};

TEST_F(SignDocumentTest, DecodesTheSignatureAndUpdatesTheDriver) {
    SignatureFieldsText s;
    s.yymmdd = "240305";
    s.hhnn = "0915";
    // This flag moves the time one hour on: 09:15 in the answer is expected as 10:15 below. The
    // same record with the default flag keeps 09:15 in ReadsARecordWithoutTouchingTheDriver.
    s.oneHourFlag = "2";
    s.day = 17;
    s.total = 4321;
    // The byte appended to the closing answer stands behind the fields and must not disturb their
    // decoding.
    device->answers = {{true, ""}, {true, signatureAnswerText(s) + "\x11"}};
    SignOutputs o;

    EXPECT_TRUE(sign(*device, "DOCUMENT", SignClosing::U, o));

    EXPECT_EQ(o.signature, signature40('s'));
    EXPECT_EQ(o.day, 17);
    EXPECT_EQ(o.total, 4321);
    EXPECT_EQ(stamp(o.when), "2024-03-05 10:15:00");
    EXPECT_EQ(o.serial, "CAS12345678");
    EXPECT_EQ(o.nextZ, 58);
    EXPECT_EQ(device->state().lastZDate, o.when);
    EXPECT_EQ(device->state().totalSignatures, 4321);
    EXPECT_EQ(device->state().daySignatures, 17);
    // The day's count is the confirmed one now: a "T" signing keeps the slot.
    EXPECT_EQ(signSlotNow(*device, SignClosing::T), signSlotNow(*device));
    EXPECT_EQ(device->state().nextZ, 58);
    // Signing does not close the day, so the last Z stays at 57 while the next one is 58.
    EXPECT_EQ(device->state().lastZ, 57);
}

// The caller receives the zeros as the printer sent them, but the driver does not take them over:
// its counts stay at 3 and 9 and its date stays that of the earlier signing.
TEST_F(SignDocumentTest, ZeroCountsAndAnUnreadableDateLeaveTheDriversValues) {
    SignatureFieldsText s;
    s.yymmdd = "000000";
    s.day = 0;
    s.total = 0;
    SignatureFieldsText earlier;
    earlier.day = 3;
    earlier.total = 9;
    device->answers = {{true, ""}, {true, signatureAnswerText(earlier)}};
    ASSERT_TRUE(device->signDocument("EARLIER", SignClosing::U));
    const DateTime lastZDate = device->state().lastZDate;
    // Without a real date here, the later comparison of lastZDate would also hold if the driver
    // had never stored one.
    ASSERT_NE(lastZDate, 0);
    device->answers = {{true, ""}, {true, signatureAnswerText(s)}};
    SignOutputs o;

    EXPECT_TRUE(sign(*device, "DOCUMENT", SignClosing::U, o));
    EXPECT_EQ(o.day, 0);
    EXPECT_EQ(o.total, 0);
    EXPECT_EQ(o.when, 0);
    EXPECT_EQ(device->state().lastZDate, lastZDate);
    EXPECT_EQ(device->state().totalSignatures, 9);
    EXPECT_EQ(device->state().daySignatures, 3);
    EXPECT_EQ(signSlotNow(*device, SignClosing::T),
              signSlotNow(*device));  // the count stays confirmed
}

struct SignFailureCase {
    const char* name;
    QByteArray document;
    std::deque<Answer> answers;
    size_t sent;
    // The slot that the next document would use. It tells whether the printer is taken to have
    // consumed slot 3.
    int slotAfter;
};

class SignFailureTest : public ::testing::TestWithParam<SignFailureCase>, public SignTest {};

TEST_P(SignFailureTest, FailsWithoutWritingTheOutputs) {
    const SignFailureCase& c = GetParam();
    device->answers = c.answers;
    SignOutputs o;
    EXPECT_FALSE(sign(*device, c.document, SignClosing::T, o));
    EXPECT_EQ(device->sent.size(), c.sent);
    EXPECT_EQ(signSlotNow(*device), c.slotAfter);
    EXPECT_EQ(o, SignOutputs{});
    EXPECT_EQ(device->state().daySignatures, 0);
}

// The slot moves from 3 to 4 once the closing command has been answered, even if the answer
// carries an error or is too short to decode. An unanswered document or closing command leaves it
// at 3. The header slot behaves differently and stays where it is on a device error.
INSTANTIATE_TEST_SUITE_P(
    Table, SignFailureTest,
    ::testing::Values(
        SignFailureCase{"EmptyDocument", "", {{true, ""}, {true, signatureAnswerText({})}}, 0, 3},
        SignFailureCase{"DocumentNotAnswered", "DOC", {NoAnswer}, 1, 3},
        SignFailureCase{"ClosingNotAnswered", "DOC", {{true, ""}, NoAnswer}, 2, 3},
        SignFailureCase{
            "DeviceError", "DOC", {{true, ""}, {true, signatureAnswerText({}), 21}}, 2, 4},
        SignFailureCase{
            // With the frame's checksum behind it, one byte short of the one-hour flag's end.
            "ShortAnswer",
            "DOC",
            {{true, ""}, {true, signatureAnswerText({}).left(62)}},
            2,
            4}),
    [](const auto& info) { return info.param.name; });

TEST_F(SignDocumentTest, AClosingUSignsInTheSameSlot) {
    device->answers = {{true, ""}, {true, signatureAnswerText({})}};
    SignOutputs o;
    EXPECT_TRUE(sign(*device, "DOCUMENT", SignClosing::U, o));
    // The slot advances only after the closing command, so both commands carry the 3. Advancing in
    // between would close a slot that holds no document.
    EXPECT_EQ(device->commands(), (std::vector<QByteArray>{"H3", "U311"}));
}

struct RecordReadCase {
    const char* name;
    Answer answer;
    bool result;
};

class SignatureRecordTest : public ::testing::TestWithParam<RecordReadCase>, public SignTest {};

TEST_P(SignatureRecordTest, ReadsARecordWithoutTouchingTheDriver) {
    const RecordReadCase& c = GetParam();
    // Copied before the read, because the checks at the end compare the state with what it was and
    // not with fixed numbers.
    const DeviceState before = device->state();
    device->answers = {c.answer};
    SignOutputs o;

    EXPECT_EQ(readRecord(*device, 7, o), c.result);

    // Starts from the untouched defaults, which is already the full expectation for a failed read.
    // Only a successful case fills in the values of the default record.
    SignOutputs expected;
    if (c.result) {
        expected.signature = c.answer.data.left(40);
        expected.day = 17;
        expected.total = 4321;
        expected.when = at(2024, 3, 5, 9, 15);
        expected.serial = "CAS12345678";
        expected.nextZ = 58;
    }
    // The times are compared as text down to the second, since a DateTime is a fraction of days
    // and may differ in its last digits. The next line then makes them equal, so that the
    // comparison of the whole struct does not fail on such a difference.
    EXPECT_EQ(stamp(o.when), stamp(expected.when));
    o.when = expected.when;
    EXPECT_EQ(o, expected);
    EXPECT_EQ(device->state().daySignatures, before.daySignatures);
    EXPECT_EQ(device->state().totalSignatures, before.totalSignatures);
    EXPECT_EQ(device->state().lastZDate, before.lastZDate);
}

// A zero as the first byte means failure even though the answer has its full length. The 39 bytes
// of ShortSignature are one short of the 40 that make a signature.
INSTANTIATE_TEST_SUITE_P(
    Table, SignatureRecordTest,
    ::testing::Values(RecordReadCase{"Read", {true, signatureAnswerText({})}, true},
                      RecordReadCase{
                          "ZeroByteFirst", {true, '\0' + signatureAnswerText({}).mid(1)}, false},
                      RecordReadCase{"ShortSignature", {true, signature40('s').left(39)}, false},
                      RecordReadCase{"NoAnswer", NoAnswer, false}),
    [](const auto& info) { return info.param.name; });

// Z report, against a printer simulated per command.

struct FakePrinter {
    // The number of the last Z report, raised by one with each "Z" command while zAdvances holds.
    // The driver learns of a new report only through this number in the status.
    int lastZ = 10;
    // The digit is one below the slot that the driver uses next: "4" here leads to the command
    // "Z5". The sign digit "3" in the status works the same way and seeds slot 4.
    QByteArray zSlotDigit = "4";
    QByteArray fiscal = "1";
    QByteArray clockDate = "240307", clockTime = "1200";
    bool statusAnswers = true;
    // When false, the printer still answers the "Z" command but keeps its number, so from the
    // answer alone the report looks issued.
    bool zAdvances = true;
    int readBackFailures = 0;  // "I" reads refused after a Z report
    bool fp700 = false;
    int zReports = 0;

    ZFields record(int zNo) const {
        ZFields z;
        z.zNo = zNo;
        z.yymmdd = "240307";
        z.hhnn = "1130";
        // The letter depends on the record's number, so reading record 10 in place of 11 gives
        // another signature ("k" and not "l"). The remainder of 20 keeps it within the alphabet,
        // and the second signature uses capitals to stay distinct from the first.
        z.ds = signature40(char('a' + zNo % 20));
        z.ds2 = signature40(char('A' + zNo % 20));
        return z;
    }

    Answer operator()(const QByteArray& cmd, const QByteArray& data) {
        switch (cmd.at(0)) {
            case 'S': {
                if (!statusAnswers) return NoAnswer;
                StatusFields s;
                s.fiscal = fiscal;
                s.lastZ = lastZ;
                s.slotDigits = "3" + zSlotDigit + "5";
                s.yymmdd = clockDate;
                s.hhnn = clockTime;
                return {true, statusAnswerText(s)};
            }
            case 'Z':
                ++zReports;
                if (zAdvances) ++lastZ;
                return {true, "\x33"};
            case 'I':
                // Refusals start only after a "Z" command, so a read before the report does not
                // use them up. The record that the status read fetches by itself afterwards does
                // count as one.
                if (zReports > 0 && readBackFailures > 0) {
                    --readBackFailures;
                    return NoAnswer;
                }
                // The data holds a range, such as "00110011", and only its first four digits are
                // used, so a request for several records would be answered with the first alone.
                return {true, fp700 ? zBlock700(record(data.left(4).toInt()))
                                    : zBlock500(record(data.left(4).toInt()))};
            default:
                return NoAnswer;
        }
    }
};

// What the status read announces when the last Z record lies a day or more behind the clock.
const MessageCapture::Message ZDue{QStringLiteral("Έχουν περάσει 24 ώρες από το τελευταίο Ζ\r\n"
                                                  "Υποχρεωτική έκδοση δελτίου Ζ"),
                                   MessageKind::Warning};

// Marked with values that no report gives, like SignOutputs, so that an untouched field can be
// recognised. `due` starts as true and is written by every successful call.
struct ZOut {
    QByteArray signature = "keep";
    QByteArray signature2 = "keep2";
    std::int32_t zNo = -1;
    DateTime when = 333.5;
    bool due = true;
};

// The outputs stay as they were unless the operation gives its value; a report that is due
// leaves them but `due`.
template <class Driver>
bool issueZ(Driver& d, ZReportGap gap, ZOut& o) {
    const DeviceResult<ZReportIssue> issue = d.issueZReport(gap);
    if (!issue) return false;
    o.due = issue.value().due;
    if (o.due) return true;
    const ZReportFields& report = issue.value().report;
    o.signature = report.signature;
    // Only a model with a second signature writes this field; on the others "keep2" remains, and
    // the Fp500 case relies on that.
    if (d.model().secondSignature) o.signature2 = report.signature2;
    o.zNo = report.zNo;
    o.when = report.zDateTime;
    return true;
}

// The printer's status as the fake printer answers it.
StatusFields statusOf(const FakePrinter& printer) {
    // Fills the same fields as the "S" branch of FakePrinter. The two have to stay in step, or the
    // driver would see a change in its first status read that the printer never made.
    StatusFields s;
    s.fiscal = printer.fiscal;
    s.lastZ = printer.lastZ;
    s.slotDigits = "3" + printer.zSlotDigit + "5";
    s.yymmdd = printer.clockDate;
    s.hhnn = printer.clockTime;
    return s;
}

// Connects the driver to `printer` and reads its last Z record, dated `lastZRecordDate`; from then
// on the printer answers.
template <class Driver>
void prepare(Driver& d, MessageCapture& messages, FakePrinter& printer, DateTime lastZRecordDate) {
    // Connecting takes the status directly and the record comes from the answer queue, so this
    // works even for a printer set up not to answer a status.
    connectTo(d, messages, statusOf(printer));
    const DateTimeParts when = decodeDateTime(lastZRecordDate);
    ZFields last = printer.record(printer.lastZ);
    // Writes the date back in the printer's form of two digits each: 6 March 2024, 11:00 becomes
    // "240306" and "1100". Seconds are lost, so a date passed in should fall on a whole minute.
    last.yymmdd = digits(when.year % 100, 2) + digits(when.month, 2) + digits(when.day, 2);
    last.hhnn = digits(when.hour, 2) + digits(when.minute, 2);
    d.answers = {{true, printer.fp700 ? zBlock700(last) : zBlock500(last)}};
    EXPECT_TRUE(d.readZReport(0));
    // The connection and the first record read leave commands and messages behind. They are
    // dropped so that expectations start with the operation under test.
    d.sent.clear();
    messages.clear();
    // Installed last, because the record read above still needs the queue. The printer is held by
    // reference and must outlive every command that the test sends.
    d.responder = [&printer](const QByteArray& cmd, const QByteArray& data) {
        return printer(cmd, data);
    };
}

struct DueCase {
    const char* name;
    ZReportGap gap;
    int lastZ;
    // Days counted back from the printer's clock, noon on 7 March 2024, so 2.5 puts the last Z at
    // midnight on 5 March.
    double daysSinceLastZ;
    bool due;
    bool issued;
};

class ZDueTest : public ::testing::TestWithParam<DueCase>, public DriverHarness<Fp500> {};

TEST_P(ZDueTest, AReportTwoDaysLateIsIssuedOnlyWhenAskedToBe) {
    const DueCase& c = GetParam();
    FakePrinter printer;
    printer.lastZ = c.lastZ;
    prepare(*device, messages, printer, at(2024, 3, 7, 12, 0) - c.daysSinceLastZ);
    ZOut o;
    // Starts as the opposite of the expected value, so the check below fails if the call does not
    // write it.
    o.due = !c.due;

    EXPECT_TRUE(issueZ(*device, c.gap, o));
    EXPECT_EQ(o.due, c.due);
    EXPECT_EQ(printer.zReports, c.issued ? 1 : 0);
    EXPECT_EQ(device->state().lastZ, c.lastZ + (c.issued ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZDueTest,
    ::testing::Values(DueCase{"Late", ZReportGap::Refuse, 10, 2.5, true, false},
                      DueCase{"ExactlyTwoDays", ZReportGap::Refuse, 10, 2.0, true, false},
                      DueCase{"LateButAskedFor", ZReportGap::Issue, 10, 2.5, false, true},
                      DueCase{"NotLate", ZReportGap::Refuse, 10, 1.5, false, true},
                      DueCase{"NoZYet", ZReportGap::Refuse, 0, 2.5, false, true}),
    [](const auto& info) { return info.param.name; });

template <class Driver>
void issuesAndReadsBack(bool fp700) {
    // `fp700` has to agree with the Driver type, since it selects the record format that the
    // simulated printer answers with.
    DriverHarness<Driver> h;
    FakePrinter printer;
    printer.fp700 = fp700;
    // The last Z lies 25 hours before the printer's clock, less than the two days at which
    // ZReportGap::Refuse would hold the report back.
    prepare(*h.device, h.messages, printer, at(2024, 3, 6, 11, 0));
    // Five signatures of the day, all confirmed.
    h.device->responder = nullptr;
    SignatureFieldsText signedToday;
    signedToday.day = 5;
    h.device->answers = {{true, ""}, {true, signatureAnswerText(signedToday)}};
    ASSERT_TRUE(h.device->signDocument("DOCUMENT", SignClosing::U));
    ASSERT_EQ(h.device->state().daySignatures, 5);
    ASSERT_TRUE(h.device->state().statusFlags[StatusFlag::CmosReset]);  // the printer's fiscal "1"
    h.device->sent.clear();
    h.messages.clear();
    h.device->responder = [&printer](const QByteArray& cmd, const QByteArray& data) {
        return printer(cmd, data);
    };
    ZOut o;

    EXPECT_TRUE(issueZ(*h.device, ZReportGap::Refuse, o));

    // The second status shows last Z 11 and fetches that record on its own account, which is the
    // first "I". The second "I" is the read-back whose fields are returned to the caller.
    EXPECT_EQ(h.device->sent,
              (std::vector<Sent>{
                  {"S", ""}, {"Z5", ""}, {"S", ""}, {"I", "00110011"}, {"I", "00110011"}}));
    EXPECT_FALSE(o.due);
    EXPECT_EQ(o.zNo, 11);
    EXPECT_EQ(o.signature, printer.record(11).ds);
    EXPECT_EQ(o.signature2, fp700 ? printer.record(11).ds2 : QByteArray("keep2"));
    EXPECT_EQ(stamp(o.when), "2024-03-07 11:30:00");
    EXPECT_FALSE(h.device->state().statusFlags[StatusFlag::CmosReset]);
    // The five signatures belonged to the day that the report closed, so the count starts again at
    // 0.
    EXPECT_EQ(h.device->state().daySignatures, 0);
    EXPECT_EQ(h.device->state().lastZ, 11);
    EXPECT_EQ(h.device->state().nextZ, 12);
    // The status read put the printer's clock a day past the last Z record (the signing had
    // dated it earlier): the report is announced as due once, before it is issued.
    EXPECT_EQ(h.messages.messages(), (std::vector<MessageCapture::Message>{ZDue}));

    // The new record is the last one now, and the memory's reset is forgotten: the next answer
    // raises neither flag.
    h.device->responder = nullptr;
    // Any answered command would do here: the flags are worked out anew with each answer, and this
    // one brings no reason to raise them.
    h.device->answers = {{true, ""}};
    ASSERT_TRUE(h.device->selectFunction(1));
    EXPECT_FALSE(h.device->state().statusFlags[StatusFlag::ZReportDue]);
    EXPECT_FALSE(h.device->state().statusFlags[StatusFlag::CmosReset]);

    // Signatures counted from now on belong to the new day and are not confirmed yet: a "T"
    // signing steps back a slot.
    StatusFields status = statusOf(printer);
    status.dayMark = "000001";
    SignatureFieldsText dayCount;
    dayCount.tail = digits(3, 4);
    // The missing answer belongs to the document itself. The signing stops there, which leaves the
    // "H" command as the last one sent for the check below.
    h.device->answers = {
        {true, statusAnswerText(status)}, {true, signatureAnswerText(dayCount)}, NoAnswer};
    ASSERT_TRUE(h.device->readStatus());
    h.device->signDocument("DOCUMENT", SignClosing::T);
    // Three signatures are counted and none is confirmed, yet the slot goes back by one only, from
    // 4 to 3; the size of the difference does not matter.
    EXPECT_EQ(h.device->sent.back().cmd, "H3");  // seeded 4, stepped back
}

TEST(IssueZReport, IssuesAndReadsBackTheNewRecordFp500) {
    issuesAndReadsBack<Fp500>(false);
}
TEST(IssueZReport, IssuesAndReadsBackTheNewRecordFp700) {
    issuesAndReadsBack<Fp700>(true);
}

TEST(IssueZReport, APrinterThatKeepsItsLastZGetsSevenAttemptsAndAWarning) {
    DriverHarness<Fp500> h;
    FakePrinter printer;
    printer.zAdvances = false;
    prepare(*h.device, h.messages, printer, at(2024, 3, 6, 11, 0));
    ZOut o;

    EXPECT_FALSE(issueZ(*h.device, ZReportGap::Issue, o));

    // The status comes first, then up to seven rounds of a "Z" and a status that looks for a
    // higher number. The slot digit stays 5 in each round, since the printer's status does not
    // move on either.
    std::vector<QByteArray> expected{"S"};
    for (int i = 0; i < 7; ++i) expected.insert(expected.end(), {"Z5", "S"});
    EXPECT_EQ(h.device->commands(), expected);
    EXPECT_EQ(o.zNo, -1);
    EXPECT_EQ(h.messages.messages(),
              (std::vector<MessageCapture::Message>{
                  {QStringLiteral("Αποσύνδεση φορολογικού μηχανισμού. Η διαδικασία διακόπτεται"),
                   MessageKind::Warning}}));
}

TEST(IssueZReport, AFailedReadBackIsRetriedWithoutASecondZReport) {
    DriverHarness<Fp500> h;
    FakePrinter printer;
    printer.readBackFailures = 2;  // the status read's record read and the first read-back
    prepare(*h.device, h.messages, printer, at(2024, 3, 6, 11, 0));
    ZOut o;

    // Once the status has shown the new number, only the read of the record is repeated. A second
    // "Z" would close another day, so the count of reports must stay at 1.
    EXPECT_TRUE(issueZ(*h.device, ZReportGap::Issue, o));
    EXPECT_EQ(printer.zReports, 1);
    EXPECT_EQ(h.device->commands(), (std::vector<QByteArray>{"S", "Z5", "S", "I", "I", "I"}));
    EXPECT_EQ(o.zNo, 11);
    EXPECT_EQ(h.device->state().lastZ, 11);
}

TEST(IssueZReport, AReadBackThatNeverComesEndsAfterSevenAttempts) {
    DriverHarness<Fp500> h;
    FakePrinter printer;
    // More refusals than the eight reads that can follow, so none of them succeeds.
    printer.readBackFailures = 100;
    prepare(*h.device, h.messages, printer, at(2024, 3, 6, 11, 0));
    ZOut o;

    // The call fails although the printer has issued the report and counted it, so a failure here
    // does not mean that no Z was printed. The caller gets one message in that case.
    EXPECT_FALSE(issueZ(*h.device, ZReportGap::Issue, o));
    EXPECT_EQ(printer.zReports, 1);
    EXPECT_EQ(h.device->sent.size(), 3u + 1u + 7u);  // S, Z, S with its I, then 7 read-backs
    EXPECT_EQ(h.messages.messages().size(), 1u);
}

TEST(IssueZReport, AnUnansweredStatusFailsBeforeDeciding) {
    DriverHarness<Fp500> h;
    FakePrinter printer;
    printer.statusAnswers = false;
    prepare(*h.device, h.messages, printer, at(2024, 3, 6, 11, 0));
    ZOut o;
    o.due = true;
    EXPECT_FALSE(issueZ(*h.device, ZReportGap::Issue, o));
    EXPECT_TRUE(o.due);  // not written
    EXPECT_EQ(h.device->commands(), (std::vector<QByteArray>{"S"}));
    // Giving up on the first status is silent, unlike running out of attempts after a "Z", which
    // ends with a message.
    EXPECT_TRUE(h.messages.messages().empty());
}

}  // namespace
