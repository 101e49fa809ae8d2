// Printing: the audit report of the grid as it stands, in a print preview whose PDF printer
// proposes a dated name in the remembered folder.
#include <QAction>
#include <QDir>
#include <QLineEdit>

#include "readout/ZCompare.h"
#include "ui/ZTable.h"
#include "ui/MainWindow.h"
#include "ui/ZGrid.h"

namespace korvalen {

void MainWindow::printReport() {
    if (!ui_.printAction->isEnabled()) return;
    ui_.grid->postPendingEdit();
    printPreview_(this, auditReport(),
                  QDir(saveFolder_).absoluteFilePath(datedFileName(QStringLiteral("pdf"))));
}

AuditReport MainWindow::auditReport() const {
    const QByteArray serialNumber = connection_ && connection_->connection.answered
                                        ? connection_->connection.printer.serialNumber
                                        : QByteArray();
    AuditReport report =
        lastRead_ ? *lastRead_ : makeAuditReport(deviceType_, serialNumber, devicePort_, 0, {});
    report.withSecondSignature = !ui_.grid->isColumnHidden(ZColumn::Ds2);
    report.rows = zTable_->rows();
    if (earlier_)
        report.comparison =
            makeAuditComparison(*earlier_, compareWithEarlier(earlier_->contents, report.rows));
    report.handEdits = zTable_->handEdits();
    report.operatorName = ui_.operatorField->text();
    return report;
}

}  // namespace korvalen
