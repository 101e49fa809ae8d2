/*
 * Builds the messages shown when a read stops or a port does not open; the functions keep no
 * state. The printer and the window's lists are named through the glossary's terms, so a changed
 * term changes in these messages together. Printer errors are built in layers: printerErrorText
 * gives the code and its meaning, printerAnsweredErrorText puts them in a sentence, and
 * printerErrorStripText adds the advice of printerErrorStepText.
 */
#include "readout/ReadTexts.h"

#include "casio/CasioStatusTexts.h"
#include "casio/PrinterTypes.h"
#include "readout/ConnectionTexts.h"
#include "readout/Glossary.h"
#include "readout/SystemReasons.h"

namespace korvalen {

// All four terms go in with one arg call, so a percent sign inside a term is not taken for a
// marker, and a marker that repeats is filled everywhere.
QString wrongPortText() {
    // The first line is the wiring message as the user has always known it; the checks after it
    // cover a silent printer too, which answers no differently from a port that is not its ΘΑΦΜ.
    return QStringLiteral(
               "Λανθασμένη συνδεσμολογία θύρας. Η ανάγνωση φορολογικής μνήμης μπορεί να γίνει "
               "μόνο από τη θύρα %1\r\n"
               "Ο %2 δεν απάντησε όπως απαντά στη θύρα %1. Ελέγξτε ότι ο %2 είναι αναμμένος, ότι "
               "το καλώδιο είναι στη θύρα %1 του %2, ότι στη λίστα «%3» είναι η θύρα του "
               "καλωδίου και ότι στη λίστα «%4» είναι ο σωστός τύπος, και διαβάστε ξανά.")
        .arg(term::fiscalMemoryPort(), term::printer(), term::portList(), term::printerTypeList());
}

QString communicationProblemText() {
    return QStringLiteral(
               "Πρόβλημα στην επικοινωνία\r\n"
               "Ο %1 σταμάτησε να απαντά σωστά κατά την ανάγνωση. Ελέγξτε το καλώδιο και ότι ο %1 "
               "είναι αναμμένος, και διαβάστε ξανά.")
        .arg(term::printer());
}

QString portErrorText(const QString& reason) {
    const QString text = QStringLiteral("COM PORT ERROR");
    return text + QStringLiteral("\r\n") + portNotOpenedText(reason);
}

QString portErrorCaption(const QString& reason) {
    const QString caption = QStringLiteral("COM PORT ERROR");
    // shortReason gives back the system's own words when it has no Greek for them, so this is
    // empty only for a reason that is blank after trimming.
    const QString greek = shortReason(reason);
    return greek.isEmpty() ? caption : caption + QStringLiteral(" — ") + greek;
}

// The meaning is appended, not passed to arg, so a percent sign in it stays as it is. An empty
// meaning is replaced by unknownCodeText(), so the code never stands alone.
QString printerErrorText(int code, const QString& meaning) {
    const QString number = QStringLiteral("(%1)").arg(code);
    return number + QLatin1Char(' ') + (meaning.isEmpty() ? unknownCodeText() : meaning);
}

QString printerAnsweredErrorText(int code, const QString& meaning) {
    return QStringLiteral("Ο %1 απάντησε με σφάλμα %2")
        .arg(term::printer(), printerErrorText(code, meaning));
}

// The advice depends on the code alone, not on the meaning. A code without a case gets the general
// advice at the end, so a new case is needed only where the user should do something else.
QString printerErrorStepText(int code) {
    switch (code) {
        case 10:
            return QStringLiteral("Εκδώστε δελτίο Ζ από τον %1 και διαβάστε ξανά.")
                .arg(term::printer());
        case 91:
            return QStringLiteral(
                       "Ελέγξτε την κεφαλή εκτύπωσης και το καπάκι του %1 και "
                       "διαβάστε ξανά.")
                .arg(term::printer());
        case 92:
            return QStringLiteral("Βάλτε χαρτί στον %1 και διαβάστε ξανά.").arg(term::printer());
        case 93:
            return QStringLiteral("Αφήστε τον %1 να κρυώσει λίγα λεπτά και διαβάστε ξανά.")
                .arg(term::printer());
        case 103:
            return QStringLiteral("Ελέγξτε το καλώδιο και διαβάστε ξανά.");
        // What only the printer's technician can set: the shop owner calls them with the code.
        case 11:
        case 17:
        case 21:
            return QStringLiteral(
                       "Αυτό το ρυθμίζει μόνο ο τεχνικός του %1: καλέστε τον, πείτε του τον "
                       "κωδικό %2 και το μήνυμα και διαβάστε ξανά όταν τελειώσει.")
                .arg(term::printer())
                .arg(code);
        default:
            break;
    }
    return QStringLiteral(
               "Σβήστε και ανάψτε τον %1 και διαβάστε ξανά· αν το σφάλμα μένει, καλέστε τον "
               "τεχνικό του %1 και πείτε του τον κωδικό %2.")
        .arg(term::printer())
        .arg(code);
}

// The full stop between the two sentences is added here, so `meaning` should come without one.
QString printerErrorStripText(int code, const QString& meaning) {
    return printerAnsweredErrorText(code, meaning) + QStringLiteral(". ") +
           printerErrorStepText(code);
}

QString otherPrinterTypeText(const QByteArray& modelKey) {
    // A key that printerTypeFromKey does not know is named as the CasioFp700, so the sentence
    // still has a type in it.
    const PrinterType type = printerTypeFromKey(modelKey).value_or(PrinterType::CasioFp700);
    return QStringLiteral("Ο %1 είναι %2: επιλέξτε «%2» στη λίστα «%3» και διαβάστε ξανά.")
        .arg(term::printer(), printerTypeName(type), term::printerTypeList());
}

QString readStoppedText() {
    return QStringLiteral("Η ανάγνωση διακόπηκε");
}

}  // namespace korvalen
