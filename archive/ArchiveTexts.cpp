/*
 * Words what the archive tells people: English lines starting with "archive:" for listing and
 * verifying, and Greek messages for faults, notices and comparisons. The functions only format
 * what they are given and choose between wordings, without reading the archive. Those that take a
 * place and a reason share one signature, so statementFault can receive one as its failedText.
 * Serial numbers, models and a location that could not be understood pass through
 * withControlsEscaped before they are shown.
 */
#include "archive/ArchiveTexts.h"

#include "archive/ArchiveComparison.h"
#include "archive/ArchivedRead.h"
#include "readout/ExportFile.h"

namespace korvalen {

namespace {

// Pads with zeros to at least two digits: 7 gives 07, 12 stays 12.
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The times are put together from their numbers: a format's letters are no text for the user.
QString readTimeText(const QDateTime& when) {
    // An invalid time gets zeros in the same 16-character shape, so a line keeps its layout. A
    // valid one is shown by its own date and clock, with no conversion to another zone.
    if (!when.isValid()) return QStringLiteral("0000-00-00 00:00");
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(when.date().year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(when.date().month()), twoDigits(when.date().day()),
             twoDigits(when.time().hour()), twoDigits(when.time().minute()));
}

// The model is kept as Latin-1 bytes and has to be decoded before escaping.
QString printerListLine(const PrinterSummary& printer) {
    return QStringLiteral("archive: %1 %2 %3 reads, last Z %4, last read %5")
        .arg(withControlsEscaped(printer.serialNumber),
             withControlsEscaped(QString::fromLatin1(printer.model)))
        .arg(printer.reads)
        .arg(printer.lastZ)
        .arg(readTimeText(printer.lastRead));
}

// All faults of one read go on a single line, separated by "; ".
QString damagedReadLine(const DamagedRead& read) {
    QStringList faults;
    for (const QString& fault : read.faults) faults << fault;
    return QStringLiteral("archive: %1 read %2: %3")
        .arg(withControlsEscaped(read.serialNumber), readTimeText(read.ended),
             faults.join(QStringLiteral("; ")));
}

// Counts the entries in damaged, not their faults: an entry with three faults adds 1.
QString verifySummaryLine(const VerifyReport& report) {
    return QStringLiteral("archive: %1 reads checked, %2 damaged")
        .arg(report.readsChecked)
        .arg(report.damaged.size());
}

// The date is put day first here, unlike in readTimeText. The sentence about differences ends in
// their number, and zero has a wording of its own.
QString comparisonStripText(const ArchivedComparison& comparison) {
    const QDateTime& ended = comparison.earlier.ended;
    const QString when = QStringLiteral("%1/%2/%3 %4:%5")
                             .arg(twoDigits(ended.date().day()), twoDigits(ended.date().month()))
                             .arg(ended.date().year(), 4, 10, QLatin1Char('0'))
                             .arg(twoDigits(ended.time().hour()), twoDigits(ended.time().minute()));
    const auto differences = comparison.comparison.differences.size();
    const QString compared =
        differences == 0 ? QStringLiteral("Καμία διαφορά από την ανάγνωση της %1").arg(when)
                         : QStringLiteral("Διαφορές από την ανάγνωση της %1: %2")
                               .arg(when)
                               .arg(differences);
    // From Z 1 on, the comparison covered everything and the sentence stands alone. With
    // comparedFromZ at 101, it adds that only the reports from 101 were read again, so that "no
    // difference" does not claim more than was compared.
    if (comparison.comparedFromZ <= 1) return compared;
    // The earlier reports of a read of the new Z reports are that read's own: no evidence.
    return QStringLiteral("%1 (στις αναφορές Ζ από %2 που διαβάστηκαν ξανά· οι προηγούμενες "
                          "πάρθηκαν από εκείνη την ανάγνωση)")
        .arg(compared)
        .arg(comparison.comparedFromZ);
}

// Repeats what was typed, with control characters escaped, and shows the form an address must
// have.
QString badLocationText(const QString& text) {
    return QStringLiteral(
               "Το «%1» δεν είναι ούτε διαδρομή αρχείου ούτε διεύθυνση "
               "postgresql://[χρήστης@]διακομιστής[:θύρα]/βάση.")
        .arg(withControlsEscaped(text));
}

// Takes no argument, so the refused address, password included, is not repeated in the message.
QString passwordInLocationText() {
    return QStringLiteral(
        "Ο κωδικός δεν γράφεται στη διεύθυνση του αρχείου αναγνώσεων. Δώστε τον στο "
        "~/.pgpass, στο PGPASSFILE ή στο PGPASSWORD, όπως για το psql.");
}

QString noDriverText(const QString& driver) {
    return QStringLiteral("Λείπει το πρόγραμμα οδήγησης %1 της Qt για το αρχείο αναγνώσεων.")
        .arg(driver);
}

// Both texts go into one arg() call, which fills the markers in a single pass: a "%2" inside the
// path stays as it is. Chained calls would put the reason there. The other messages with a place
// and a reason do the same.
QString notAnArchiveText(const QString& where, const QString& why) {
    return QStringLiteral(
               "Το %1 δεν είναι αρχείο αναγνώσεων του Korvalen (%2). Δεν άλλαξε τίποτα σε αυτό· "
               "δώστε άλλη θέση για το αρχείο αναγνώσεων.")
        .arg(where, why);
}

QString damagedText(const QString& where, const QString& reason) {
    return QStringLiteral(
               "Το αρχείο αναγνώσεων %1 είναι κατεστραμμένο (%2). Δεν άλλαξε τίποτα σε αυτό· "
               "επαναφέρετε το από αντίγραφο ασφαλείας.")
        .arg(where, reason);
}

// found is the archive's version and known the program's: an archive at 3 opened by a program that
// knows 2 gives "3, newer than 2".
QString newerSchemaText(const QString& where, int found, int known) {
    return QStringLiteral(
               "Το αρχείο αναγνώσεων %1 έχει έκδοση σχήματος %2, νεότερη από την %3 που "
               "γνωρίζει αυτό το πρόγραμμα. Χρειάζεται νεότερη έκδοση του Korvalen.")
        .arg(where)
        .arg(found)
        .arg(known);
}

// Besides the read-only cases, connectionFault passes this as failedText, so it also words an
// SQLite file that could not be opened for some other reason.
QString readOnlyText(const QString& where, const QString& reason) {
    return QStringLiteral(
               "Το αρχείο αναγνώσεων %1 δεν μπορεί να γραφτεί (%2). Ελέγξτε τα δικαιώματα του "
               "αρχείου και του φακέλου του.")
        .arg(where, reason);
}

// Needs no reason, since the sentence already gives the cause: another program's lock.
QString lockedText(const QString& where) {
    return QStringLiteral(
               "Το αρχείο αναγνώσεων %1 το κρατά κλειδωμένο άλλο πρόγραμμα. Δοκιμάστε ξανά όταν "
               "τελειώσει εκείνο.")
        .arg(where);
}

// Also words connection failures that fit no other case, so the reason in brackets may be the one
// clue to the real cause.
QString serverDownText(const QString& where, const QString& reason) {
    return QStringLiteral(
               "Ο διακομιστής PostgreSQL του %1 δεν απαντά (%2). Ελέγξτε ότι τρέχει και ότι η "
               "διεύθυνση είναι σωστή.")
        .arg(where, reason);
}

// Names the places libpq takes a password from, because an address with a password is refused.
QString authRefusedText(const QString& where, const QString& reason) {
    return QStringLiteral(
               "Ο διακομιστής PostgreSQL του %1 αρνήθηκε τη σύνδεση (%2). Ο κωδικός δίνεται "
               "στο ~/.pgpass, στο PGPASSFILE ή στο PGPASSWORD.")
        .arg(where, reason);
}

QString missingDatabaseText(const QString& where, const QString& reason) {
    return QStringLiteral(
               "Η βάση του %1 δεν υπάρχει στον διακομιστή PostgreSQL (%2). Ζητήστε από τον "
               "διαχειριστή να τη δημιουργήσει.")
        .arg(where, reason);
}

// Promises that nothing of the read was kept. That holds because storeOnce writes everything in
// one transaction; storing in several would make this text untrue.
QString storeFailedText(const QString& where, const QString& reason) {
    return QStringLiteral(
               "Η ανάγνωση δεν αποθηκεύτηκε στο αρχείο αναγνώσεων %1 (%2). Δεν κρατήθηκε τίποτα "
               "από αυτήν.")
        .arg(where, reason);
}

// Also used by loadRead for an id without a row, with "no read 42" as the reason.
QString archiveFailedText(const QString& where, const QString& reason) {
    return QStringLiteral("Το αρχείο αναγνώσεων %1 δεν διαβάστηκε (%2).").arg(where, reason);
}

QString noReadOfText(const QString& serial) {
    return QStringLiteral("Το αρχείο αναγνώσεων δεν έχει καμία ανάγνωση του Φ/Μ %1.")
        .arg(withControlsEscaped(serial));
}

// The day arrives already formatted. The wording includes the day itself, as the comparison in
// latestRead does.
QString noReadOfOnOrBeforeText(const QString& serial, const QString& day) {
    return QStringLiteral("Το αρχείο αναγνώσεων δεν έχει ανάγνωση του Φ/Μ %1 έως και τις %2.")
        .arg(withControlsEscaped(serial), day);
}

QString firstReadOfText(const QString& serial) {
    return QStringLiteral(
               "Πρώτη ανάγνωση του Φ/Μ %1 στο αρχείο αναγνώσεων· δεν υπάρχει προηγούμενη "
               "για σύγκριση.")
        .arg(withControlsEscaped(serial));
}

// Says in the present tense that a full read is being made, so it belongs before that read.
QString noBaseForNewOnlyText(const QString& serial) {
    return QStringLiteral(
               "Το αρχείο αναγνώσεων δεν έχει ανάγνωση του Φ/Μ %1· γίνεται πλήρης "
               "ανάγνωση.")
        .arg(withControlsEscaped(serial));
}

// Says that the full read has been made, so it belongs after it. The Z numbers come as finished
// text.
QString overlapMismatchText(const QString& zNumbers) {
    return QStringLiteral(
               "Οι αναφορές Ζ %1 που διαβάστηκαν ξανά διαφέρουν από την ανάγνωση του αρχείου "
               "αναγνώσεων· έγινε πλήρης ανάγνωση.")
        .arg(zNumbers);
}

// Like the clauses below it, has no capital and no full stop, so that it can stand in a list of
// faults.
QString imageHashMismatchText() {
    return QStringLiteral("η εικόνα της δεν ταιριάζει με το SHA-256 της");
}

QString readHashMismatchText() {
    return QStringLiteral(
        "τα στοιχεία της άλλαξαν μετά την αποθήκευση (το SHA-256 της δεν ταιριάζει)");
}

// A hash that does not match cannot tell a changed previous read from a missing one, so the text
// names both.
QString previousHashMismatchText() {
    return QStringLiteral(
        "το SHA-256 της προηγούμενης ανάγνωσης δεν ταιριάζει (η προηγούμενη άλλαξε ή λείπει)");
}

// Both ends are included: between reads 2 and 5 the numbers 3 and 4 are missing, and between 2 and
// 4 only 3, which takes the singular wording.
QString readsMissingBeforeText(int firstMissing, int lastMissing) {
    if (firstMissing == lastMissing)
        return QStringLiteral("λείπει η ανάγνωση %1 της αλυσίδας πριν από αυτήν").arg(firstMissing);
    return QStringLiteral("λείπουν οι αναγνώσεις %1 έως %2 της αλυσίδας πριν από αυτήν")
        .arg(firstMissing)
        .arg(lastMissing);
}

// Reads missing at the end leave no later read whose previous hash would show it; the end kept in
// the printers row is what can reveal them.
QString chainEndMismatchText() {
    return QStringLiteral(
        "η αλυσίδα του Φ/Μ δεν τελειώνει σε αυτήν (νεότερες αναγνώσεις λείπουν ή άλλαξαν)");
}

}  // namespace korvalen
