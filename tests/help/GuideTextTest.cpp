/*
 * Checks that a message shown to the user leads to the right row of the guide's table. The table
 * of cases builds its texts with the program's own functions and looks each one up in the built-in
 * guide, so rewording a message or a row on one side only makes a case fail. The remaining tests
 * use a small guide written in place to pin down how marks, quotes and line breaks are read, and
 * then check the marks of the built-in guide as a whole.
 */
#include <gtest/gtest.h>

#include "casio/CasioStatusTexts.h"
#include "readout/ConnectionTexts.h"
#include "readout/FailureTexts.h"
#include "readout/ReadTexts.h"
#include "ui/GuideText.h"
#include "ui/HelpWindow.h"

using namespace korvalen;

namespace {

const QString TwoLines = QStringLiteral("\r\n");

// A message as the program makes it, and the row of the guide's table it must lead to.
struct MessageCase {
    // Only names the case in the test output; nothing is compared with it.
    const char* legend;
    QString message;
    QString row;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MessageCase. Without it a failing case would be listed as raw bytes.
void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.legend;
}

// Takes the text from deviceErrorText, so the message carries the program's wording for the code
// and not a copy kept in the test.
DeviceFailure printerAnswered(int code) {
    DeviceFailure failure;
    failure.kind = DeviceFailure::Kind::PrinterError;
    failure.printerCode = code;
    failure.printerText = deviceErrorText(code);
    return failure;
}

DeviceFailure failureOf(DeviceFailure::Kind kind, const QString& reason = {}) {
    DeviceFailure failure;
    failure.kind = kind;
    failure.reason = reason;
    return failure;
}

// Drops the message kind, since the lookup of a row works on the text alone.
QString shown(ReadResult result, const DeviceFailure& failure) {
    return failureMessage(result, failure).text;
}

// The four printer errors share one ReadResult and differ only in their code: 92 leads to the
// paper row, 93 to the row of its own step, 21 to the technician's and 256 to the unknown code.
// The "Strange failure" reasons check the fallback rows. The list is built before any test body
// runs, so it cannot depend on a fixture.
std::vector<MessageCase> messageCases() {
    DeviceFailure otherType = failureOf(DeviceFailure::Kind::OtherModel);
    otherType.otherModel = "fp700";
    return {
        {"wrong port", wrongPortText(), "msg-wrong-port"},
        {"silent printer", printerSilentText(QStringLiteral("COM1:")), "msg-silent"},
        {"port not opened, permission denied: the row of that reason",
         shown(ReadResult::PortNotOpened,
               failureOf(DeviceFailure::Kind::PortNotOpened, QStringLiteral("Permission denied"))),
         "msg-port-denied"},
        {"port not opened, a reason the program does not know",
         shown(ReadResult::PortNotOpened,
               failureOf(DeviceFailure::Kind::PortNotOpened, QStringLiteral("Strange failure"))),
         "msg-port-error"},
        {"paper end wins over the general row of printer errors",
         shown(ReadResult::PrinterError, printerAnswered(92)), "msg-paper"},
        {"another printer error with a step of its own: the row of that step",
         shown(ReadResult::PrinterError, printerAnswered(93)), "msg-step-overheat"},
        {"a setting only the technician makes: the technician's row",
         shown(ReadResult::PrinterError, printerAnswered(21)), "msg-printer-technician"},
        {"a code without a meaning", shown(ReadResult::PrinterError, printerAnswered(256)),
         "msg-unknown-code"},
        {"the other printer type", shown(ReadResult::OtherPrinterType, otherType),
         "msg-other-type"},
        {"a lost line, a reason the program does not know",
         shown(ReadResult::CommunicationProblem,
               failureOf(DeviceFailure::Kind::LineLost, QStringLiteral("Strange failure"))),
         "msg-line-lost"},
        {"a printer that stopped answering during the read",
         shown(ReadResult::CommunicationProblem, failureOf(DeviceFailure::Kind::NoAnswer)),
         "msg-communication"},
        {"a stopped read", readStoppedText(), "msg-stopped"},
    };
}

class GuideRowTest : public testing::TestWithParam<MessageCase> {};

TEST_P(GuideRowTest, TheMessageLeadsToItsRow) {
    const GuideText guide(guideMarkdown());
    EXPECT_EQ(guide.rowForMessage(GetParam().message), GetParam().row)
        << GetParam().message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(ProgramMessages, GuideRowTest, testing::ValuesIn(messageCases()));

TEST(GuideTextTest, MarksBecomePlacesAndLeaveTheShownText) {
    const GuideText guide(
        QStringLiteral("# Τίτλος\n\n## <a id=\"syndesi\"></a>Σύνδεση με τον **Φ/Μ**\n\n"
                       "| Μήνυμα | Τι σημαίνει |\n|---|---|\n"
                       "| <a id=\"msg-a\"></a>«COM PORT ERROR»<br>«Η θύρα δεν άνοιξε (…)» | x |\n"
                       "| <a id=\"msg-b\"></a>«Η θύρα δεν άνοιξε (…)» | y |\n"));
    // The title and the table's header line carry no mark and give no place, which leaves one
    // heading and two rows.
    ASSERT_EQ(guide.places().size(), 3);
    EXPECT_EQ(guide.places()[0].name, QStringLiteral("syndesi"));
    EXPECT_EQ(guide.places()[0].kind, GuideText::PlaceKind::Heading);
    EXPECT_EQ(guide.places()[0].text, QStringLiteral("Σύνδεση με τον Φ/Μ"));
    EXPECT_EQ(guide.places()[1].kind, GuideText::PlaceKind::TableRow);
    // The line break between the two quotes turns into a blank, so the words on either side do not
    // run together.
    EXPECT_EQ(guide.places()[1].text, QStringLiteral("«COM PORT ERROR» «Η θύρα δεν άνοιξε (…)»"));
    EXPECT_FALSE(guide.displayMarkdown().contains(QStringLiteral("<a id")));
    EXPECT_FALSE(guide.displayMarkdown().contains(QStringLiteral("<br>")));

    // The … stands for changing text, here EACCES. Row b's quote fits the second line as well, yet
    // the row that quotes both lines must win.
    EXPECT_EQ(guide.rowForMessage(QStringLiteral("COM PORT ERROR\r\nΗ θύρα δεν άνοιξε (EACCES)")),
              QStringLiteral("msg-a"));
    // The bracketed reason may be missing altogether. Row a quotes this sentence too, but its
    // first line is not in the message.
    EXPECT_EQ(guide.rowForMessage(QStringLiteral("Η θύρα δεν άνοιξε")), QStringLiteral("msg-b"));
    // QString treats null and empty as equal here, so either counts as no row found.
    EXPECT_EQ(guide.rowForMessage(QStringLiteral("Κάτι άλλο")), QString());
}

TEST(GuideTextTest, QuotesNestInsideAMessage) {
    // A scan that stopped at the first closing mark would cut the first quote off after FP700; the
    // marks have to be paired by depth.
    EXPECT_EQ(guillemetQuotes(QStringLiteral("«επιλέξτε «Casio FP700» στον Τύπο»<br>«δεύτερη»")),
              (QStringList{QStringLiteral("επιλέξτε «Casio FP700» στον Τύπο"),
                           QStringLiteral("δεύτερη")}));
}

TEST(GuideTextTest, TheBuiltInGuideMarksEveryRowOfItsMessages) {
    const GuideText guide(guideMarkdown());
    // A lower bound, so rows can be added freely while a loss of many marks still shows.
    EXPECT_GE(guide.messageRows().size(), 30);
    QStringList names;
    for (const GuideText::Place& place : guide.places()) names << place.name;
    EXPECT_TRUE(names.contains(QStringLiteral("minimata")));
    // removeDuplicates returns how many entries it took out. Headings and rows share one set of
    // names, so a row may not reuse a heading's name either.
    EXPECT_EQ(names.removeDuplicates(), 0);
}

}  // namespace
