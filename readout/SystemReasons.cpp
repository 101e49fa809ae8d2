/*
 * Explains an operating system's or Qt's error text in Greek and adds what the user can do about
 * it. explainSystemReason looks for known phrases in the text through a fixed table;
 * withExplainedReason and shortReason both go through it and differ only in how much they show.
 * The system's own words are kept in the result, so an unknown reason is still shown as it came.
 */
#include "readout/SystemReasons.h"

#include <array>

namespace korvalen {

namespace {

// One kind of failure: the phrases that reveal it and the texts shown for it. The phrases are
// compared as Latin-1 and the two texts are read as UTF-8, so Greek belongs only in the latter.
// `greek` must not be empty, because the callers take an empty one to mean that the reason is
// unknown.
struct KnownReason {
    std::array<const char*, 3> words;  // any of them, ignoring case; null ends the list
    const char* greek;
    const char* nextStep;
};

// The first match wins: a vanished device is told before the general «not found».
const KnownReason KnownReasons[] = {
    {{"can no longer be read", "hung up", "No such device"},
     "η συσκευή αποσυνδέθηκε",
     "Συνδέστε ξανά τον μετατροπέα USB ή το καλώδιο και διαβάστε ξανά."},
    {{"No such file or directory", "cannot find the file", nullptr},
     "η συσκευή δεν υπάρχει",
     "Ελέγξτε ότι ο μετατροπέας USB είναι συνδεδεμένος ή διαλέξτε άλλη θύρα επικοινωνίας."},
    // Qt's own lock file, held by another program that opened the port through Qt (often
    // another Korvalen): told before the general permission words.
    {{"locking the device", "creating lock file", nullptr},
     "η θύρα είναι κλειδωμένη από άλλο πρόγραμμα",
     "Κλείστε το άλλο πρόγραμμα που έχει ανοιχτή τη θύρα (μπορεί να είναι άλλο παράθυρο του "
     "Korvalen ή ένα korvalen-read) και διαβάστε ξανά."},
    {{"Permission denied", "Access is denied", "Operation not permitted"},
     "δεν επιτρέπεται η πρόσβαση στη θύρα",
     "Ο χρήστης πρέπει να ανήκει στην ομάδα dialout: δώστε την εντολή sudo usermod -aG dialout "
     "$USER και συνδεθείτε ξανά στο σύστημα."},
    {{"busy", "in use", nullptr},
     "η θύρα χρησιμοποιείται από άλλο πρόγραμμα",
     "Κλείστε το άλλο πρόγραμμα που χρησιμοποιεί τη θύρα (μπορεί να είναι άλλο παράθυρο του "
     "Korvalen) και διαβάστε ξανά· αν μένει, αποσυνδέστε και συνδέστε ξανά τον μετατροπέα USB."},
    {{"Inappropriate ioctl", "not a serial", nullptr},
     "η συσκευή δεν είναι σειριακή θύρα",
     "Διαλέξτε τη θύρα στην οποία είναι συνδεδεμένος ο Φ/Μ."},
    {{"Connection refused", nullptr, nullptr},
     "ο διακομιστής της θύρας αρνήθηκε τη σύνδεση",
     "Ελέγξτε ότι ο διακομιστής σειριακής θύρας λειτουργεί και ότι η διεύθυνση και η θύρα του "
     "είναι σωστές."},
    {{"closed the connection", "Connection reset", "Broken pipe"},
     "ο διακομιστής της θύρας έκλεισε τη σύνδεση",
     "Ελέγξτε τον διακομιστή σειριακής θύρας και το δίκτυο και διαβάστε ξανά."},
    {{"timed out", "no connection within", "no answer within"},
     "ο διακομιστής της θύρας δεν απάντησε εγκαίρως",
     "Ελέγξτε το δίκτυο και ότι ο διακομιστής σειριακής θύρας λειτουργεί και διαβάστε ξανά."},
    {{"Host not found", "Name or service not known", nullptr},
     "ο διακομιστής της θύρας δεν βρέθηκε",
     "Ελέγξτε τη διεύθυνση του διακομιστή σειριακής θύρας."},
    {{"Network is unreachable", "No route to host", nullptr},
     "το δίκτυο δεν φτάνει στον διακομιστή της θύρας",
     "Ελέγξτε τη σύνδεση του υπολογιστή στο δίκτυο."},
    {{"Input/output error", nullptr, nullptr},
     "σφάλμα εισόδου/εξόδου της συσκευής",
     "Αποσυνδέστε και συνδέστε ξανά τον μετατροπέα USB ή το καλώδιο και διαβάστε ξανά."},
};

}  // namespace

// The order of the table decides, not the order of the words in the text: a reason with both
// "busy" and "Permission denied" gets the permission advice, whose entry comes first. When nothing
// matches, only `original` is filled.
SystemReason explainSystemReason(const QString& reason) {
    SystemReason explained;
    explained.original = reason.trimmed();
    if (explained.original.isEmpty()) return explained;
    for (const KnownReason& known : KnownReasons) {
        for (const char* word : known.words) {
            // Phrases placed after a null would not be looked at.
            if (!word) break;
            // A phrase matches anywhere in the text, even inside a longer word, so a short new one
            // may catch unrelated reasons.
            if (!explained.original.contains(QLatin1String(word), Qt::CaseInsensitive)) continue;
            explained.greek = QString::fromUtf8(known.greek);
            explained.nextStep = QString::fromUtf8(known.nextStep);
            return explained;
        }
    }
    return explained;
}

// `sentence` should come without a full stop, since a colon or a bracket follows it. "Connection
// refused" gives the sentence, a colon, the Greek words, the original in brackets and the next
// step.
QString withExplainedReason(const QString& sentence, const QString& reason) {
    const SystemReason explained = explainSystemReason(reason);
    if (explained.original.isEmpty()) return sentence;
    if (explained.greek.isEmpty())
        return QStringLiteral("%1 (%2)").arg(sentence, explained.original);
    // One arg call for all four, so a percent sign in the system's text is not filled in by a
    // later value.
    return QStringLiteral("%1: %2 (%3). %4")
        .arg(sentence, explained.greek, explained.original, explained.nextStep);
}

QString shortReason(const QString& reason) {
    const SystemReason explained = explainSystemReason(reason);
    return explained.greek.isEmpty() ? explained.original : explained.greek;
}

}  // namespace korvalen
