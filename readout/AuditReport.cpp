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
