// Saving the grid: the export (the fixed-width file or the CSV) as the grid stands, or the image
// of the last read; the file is replaced whole or not at all.
#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include "common/WriteTextFile.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"
#include "ui/ZTable.h"
#include "ui/ElidedLabel.h"
#include "ui/MainWindow.h"
#include "ui/ZGrid.h"

namespace korvalen {

void MainWindow::saveToFile() {
    if (!ui_.saveAction->isEnabled()) return;
    const SaveProposal proposal{saveFileName_, datedFileName({})};
    const QString fileName = saveDialog_(this, saveFolder_, proposal);
    if (fileName.isEmpty()) return;
    // The export's name is proposed again; a dated name is made anew each time.
    if (!isSpreadsheetFileName(fileName) && !isImageFileName(fileName)) saveFileName_ = fileName;
    ui_.grid->postPendingEdit();
    if (!saveAsked(fileName)) return;
    const QByteArray text = isImageFileName(fileName) ? lastImage_->toJson() : exportFor(fileName);
    ui_.grid->goToRow(zTable_->rowCount() - 1);  // the export walks the table to its last row
    if (const WriteOutcome written = writeTextFile(fileName, text); !written) {
        messageDialog_(saveFailedText(fileName, written.error().reason), MessageKind::Error);
        return;
    }
    rememberFolder(fileName);
    ui_.connectionLabel->setText(savedText(
        QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), zTable_->rowCount()));
}

// Whether `fileName` may be written: an image needs one, and an edited grid is saved only once
// the user agreed.
bool MainWindow::saveAsked(const QString& fileName) {
    if (isImageFileName(fileName)) {
        if (lastImage_) return true;
        messageDialog_(saveFailedText(fileName, QStringLiteral("Δεν υπάρχει εικόνα φορολογικής "
                                                               "μνήμης: διαβάστε πρώτα τον "
                                                               "φορολογικό μηχανισμό ή ανοίξτε "
                                                               "μια εικόνα.")),
                       MessageKind::Error);
        return false;
    }
    // The export is the grid as it stands; the image stays the printer's whatever was edited.
    const int edits = zTable_->handEdits().count();
    return edits == 0 || questionDialog_(this, saveEditedQuestion(edits));
}

QByteArray MainWindow::exportFor(const QString& fileName) const {
    if (!isSpreadsheetFileName(fileName)) return exportZTable(*zTable_);
    return csvZTable(*zTable_, !ui_.grid->isColumnHidden(ZColumn::Ds2));
}

QString MainWindow::datedFileName(const QString& suffix) const {
    const QString base = datedBaseName(shownPrinterType(), shownSerialNumber(),
                                       QDate::currentDate().toString(Qt::ISODate));
    return suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix;
}

}  // namespace korvalen
