#include "readout/AuditReport.h"

#include <QStringList>
#include <utility>

#include "common/PrintableText.h"
#include "readout/ZIntegrity.h"

namespace korvalen {

namespace {

const QString None = QStringLiteral("—");

QString dateOf(DateTime value) {
    return value == 0 ? QStringLiteral("χωρίς ημερομηνία")
                      : formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN"), value);
}

QString zRange(const std::vector<ZRow>& rows) {
    if (rows.empty()) return None;
    const ZRow& first = rows.front();
    const ZRow& last = rows.back();
    return QStringLiteral("%1 (%2) έως %3 (%4)")
        .arg(QString::number(first.z), dateOf(first.zdate), QString::number(last.z),
             dateOf(last.zdate));
}

}  // namespace

AuditReport makeAuditReport(PrinterType type, const QByteArray& serialNumber, const QString& port,
                            DateTime readAt, std::vector<ZRow> rows) {
    AuditReport report;
    report.printerType = printerTypeName(type);
    report.serialNumber = escapedBytes(serialNumber).trimmed();
    report.port = printableText(port);
    report.readAt = readAt;
    report.withSecondSignature = type == PrinterType::CasioFp700;
    report.rows = std::move(rows);
    return report;
}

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
    shown.modified = earlier.modified.isValid()
                         ? earlier.modified.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                         : None;
    shown.sha256 = earlier.sha256;
    shown.newReports = comparison.newReports;
    for (const ZDifference& difference : comparison.differences)
        shown.differences.push_back(auditDifference(difference));
    return shown;
}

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

std::vector<QString> auditRowMarks(const std::vector<ZRow>& rows) {
    std::vector<QString> marks(rows.size());
    for (const IntegrityFinding& finding : integrityFindings(rows)) {
        QString& mark = marks[std::size_t(finding.row)];
        if (!mark.isEmpty()) mark += QStringLiteral("; ");
        mark += finding.text;
    }
    return marks;
}

std::vector<AuditTitleLine> auditTitleLines(const AuditReport& report) {
    qsizetype marked = 0;
    for (const QString& mark : auditRowMarks(report.rows))
        if (!mark.isEmpty()) ++marked;
    std::vector<AuditTitleLine> lines{
        {QStringLiteral("Τύπος Φ/Μ"), report.printerType},
        {QStringLiteral("Αριθμός μητρώου"),
         report.serialNumber.isEmpty() ? None : report.serialNumber},
        {QStringLiteral("Θύρα επικοινωνίας"), report.port.isEmpty() ? None : report.port},
        {QStringLiteral("Ανάγνωση"),
         report.readAt == 0 ? None
                            : formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN:SS"), report.readAt)},
        {QStringLiteral("Αναφορές Ζ"), zRange(report.rows)},
        {QStringLiteral("Πλήθος αναφορών Ζ"), QString::number(report.rows.size())},
        {QStringLiteral("Σημάνσεις ελέγχου"), QString::number(marked)},
    };
    if (!report.imageSha256.isEmpty())
        // In capitals, as the grid shows signatures: a type's "ff" ligature would make the
        // lower-case hash unsearchable in the PDF.
        lines.push_back({QStringLiteral("SHA-256 εικόνας μνήμης"), report.imageSha256.toUpper()});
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

QString auditFooterIdentity(const AuditReport& report) {
    QStringList parts{report.printerType};
    if (!report.serialNumber.isEmpty()) parts << QStringLiteral("Α/Μ ") + report.serialNumber;
    return parts.join(QStringLiteral(" · "));
}

}  // namespace korvalen
