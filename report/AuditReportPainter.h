#pragma once

#include <QByteArray>
#include <QPageLayout>

#include "readout/AuditReport.h"

class QPagedPaintDevice;

namespace korvalen {

// The report's page: A4 landscape with 10 mm margins.
QPageLayout auditPageLayout();

// Draws the report on `device` (a printer, a print preview's printer or a PDF writer) in the
// device's own page layout, page by page. False when the device cannot be painted on.
bool printAuditReport(const AuditReport& report, QPagedPaintDevice& device);

// The report as a PDF on the report's page, its type embedded and its text searchable. Empty
// when it could not be made.
QByteArray auditReportPdf(const AuditReport& report);

}  // namespace korvalen
