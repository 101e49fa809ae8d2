#include "ui/PrintPreview.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>

#include "readout/AuditReport.h"
#include "report/AuditReportPainter.h"

namespace korvalen {

void runPrintPreview(QWidget* parent, const AuditReport& report, const QString& pdfFileName) {
    QPrinter printer(QPrinter::HighResolution);
    // Without a printer installed the PDF is the only way out: it starts from this name and
    // folder. With one, the printer stays the dialog's first choice, and the PDF takes the name.
    if (!pdfFileName.isEmpty() && QPrinterInfo::availablePrinters().isEmpty())
        printer.setOutputFileName(pdfFileName);
    printer.setPageLayout(auditPageLayout());
    printer.setDocName(pdfFileName.isEmpty()
                           ? auditReportHeading() + QStringLiteral(" ") + report.serialNumber
                           : QFileInfo(pdfFileName).completeBaseName());
    printer.setCreator(QStringLiteral("Korvalen"));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("printPreview"));
    preview.setWindowTitle(QStringLiteral("Προεπισκόπηση εκτύπωσης"));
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
