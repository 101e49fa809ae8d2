#include "ui/PrintPreview.h"

#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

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
    // Large enough for a landscape page at a readable zoom, and within the screen.
    QSize size(1100, 760);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    preview.resize(size);
    preview.exec();
}

}  // namespace korvalen
