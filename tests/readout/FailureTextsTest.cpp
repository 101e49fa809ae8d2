/*
 * Compares the Greek texts for failures, word for word, with what the text functions return. Small
 * helpers build a DeviceFailure, which goes with a ReadResult through failureMessage for the
 * window and failureStripText for the strip. A second suite gives raw system reasons to
 * explainSystemReason and portNotOpenedText, and checks that the Greek explanation keeps the
 * original words beside it. The last tests cover the permission advice, a blank reason and the
 * short caption. Since the expected texts are written out in full, a change of wording has to be
 * made here as well.
 */
#include <gtest/gtest.h>

#include "readout/ConnectionTexts.h"
#include "readout/FailureTexts.h"
#include "readout/ReadTexts.h"
#include "readout/SystemReasons.h"

// Every way a read can fail, as the user is told it: what happened (the first line), what to do
// next (a sentence after it), and the strip's line, which must not say something else.

namespace korvalen {
namespace {

// Leaves the other fields at their defaults; the helpers below start from it and fill in only what
// their kind carries.
DeviceFailure failureOf(DeviceFailure::Kind kind) {
    DeviceFailure failure;
    failure.kind = kind;
    return failure;
}

// The meaning may be empty: the message then says «άγνωστος κωδικός» in its place, as the case
// with code 256 shows. With 92 and a meaning, both appear as "(92) Τέλος χαρτιού".
DeviceFailure printerError(int code, const char* meaning) {
    DeviceFailure failure = failureOf(DeviceFailure::Kind::PrinterError);
    failure.printerCode = code;
    failure.printerText = QString::fromUtf8(meaning);
    return failure;
}

// The reason is the raw text of the system or Qt with the port's name in front, and the messages
// repeat it whole in parentheses. Both a lost line and a port that did not open carry one.
DeviceFailure withReason(DeviceFailure::Kind kind, const char* reason) {
    DeviceFailure failure = failureOf(kind);
    failure.reason = QString::fromUtf8(reason);
    return failure;
}

// The key names the printer that was found, not the one chosen in the list; "fp700" is shown as
// Casio FP700.
DeviceFailure otherModel(const char* key) {
    DeviceFailure failure = failureOf(DeviceFailure::Kind::OtherModel);
    failure.otherModel = key;
    return failure;
}

struct FailureCase {
    const char* legend;
    ReadResult result;
    // The result alone does not settle the text: CommunicationProblem comes with NoAnswer in one
    // case and LineLost in another, and the two give different messages and strips.
    DeviceFailure failure;
    // Warning for the wrong port, Information for a stop by the user, Error for the other cases.
    MessageKind kind;
    const char* message;  // the whole text, its lines joined by "\r\n"
    const char* strip;    // the strip's line; empty: the connection's own line stands
};

// The cases have no name generator, so their test names end in a number. The legend printed here
// is what tells a reader which one failed; googletest finds the function through the argument's
// namespace.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.legend;
}

class FailureMessage : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureMessage, SaysWhatHappenedAndWhatToDo) {
    const FailureCase& c = GetParam();
    const ReadMessage message = failureMessage(c.result, c.failure);
    EXPECT_EQ(message.text, QString::fromUtf8(c.message));
    EXPECT_EQ(message.kind, c.kind);
    EXPECT_EQ(failureStripText(c.result, c.failure), QString::fromUtf8(c.strip));
    // Nothing of korvalen-read's command line in what the window shows.
    EXPECT_FALSE(message.text.contains(QStringLiteral("--")));
    // One word for the printer.
    EXPECT_FALSE(message.text.contains(QStringLiteral("εκτυπωτ")));
    // The stem without its ending also catches inflected forms, such as μηχανισμός and μηχανισμού.
    EXPECT_FALSE(message.text.contains(QStringLiteral("μηχανισμ")));
}

// The strip is one line, made from the message in several ways. For a printer error the line break
// becomes a full stop and a space. For the other printer type and a port that did not open, the
// general first line is dropped and the explanation stays. For a printer that stopped answering
// only the first line stays. A lost line and a stop have a message of one line, which the strip
// repeats. The advice for a printer error depends on its code: 92 asks for paper, 10 for a Z
// report, 21 for the technician, and 256, which has no meaning, for a restart first.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, FailureMessage,
    ::testing::Values(
        FailureCase{
            "a silent printer or a port that is not its ΘΑΦΜ", ReadResult::WrongPort,
            failureOf(DeviceFailure::Kind::WrongPort), MessageKind::Warning,
            "Λανθασμένη συνδεσμολογία θύρας. Η ανάγνωση φορολογικής μνήμης μπορεί να "
            "γίνει μόνο από τη θύρα ΘΑΦΜ\r\nΟ Φ/Μ δεν απάντησε όπως απαντά στη θύρα ΘΑΦΜ. "
            "Ελέγξτε ότι ο Φ/Μ είναι αναμμένος, ότι το καλώδιο είναι στη θύρα ΘΑΦΜ του Φ/Μ, "
            "ότι στη λίστα «Θύρα επικοινωνίας» είναι η θύρα του καλωδίου και ότι στη λίστα "
            "«Τύπος Φ/Μ» είναι ο σωστός τύπος, και διαβάστε ξανά.",
            ""},
        FailureCase{"paper end", ReadResult::PrinterError, printerError(92, "Τέλος χαρτιού"),
                    MessageKind::Error,
                    "Ο Φ/Μ απάντησε με σφάλμα (92) Τέλος χαρτιού\r\nΒάλτε χαρτί στον Φ/Μ και "
                    "διαβάστε ξανά.",
                    "Ο Φ/Μ απάντησε με σφάλμα (92) Τέλος χαρτιού. Βάλτε χαρτί στον Φ/Μ και "
                    "διαβάστε ξανά."},
        FailureCase{"a Z report due", ReadResult::PrinterError,
                    printerError(10, "Υποχρεωτική έκδοση δελτίου Ζ"), MessageKind::Error,
                    "Ο Φ/Μ απάντησε με σφάλμα (10) Υποχρεωτική έκδοση δελτίου Ζ\r\nΕκδώστε δελτίο "
                    "Ζ από τον Φ/Μ και διαβάστε ξανά.",
                    "Ο Φ/Μ απάντησε με σφάλμα (10) Υποχρεωτική έκδοση δελτίου Ζ. Εκδώστε δελτίο Ζ "
                    "από τον Φ/Μ και διαβάστε ξανά."},
        FailureCase{"an error code without a meaning", ReadResult::PrinterError,
                    printerError(256, ""), MessageKind::Error,
                    "Ο Φ/Μ απάντησε με σφάλμα (256) άγνωστος κωδικός\r\nΣβήστε και ανάψτε τον "
                    "Φ/Μ και διαβάστε ξανά· αν το σφάλμα μένει, καλέστε τον τεχνικό του Φ/Μ και "
                    "πείτε του τον κωδικό 256.",
                    "Ο Φ/Μ απάντησε με σφάλμα (256) άγνωστος κωδικός. Σβήστε και ανάψτε τον Φ/Μ "
                    "και διαβάστε ξανά· αν το σφάλμα μένει, καλέστε τον τεχνικό του Φ/Μ και πείτε "
                    "του τον κωδικό 256."},
        FailureCase{"a setting only the technician makes", ReadResult::PrinterError,
                    printerError(21, "Απαιτείται Initialize"), MessageKind::Error,
                    "Ο Φ/Μ απάντησε με σφάλμα (21) Απαιτείται Initialize\r\nΑυτό το ρυθμίζει μόνο "
                    "ο τεχνικός του Φ/Μ: καλέστε τον, πείτε του τον κωδικό 21 και το μήνυμα και "
                    "διαβάστε ξανά όταν τελειώσει.",
                    "Ο Φ/Μ απάντησε με σφάλμα (21) Απαιτείται Initialize. Αυτό το ρυθμίζει μόνο ο "
                    "τεχνικός του Φ/Μ: καλέστε τον, πείτε του τον κωδικό 21 και το μήνυμα και "
                    "διαβάστε ξανά όταν τελειώσει."},
        FailureCase{"the other printer type", ReadResult::OtherPrinterType, otherModel("fp700"),
                    MessageKind::Error,
                    "Πρόβλημα στην επικοινωνία\r\nΟ Φ/Μ είναι Casio FP700: επιλέξτε «Casio FP700» "
                    "στη λίστα «Τύπος Φ/Μ» και διαβάστε ξανά.",
                    "Ο Φ/Μ είναι Casio FP700: επιλέξτε «Casio FP700» στη λίστα «Τύπος Φ/Μ» και "
                    "διαβάστε ξανά."},
        FailureCase{"a printer that stopped answering", ReadResult::CommunicationProblem,
                    failureOf(DeviceFailure::Kind::NoAnswer), MessageKind::Error,
                    "Πρόβλημα στην επικοινωνία\r\nΟ Φ/Μ σταμάτησε να απαντά σωστά κατά την "
                    "ανάγνωση. Ελέγξτε το καλώδιο και ότι ο Φ/Μ είναι αναμμένος, και διαβάστε "
                    "ξανά.",
                    "Πρόβλημα στην επικοινωνία"},
        FailureCase{"a network line closed by the server", ReadResult::CommunicationProblem,
                    withReason(DeviceFailure::Kind::LineLost,
                               "rfc2217://10.0.0.5:4000: The remote host closed the connection"),
                    MessageKind::Error,
                    "Η σύνδεση με τη θύρα χάθηκε: ο διακομιστής της θύρας έκλεισε τη σύνδεση "
                    "(rfc2217://10.0.0.5:4000: The remote host closed the connection). Ελέγξτε τον "
                    "διακομιστή σειριακής θύρας και το δίκτυο και διαβάστε ξανά.",
                    "Η σύνδεση με τη θύρα χάθηκε: ο διακομιστής της θύρας έκλεισε τη σύνδεση "
                    "(rfc2217://10.0.0.5:4000: The remote host closed the connection). Ελέγξτε τον "
                    "διακομιστή σειριακής θύρας και το δίκτυο και διαβάστε ξανά."},
        FailureCase{"a USB adapter pulled out", ReadResult::PortNotOpened,
                    withReason(DeviceFailure::Kind::PortNotOpened,
                               "/dev/ttyUSB0: No such file or directory"),
                    MessageKind::Error,
                    "COM PORT ERROR\r\nΗ θύρα δεν άνοιξε: η συσκευή δεν υπάρχει (/dev/ttyUSB0: No "
                    "such file or directory). Ελέγξτε ότι ο μετατροπέας USB είναι συνδεδεμένος ή "
                    "διαλέξτε άλλη θύρα επικοινωνίας.",
                    "Η θύρα δεν άνοιξε: η συσκευή δεν υπάρχει (/dev/ttyUSB0: No such file or "
                    "directory). Ελέγξτε ότι ο μετατροπέας USB είναι συνδεδεμένος ή διαλέξτε άλλη "
                    "θύρα επικοινωνίας."},
        FailureCase{"a user outside dialout", ReadResult::PortNotOpened,
                    withReason(DeviceFailure::Kind::PortNotOpened, "/dev/ttyS0: Permission denied"),
                    MessageKind::Error,
                    "COM PORT ERROR\r\nΗ θύρα δεν άνοιξε: δεν επιτρέπεται η πρόσβαση στη θύρα "
                    "(/dev/ttyS0: Permission denied). Ο χρήστης πρέπει να ανήκει στην ομάδα "
                    "dialout: δώστε την εντολή sudo usermod -aG dialout $USER και συνδεθείτε ξανά "
                    "στο σύστημα.",
                    "Η θύρα δεν άνοιξε: δεν επιτρέπεται η πρόσβαση στη θύρα (/dev/ttyS0: "
                    "Permission denied). Ο χρήστης πρέπει να ανήκει στην ομάδα dialout: δώστε την "
                    "εντολή sudo usermod -aG dialout $USER και συνδεθείτε ξανά στο σύστημα."},
        FailureCase{"stopped by the user", ReadResult::Stopped,
                    failureOf(DeviceFailure::Kind::Stopped), MessageKind::Information,
                    "Η ανάγνωση διακόπηκε", "Η ανάγνωση διακόπηκε"}));

struct ReasonCase {
    // The port or address comes first, then a colon and the words that decide the explanation, so
    // the match cannot rest on the whole string.
    const char* reason;  // as the system or Qt gives it
    const char* greek;   // empty: a reason the program does not know
};

class SystemReasonInGreek : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(SystemReasonInGreek, KeepsTheSystemsWordsBesideIt) {
    const ReasonCase& c = GetParam();
    const SystemReason explained = explainSystemReason(QString::fromUtf8(c.reason));
    EXPECT_EQ(explained.greek, QString::fromUtf8(c.greek)) << c.reason;
    EXPECT_EQ(explained.original, QString::fromUtf8(c.reason));
    // An explanation and a next step come together or not at all: for "something new" both are
    // empty.
    EXPECT_EQ(explained.nextStep.isEmpty(), explained.greek.isEmpty()) << c.reason;
    const QString text = portNotOpenedText(QString::fromUtf8(c.reason));
    // The original words must stand in parentheses even when no Greek is known for them, so that
    // an unfamiliar reason still reaches the user.
    EXPECT_TRUE(text.contains(QStringLiteral("(%1)").arg(QString::fromUtf8(c.reason)))) << c.reason;
}

// Several wordings share one explanation. A close reported as "The remote host closed the
// connection" or "the server closed the connection" reads the same in Greek, and so do "Socket
// operation timed out" and "no connection within 5 s". "Permission denied" and "Permission error
// while locking the device" must stay apart: the first is about the user's rights, the second
// about another program holding the port.
INSTANTIATE_TEST_SUITE_P(
    PortsAndSockets, SystemReasonInGreek,
    ::testing::Values(
        ReasonCase{"/dev/ttyUSB0: No such file or directory", "η συσκευή δεν υπάρχει"},
        ReasonCase{"/dev/ttyS0: Permission denied", "δεν επιτρέπεται η πρόσβαση στη θύρα"},
        ReasonCase{"/dev/ttyUSB0: Permission error while locking the device",
                   "η θύρα είναι κλειδωμένη από άλλο πρόγραμμα"},
        ReasonCase{"/dev/ttyUSB0: Inappropriate ioctl for device",
                   "η συσκευή δεν είναι σειριακή θύρα"},
        ReasonCase{"/dev/ttyUSB0: Device or resource busy",
                   "η θύρα χρησιμοποιείται από άλλο πρόγραμμα"},
        ReasonCase{"rfc2217://127.0.0.1:1: Connection refused",
                   "ο διακομιστής της θύρας αρνήθηκε τη σύνδεση"},
        ReasonCase{"rfc2217://127.0.0.1:4000: The remote host closed the connection",
                   "ο διακομιστής της θύρας έκλεισε τη σύνδεση"},
        ReasonCase{"rfc2217://127.0.0.1:4000: the server closed the connection",
                   "ο διακομιστής της θύρας έκλεισε τη σύνδεση"},
        ReasonCase{"rfc2217://127.0.0.1:4000: Socket operation timed out",
                   "ο διακομιστής της θύρας δεν απάντησε εγκαίρως"},
        ReasonCase{"rfc2217://10.1.1.1:4000: no connection within 5 s",
                   "ο διακομιστής της θύρας δεν απάντησε εγκαίρως"},
        ReasonCase{"/dev/ttyUSB0: the device can no longer be read (hung up or removed)",
                   "η συσκευή αποσυνδέθηκε"},
        ReasonCase{"something new", ""}));

// A plain test beside the parameterised suite of the same name. googletest puts PortsAndSockets/
// before the names of the parameterised ones, so a filter of SystemReasonInGreek.* runs only this
// test and the next.
TEST(SystemReasonInGreek, PermissionDeniedNamesTheGroupAndTheCommand) {
    const QString text = portNotOpenedText(QStringLiteral("/dev/ttyS0: Permission denied"));
    EXPECT_TRUE(text.contains(QStringLiteral("dialout")));
    EXPECT_TRUE(text.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
}

TEST(SystemReasonInGreek, NoReasonLeavesTheSentenceAlone) {
    // A reason of blanks counts as none: the sentence ends without a colon, empty parentheses or
    // advice.
    EXPECT_EQ(portNotOpenedText(QStringLiteral(" ")), QStringLiteral("Η θύρα δεν άνοιξε"));
    EXPECT_EQ(portErrorCaption({}), QStringLiteral("COM PORT ERROR"));
    // The caption takes the Greek explanation after a dash but leaves out the original words and
    // the next step, which portNotOpenedText gives.
    EXPECT_EQ(portErrorCaption(QStringLiteral("/dev/ttyUSB0: No such file or directory")),
              QStringLiteral("COM PORT ERROR — η συσκευή δεν υπάρχει"));
}

}  // namespace
}  // namespace korvalen
