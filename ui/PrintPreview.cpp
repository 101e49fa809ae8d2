#include "ui/PrintPreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include "readout/AuditReport.h"
#include "report/AuditReportPainter.h"

namespace korvalen {

void runPrintPreview(QWidget* parent, const AuditReport& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(auditPageLayout());
    printer.setDocName(auditReportHeading() + QStringLiteral(" ") + report.serialNumber);
    printer.setCreator(QStringLiteral("Korvalen"));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("printPreview"));
    // The preview asks again after every change of page or printer; each time on its printer's
    // own page layout.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter* target) { printAuditReport(report, *target); });
    preview.resize(1100, 760);
    preview.exec();
}

}  // namespace korvalen
