/*
 * Builds the Greek texts of the main window and its dialogs, together with the file type filters
 * and the suffix tests that go with them. They are free functions without shared state: each makes
 * its string from its arguments. Those that count something choose between a singular and a plural
 * wording, where 1 alone is singular and 0 takes the plural unless a text has its own words for
 * none.
 */
#include "ui/WindowTexts.h"

#include <QDateTime>
#include <QRegularExpression>

#include "common/PrintableText.h"
#include "image/FiscalMemoryImage.h"
#include "readout/ImageReplay.h"

namespace korvalen {

QString saveEditedQuestion(int handEdits) {
    if (handEdits == 1)
        return QStringLiteral(
            "Ο πίνακας έχει 1 χειροκίνητη αλλαγή· θα αποθηκευτεί όπως φαίνεται. Συνέχεια;");
    return QStringLiteral(
               "Ο πίνακας έχει %1 χειροκίνητες αλλαγές· θα αποθηκευτούν όπως φαίνονται. "
               "Συνέχεια;")
        .arg(handEdits);
}

QString handEditsText(int handEdits) {
    return handEdits == 1 ? QStringLiteral("1 αλλαγή με το χέρι")
                          : QStringLiteral("%1 αλλαγές με το χέρι").arg(handEdits);
}

// Both values go into one arg call, which fills the places in a single pass: a file name that
// itself contains %2 stays as it is. Chained calls would put the reason inside the name.
QString saveFailedText(const QString& fileName, const QString& reason) {
    return QStringLiteral("Το αρχείο %1 δεν αποθηκεύτηκε.\r\n%2").arg(fileName, reason);
}

QString savedText(const QString& fileName, int rows) {
    return QStringLiteral("Αποθηκεύτηκε: %1 (%2)")
        .arg(fileName,
             rows == 1 ? QStringLiteral("1 γραμμή") : QStringLiteral("%1 γραμμές").arg(rows));
}

QString fixedWidthFileType() {
    return QStringLiteral("Αρχείο σταθερού πλάτους (*.LOG *.log *.txt)");
}

QString spreadsheetFileType() {
    return QStringLiteral("Υπολογιστικό φύλλο CSV (*.csv)");
}

// The suffix is compared without regard to case, so z.CSV counts as a spreadsheet too.
bool isSpreadsheetFileName(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

QString imageFileType() {
    return QStringLiteral("Εικόνα φορολογικής μνήμης (*.image)");
}

bool isImageFileName(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".image"), Qt::CaseInsensitive);
}

// The combined filter stands first, so that a dialog given this list in order offers every
// readable kind at once. A new suffix has to be added to it as well as to its own file type.
QStringList earlierFileTypes() {
    return {
        QStringLiteral("Αρχείο σταθερού πλάτους, CSV ή εικόνα (*.LOG *.log *.txt *.csv *.image)"),
        fixedWidthFileType(), spreadsheetFileType(), imageFileType()};
}

QString datedBaseName(PrinterType type, const QString& serialNumber, const QString& isoDate) {
    QString model = QString::fromLatin1(printerTypeKey(type)).toUpper();
    // A serial number is the printer's bytes: only letters and digits reach a file name.
    QString serial = serialNumber;
    // A serial of AB-12/3 becomes AB123. One with no letter or digit becomes empty and is left out
    // below, so the name has no doubled underscore.
    serial.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    QStringList parts{model};
    if (!serial.isEmpty()) parts << serial;
    parts << isoDate;
    return parts.join(QLatin1Char('_'));
}

QString saveDialogTitle() {
    return QStringLiteral("Αποθήκευση σε αρχείο");
}

QString openImageDialogTitle() {
    return QStringLiteral("Άνοιγμα εικόνας");
}

QString compareDialogTitle() {
    return QStringLiteral("Σύγκριση με αρχείο");
}

// The shown text is appended and not passed through arg, so a percent sign in a file name stays as
// it is.
QString windowTitleText(const QString& shown) {
    if (shown.isEmpty()) return QStringLiteral("Korvalen");
    return QStringLiteral("Korvalen — ") + shown;
}

// The serial number is escaped because it is raw bytes of the printer. An end time that does not
// parse as ISO is shown as the image has it, made printable, instead of as an empty date.
QString imageOpenedText(const FiscalMemoryImage& image) {
    const QDateTime end = QDateTime::fromString(image.header.endLocal, Qt::ISODateWithMs);
    return QStringLiteral("Εικόνα: %1, αρ. μητρώου %2, ανάγνωση %3")
        .arg(printerTypeName(imagePrinterType(image)), escapedBytes(image.header.serialNumber),
             end.isValid() ? end.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                           : printableText(image.header.endLocal));
}

QString comparisonText(const ComparisonCounts& counts) {
    // Zero takes the plural: count 0 gives «0 διαφέρουν».
    const auto counted = [](int count, const QString& one, const QString& many) {
        return count == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 ").arg(count) + many;
    };
    // These two counts are shown even when they are zero; the two below appear only when above
    // zero. Counts of 0, 1, 0 and 3 give «σύγκριση: 0 διαφέρουν, 1 λείπει, 3 διπλές ή εκτός σειράς
    // στο αρχείο».
    QStringList parts{
        counted(counts.differing, QStringLiteral("διαφέρει"), QStringLiteral("διαφέρουν")),
        counted(counts.missing, QStringLiteral("λείπει"), QStringLiteral("λείπουν"))};
    if (counts.missingFromEarlier > 0)
        parts << counted(counts.missingFromEarlier, QStringLiteral("λείπει από το αρχείο"),
                         QStringLiteral("λείπουν από το αρχείο"));
    if (counts.misplaced > 0)
        parts << counted(counts.misplaced, QStringLiteral("διπλή ή εκτός σειράς στο αρχείο"),
                         QStringLiteral("διπλές ή εκτός σειράς στο αρχείο"));
    return QStringLiteral("σύγκριση: ") + parts.join(QStringLiteral(", "));
}

QString imageOpeningText() {
    return QStringLiteral("Άνοιγμα εικόνας…");
}

QString imageOpeningStoppedText() {
    return QStringLiteral("Το άνοιγμα της εικόνας διακόπηκε");
}

// Joins two counts with their own plurals: 1 report and 0 marks give «1 αναφορά Ζ, καμία σήμανση»,
// 12 and 3 give «12 αναφορές Ζ, 3 σημάνσεις».
QString integrityText(int reports, qsizetype marks) {
    const QString counted =
        reports == 1 ? QStringLiteral("1 αναφορά Ζ") : QStringLiteral("%1 αναφορές Ζ").arg(reports);
    if (marks == 0) return counted + QStringLiteral(", καμία σήμανση");
    if (marks == 1) return counted + QStringLiteral(", 1 σήμανση");
    return counted + QStringLiteral(", %1 σημάνσεις").arg(marks);
}

QString notASerialDeviceText(const QString& port) {
    return QStringLiteral("Η αποθηκευμένη θύρα %1 δεν είναι σειριακή συσκευή και δεν ανοίχτηκε")
        .arg(port);
}

QString readActionText() {
    return QStringLiteral("Ανάγνωση");
}

QString stopActionText() {
    return QStringLiteral("Διακοπή");
}

}  // namespace korvalen
