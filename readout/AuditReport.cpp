/*
 * Turns the plain values of a read into the Greek texts and tables of an audit report.
 * makeAuditReport fills the core of an AuditReport; its caller adds headers through
 * setAuditHeaders, a comparison through makeAuditComparison, and hand edits, image and operator
 * directly. The title lines, marks and findings are then worked out from those fields on each call
 * and nothing is cached, so the report must be complete before they are asked for. Lists of marks
 * run parallel to the report's rows.
 */
#include "readout/AuditReport.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/PrintableText.h"
#include "common/Cp1253.h"
#include "readout/ZIntegrity.h"

namespace korvalen {

namespace {

// Stands for a value that is not known, so that its line stays in the report instead of showing an
// empty value.
const QString None = QStringLiteral("—");

// A time of 0 means that there is no date, and is told in words instead of being formatted as a
// real day.
QString dateOf(DateTime value) {
    return value == 0 ? QStringLiteral("χωρίς ημερομηνία")
                      : formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN"), value);
}

// Takes the ends from the first and last rows and does not search for the lowest and highest
// number, so the text follows the table's order. One row gives the same Z at both ends.
QString zRange(const std::vector<ZRow>& rows) {
    if (rows.empty()) return None;
    const ZRow& first = rows.front();
    const ZRow& last = rows.back();
    return QStringLiteral("%1 (%2) έως %3 (%4)")
        .arg(QString::number(first.number), dateOf(first.madeAt), QString::number(last.number),
             dateOf(last.madeAt));
}

QString readTimeText(const AuditReport& report) {
    if (report.readAt == 0) return None;
    QString text = formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN:SS"), report.readAt);
    // Tests whether an offset is known, not its value: a known offset of 0 is still written, as
    // "UTC+00:00".
    if (report.readUtcOffset)
        text += QStringLiteral(" (%1)").arg(utcOffsetText(*report.readUtcOffset));
    return text;
}

QString removedRowsText(const std::vector<ZRow>& removed) {
    QStringList numbers;
    for (const ZRow& row : removed) numbers << QStringLiteral("Ζ %1").arg(row.number);
    return numbers.join(QStringLiteral(", "));
}

}  // namespace

// Splits 1 to lastZ into at most two adjoining ranges, the archived one first. With lastZ 10,
// firstZFromPrinter 8 and a hash, they are 1 to 7 from the archive and 8 to 10 from the printer.
// With firstZFromPrinter 11 nothing new was read, and the archive alone covers 1 to 10.
std::vector<AuditZSource> auditZSources(std::int32_t lastZ, std::int32_t firstZFromPrinter,
                                        const QString& buildsOnSha256) {
    std::vector<AuditZSource> sources;
    if (lastZ < 1) return sources;
    // Without a hash there is no archive to name, so the whole range is the printer's whatever
    // firstZFromPrinter says. A start below 1 is raised to 1, which also leaves no archived range.
    const std::int32_t fromPrinter = buildsOnSha256.isEmpty() ? 1 : std::max(firstZFromPrinter, 1);
    if (fromPrinter > 1) sources.push_back({1, std::min(fromPrinter - 1, lastZ), buildsOnSha256});
    if (fromPrinter <= lastZ) sources.push_back({fromPrinter, lastZ, {}});
    return sources;
}

// Both fields come from the same records here, so the current business lines and the history
// cannot disagree; setting one alone would break that.
void setAuditHeaders(AuditReport& report, const std::vector<HeaderChangeRecord>& headerChanges) {
    report.businessLines = auditBusinessLines(headerChanges);
    report.headerChanges = headerChanges;
}

std::vector<HeaderPeriod> auditHeaderHistory(const AuditReport& report) {
    std::int32_t lastZ = 0;
    // The highest number is searched for, as the last row need not hold it. A report without rows
    // passes 0.
    for (const ZRow& row : report.rows) lastZ = std::max(lastZ, row.number);
    return headerHistoryOf(report.headerChanges, lastZ);
}

// Hands findingsOf the comparison as it was found, not the display texts made from it; without a
// comparison the list is empty. Every call works the findings out anew from the report's present
// fields.
std::vector<Finding> auditFindings(const AuditReport& report) {
    std::vector<ComparedRows> comparisons;
    if (report.comparison)
        comparisons.push_back({report.comparison->source, report.comparison->compared});
    return findingsOf(report.rows, auditHeaderHistory(report), report.readAt, comparisons,
                      report.handEdits);
}

QString auditFindingsHeading() {
    return QStringLiteral("Ευρήματα ελέγχου");
}

QString auditNoFindingsText() {
    return QStringLiteral("Κανένα εύρημα");
}

QString auditFindingGroupCaption(FindingKind kind, int count) {
    return QStringLiteral("%1 (%2)").arg(findingKindCaption(kind)).arg(count);
}

QString auditFindingsCountText(const std::vector<Finding>& findings) {
    if (findings.empty()) return QStringLiteral("0");
    const std::vector<int> counts = findingCounts(findings);
    QStringList parts;
    // counts and AllFindingKinds are read with the same index, so the two must keep the same order
    // and length. Kinds with a count of 0 are left out of the brackets.
    for (std::size_t k = 0; k < counts.size(); ++k)
        if (counts[k] > 0)
            parts << QStringLiteral("%1 %2").arg(counts[k]).arg(
                findingKindCaption(AllFindingKinds[k]));
    return QStringLiteral("%1 (%2)").arg(findings.size()).arg(parts.join(QStringLiteral(", ")));
}

QString auditHeadersHeading() {
    return QStringLiteral("Επικεφαλίδες");
}

std::vector<QString> auditHeadersCaptions() {
    return {QStringLiteral("Αναφορές Ζ"), QStringLiteral("Επικεφαλίδα του Φ/Μ"),
            QStringLiteral("ΑΦΜ")};
}

// Takes the last record as the current header, so the records must come oldest first. Only blanks
// at a line's end are cut: those in front, which place the text on the line, stay. "  SHOP  "
// becomes "  SHOP". An empty line between two others is kept, so the lines below it hold their
// place.
QStringList auditBusinessLines(const std::vector<HeaderChangeRecord>& headerChanges) {
    if (headerChanges.empty()) return {};
    QStringList lines;
    for (const QByteArray& line : headerChanges.back().headerLines) {
        QString text = decodeCp1253(line);
        while (text.endsWith(u' ')) text.chop(1);
        lines << text;
    }
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
    return lines;
}

// The length counts UTF-16 units, so a character outside the basic plane takes two of the 60. An
// empty name is accepted, as the report may leave the operator blank.
bool isAcceptableOperatorName(const QString& name) {
    if (name.size() > OperatorNameMaxLength) return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        // Tabs and line feeds fall under the control category. The Unicode line and paragraph
        // separators have categories of their own and must be named, or they could break the title
        // line.
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}

// The sign is written apart from the digits, which come from the absolute value, so an offset
// between 0 and -1 hour keeps its minus: -1800 gives "UTC-00:30". 7200 gives 120 minutes,
// "UTC+02:00". Seconds beyond a whole minute are dropped.
QString utcOffsetText(int seconds) {
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(seconds < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString handEditsNotice(int count) {
    if (count == 0) return QStringLiteral("Χωρίς χειροκίνητες αλλαγές");
    if (count == 1) return QStringLiteral("Περιέχει 1 χειροκίνητη αλλαγή");
    return QStringLiteral("Περιέχει %1 χειροκίνητες αλλαγές").arg(count);
}

QString imageHoldsPrinterValuesText() {
    return QStringLiteral(
        "Η εικόνα μνήμης κρατά τις τιμές του φορολογικού μηχανισμού, όχι τις χειροκίνητες "
        "αλλαγές");
}

QString auditCellText(const ZRow& row, int column) {
    return zCellText(row, column);
}

QString auditEditedCellText(const QString& text) {
    return QStringLiteral("✎ ") + text;
}

// An added row is answered first, because it has no printer's values to list. Past that test the
// loop dereferences printerRow unchecked, so an edit that names columns must carry the printer's
// row.
QString handEditMarkText(const ZRowEdit& edit) {
    if (edit.added())
        return QStringLiteral("Αλλαγή με το χέρι: γραμμή που δεν έδωσε ο φορολογικός μηχανισμός");
    if (edit.columns.empty()) return {};
    QStringList values;
    for (const int column : edit.columns) {
        const QString value = auditCellText(*edit.printerRow, column);
        // An empty printer's value is written out as a word, or the mark would show a caption with
        // nothing after it.
        values << QStringLiteral("%1 %2").arg(zColumnInfoOf(column).label.trimmed(),
                                              value.isEmpty() ? QStringLiteral("(κενό)") : value);
    }
    return QStringLiteral("Αλλαγή με το χέρι· του Φ/Μ: ") + values.join(QStringLiteral(", "));
}

// Gives one entry per row, empty where nothing was changed, so a caller can index it like the
// rows. An edit is matched by the row's id, not by its Z number or position. Rows deleted by hand
// have no entry here; auditTitleLines lists them.
std::vector<QString> auditHandEditMarks(const AuditReport& report) {
    std::vector<QString> marks(report.rows.size());
    if (report.handEdits.rows.empty()) return marks;
    for (std::size_t i = 0; i < report.rows.size(); ++i)
        if (const ZRowEdit* edit = report.handEdits.find(report.rows[i].id))
            marks[i] = handEditMarkText(*edit);
    return marks;
}

// Each noun takes its singular at exactly 1, and the page count stands after its noun: 1 report on
// 4 pages ends in "1 αναφορά Ζ, σελίδες 4".
QString auditEndLine(int reports, int pages) {
    return QStringLiteral("Τέλος αναφοράς — %1 %2, %3 %4")
        .arg(reports)
        .arg(reports == 1 ? QStringLiteral("αναφορά Ζ") : QStringLiteral("αναφορές Ζ"))
        .arg(pages == 1 ? QStringLiteral("σελίδα") : QStringLiteral("σελίδες"))
        .arg(pages);
}

QString auditBusinessCaption() {
    return QStringLiteral("Επιχείρηση (επικεφαλίδα του Φ/Μ)");
}

QString auditSignatureCaption() {
    return QStringLiteral("Υπογραφή / Σφραγίδα");
}

QString auditSignatureDateCaption() {
    return QStringLiteral("Ημερομηνία");
}

// The rows are taken by value and moved in, so a caller that moves its own list avoids a copy.
// Fields not set here keep their defaults, which the title block shows as missing or leaves out.
AuditReport makeAuditReport(PrinterType type, const QByteArray& serialNumber, const QString& port,
                            DateTime readAt, std::vector<ZRow> rows) {
    AuditReport report;
    report.printerType = printerTypeName(type);
    report.printerModel = printerTypeKey(type);
    report.serialNumber = escapedBytes(serialNumber).trimmed();
    report.port = printableText(port);
    report.readAt = readAt;
    // The second signature belongs to this type alone, so a new type with one must be added here.
    report.withSecondSignature = type == PrinterType::CasioFp700;
    report.rows = std::move(rows);
    report.program = QStringLiteral("Korvalen " KORVALEN_VERSION);
    return report;
}

// The column is looked up for a Field difference only; the other kinds concern a whole row and are
// told by a sentence.
QString auditDifferenceWhat(const ZDifference& difference) {
    switch (difference.kind) {
        case ZDifferenceKind::Missing:
            return QStringLiteral("Λείπει από την ανάγνωση");
        case ZDifferenceKind::MissingFromEarlier:
            return QStringLiteral("Λείπει από το προηγούμενο αρχείο");
        case ZDifferenceKind::ListedTwice:
            return QStringLiteral("Δύο φορές στο προηγούμενο αρχείο");
        case ZDifferenceKind::OutOfOrder:
            return QStringLiteral("Εκτός σειράς στο προηγούμενο αρχείο");
        case ZDifferenceKind::Field:
            break;
    }
    return zColumnInfoOf(difference.column).label.trimmed();
}

AuditComparison makeAuditComparison(const EarlierFile& earlier, const ZComparison& comparison) {
    AuditComparison shown;
    shown.fileName = earlier.fileName;
    shown.size = earlier.size;
    // An earlier file whose time is not valid gets the dash, where formatting it would give an
    // empty text.
    shown.modified = earlier.modified.isValid()
                         ? earlier.modified.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                         : None;
    shown.sha256 = earlier.sha256;
    shown.newReports = comparison.newReports;
    // The raw comparison is kept beside its display lines because auditFindings works from it.
    // Both must come from the same comparison, or the findings and the table would differ.
    shown.compared = comparison;
    for (const ZDifference& difference : comparison.differences)
        shown.differences.push_back(auditDifference(difference));
    return shown;
}

// The two values are filled for a Field difference only and stay empty when a whole row is
// missing, repeated or out of order. A signature "AB " is shown as «AB ».
AuditDifference auditDifference(const ZDifference& difference) {
    AuditDifference line{difference.z, auditDifferenceWhat(difference), {}, {}};
    if (difference.kind == ZDifferenceKind::Field) {
        // A signature between quotes, so that blanks at its ends can be seen.
        const bool signature =
            difference.column == ZColumn::Ds || difference.column == ZColumn::Ds2;
        line.earlier = signature ? u'«' + difference.earlier + u'»' : difference.earlier;
        line.now = signature ? u'«' + difference.now + u'»' : difference.now;
    }
    return line;
}

// Each count picks its own singular: 1 difference and 3 new reports give "1 διαφορά, 3 νέες
// αναφορές Ζ".
QString auditComparisonCounts(const AuditComparison& comparison) {
    const qsizetype differences = qsizetype(comparison.differences.size());
    const QString counted = differences == 1 ? QStringLiteral("1 διαφορά")
                                             : QStringLiteral("%1 διαφορές").arg(differences);
    const QString added = comparison.newReports == 1
                              ? QStringLiteral("1 νέα αναφορά Ζ")
                              : QStringLiteral("%1 νέες αναφορές Ζ").arg(comparison.newReports);
    return counted + QStringLiteral(", ") + added;
}

QString auditComparisonHeading() {
    return QStringLiteral("Σύγκριση με προηγούμενο αρχείο");
}

std::vector<AuditTitleLine> auditComparisonFileLines(const AuditComparison& comparison) {
    return {
        {QStringLiteral("Αρχείο"), comparison.fileName},
        {QStringLiteral("Μέγεθος"), QStringLiteral("%1 byte").arg(comparison.size)},
        {QStringLiteral("Ημερομηνία αρχείου"), comparison.modified},
        // In capitals, as the image's hash: no ligature breaks the search for it in the PDF.
        {QStringLiteral("SHA-256 αρχείου"), comparison.sha256.toUpper()},
        {QStringLiteral("Αποτέλεσμα"), auditComparisonCounts(comparison)},
    };
}

std::vector<QString> auditComparisonCaptions() {
    return {QStringLiteral("α/α Ζ"), QStringLiteral("Διαφορά"),
            QStringLiteral("Προηγούμενο αρχείο"), QStringLiteral("Τώρα")};
}

// finding.row is used directly as an index into marks, so the findings must come from this same
// list of rows. A second finding on a row is appended after ". " instead of replacing the first.
std::vector<QString> auditRowMarks(const std::vector<ZRow>& rows) {
    std::vector<QString> marks(rows.size());
    for (const IntegrityFinding& finding : integrityFindings(rows)) {
        QString& mark = marks[std::size_t(finding.row)];
        if (!mark.isEmpty()) mark += QStringLiteral(". ");
        mark += finding.text;
    }
    return marks;
}

std::vector<AuditTitleLine> auditTitleLines(const AuditReport& report) {
    // Counts rows, not findings: a row with two integrity findings adds 1.
    qsizetype marked = 0;
    for (const QString& mark : auditRowMarks(report.rows))
        if (!mark.isEmpty()) ++marked;
    // These lines appear in every report, with a dash for most values that are not known. The
    // operator's name is passed on even when empty, which leaves the space blank. The lines pushed
    // afterwards appear only when they have something to tell.
    std::vector<AuditTitleLine> lines{
        {QStringLiteral("Τύπος Φ/Μ"), report.printerType},
        {QStringLiteral("Αριθμός μητρώου"),
         report.serialNumber.isEmpty() ? None : report.serialNumber},
        {QStringLiteral("Θύρα επικοινωνίας"), report.port.isEmpty() ? None : report.port},
        {QStringLiteral("Ανάγνωση"), readTimeText(report)},
        {QStringLiteral("Ανάγνωση από"), report.operatorName},
        {QStringLiteral("Πρόγραμμα"), report.program.isEmpty() ? None : report.program},
        {QStringLiteral("Αναφορές Ζ"), zRange(report.rows)},
        {QStringLiteral("Πλήθος αναφορών Ζ"), QString::number(report.rows.size())},
        {QStringLiteral("Σημάνσεις ελέγχου"), QString::number(marked)},
        {auditFindingsHeading(), auditFindingsCountText(auditFindings(report))},
        {QStringLiteral("Χειροκίνητες αλλαγές"), handEditsNotice(report.handEdits.count())},
    };
    if (!report.handEdits.removedRows.empty())
        lines.push_back({QStringLiteral("Διαγράφηκαν με το χέρι"),
                         removedRowsText(report.handEdits.removedRows)});
    if (!report.imageSha256.isEmpty()) {
        // In capitals, as the grid shows signatures: a type's "ff" ligature would make the
        // lower-case hash unsearchable in the PDF.
        lines.push_back({QStringLiteral("SHA-256 εικόνας μνήμης"), report.imageSha256.toUpper()});
        // The empty label makes this read as a continuation of the hash line above it, so it must
        // be pushed directly after that line. Without an image it is not needed, even when there
        // are changes by hand.
        if (report.handEdits.count() > 0)
            lines.push_back({QString(), imageHoldsPrinterValuesText()});
    }
    if (!report.imageSigner.isEmpty())
        lines.push_back(
            {QStringLiteral("Υπογραφή εικόνας, αποτύπωμα κλειδιού"), report.imageSigner.toUpper()});
    if (report.comparison)
        lines.push_back(
            {QStringLiteral("Σύγκριση με αρχείο"), auditComparisonCounts(*report.comparison)});
    return lines;
}

QString auditReportHeading() {
    return QStringLiteral("Αναφορά φορολογικής μνήμης");
}

QString auditMarkColumnCaption() {
    return QStringLiteral("Σήμανση ελέγχου");
}

QString auditPageNumberText(int page, int pageCount) {
    return QStringLiteral("Σελίδα %1 από %2").arg(page).arg(pageCount);
}

// Joining the parts keeps the separator out when there is no serial number, and the type then
// stands alone.
QString auditFooterIdentity(const AuditReport& report) {
    QStringList parts{report.printerType};
    if (!report.serialNumber.isEmpty()) parts << QStringLiteral("Α/Μ ") + report.serialNumber;
    return parts.join(QStringLiteral(" · "));
}

}  // namespace korvalen
