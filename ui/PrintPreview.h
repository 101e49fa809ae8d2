#pragma once

#include <QString>

class QWidget;

namespace korvalen {

struct AuditReport;

// Shows the audit report in Qt's print preview on the report's page (A4 landscape), from which
// the user prints it or, through the print dialog's PDF printer, saves it as a PDF (proposed as
// `pdfFileName`, in its folder). Returns when the preview is closed.
void runPrintPreview(QWidget* parent, const AuditReport& report, const QString& pdfFileName = {});

}  // namespace korvalen
