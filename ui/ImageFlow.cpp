// Opening a fiscal memory image: replayed through the driver on the device's thread, its rows
// shown as a read's would be.
#include <QAction>
#include <QFileInfo>
#include <QScopeGuard>

#include "archive/ReadFromImage.h"
#include "readout/ImageReplay.h"
#include "readout/ReadTexts.h"
#include "ui/ZTable.h"
#include "ui/ElidedLabel.h"
#include "ui/KorvalenApplication.h"
#include "ui/MainWindow.h"
#include "ui/ZGrid.h"

namespace korvalen {

void MainWindow::openImage() {
    // Holds a call that does not come from the action to the same state as the action.
    if (!ui_.openImageAction->isEnabled()) return;
    const QString fileName =
        openDialog_(this, openImageDialogTitle(), saveFolder_, {imageFileType()});
    if (fileName.isEmpty()) return;
    session_->openImage(fileName);
}

void MainWindow::showImageOpening() {
    // showImageOpened turns the busy cursor off again, so each start needs its outcome.
    showBusyCursor(true);
    ui_.connectionLabel->setText(imageOpeningText());
    refreshActions();
}

void MainWindow::showImageOpened(const ImageOpenReport& report) {
    showBusyCursor(false);
    showingOutcome_ = true;
    // The flag falls at the end of the function on every way out, an exception included, so it is
    // still set while readEnded is emitted.
    const auto shown = qScopeGuard([this] { showingOutcome_ = false; });
    refreshActions();
    const ReplayReport& replay = report.replay;
    for (const DeviceNote& note : replay.notes)
        messages()->showTransientMessage(note.text, note.kind);
    KorvalenApplication::deliverGuarded([&] {
        if (replay.result == ReadResult::Stopped) {
            // The grid keeps what it showed before.
            ui_.connectionLabel->setText(imageOpeningStoppedText());
        } else if (replay.result != ReadResult::Done || !report.image) {
            // A replay that ended as Done but brought no image also lands here, since
            // takeOpenedImage dereferences report.image without a check.
            showConnection();
            messageDialog_(QStringLiteral("Η εικόνα δεν ανοίχτηκε.\r\n%1").arg(replay.failure),
                           MessageKind::Error);
        } else {
            takeOpenedImage(report);
        }
    });
    emit readEnded(replay.result);
}

void MainWindow::takeOpenedImage(const ImageOpenReport& report) {
    const FiscalMemoryImage& image = *report.image;
    forgetArchivedComparison();
    showReadRecords(report.replay.rows);
    const PrinterType type = imagePrinterType(image);
    // Set both ways for each image, so a column hidden for one model returns for the next that has
    // a second signature.
    ui_.grid->setColumnHidden(ZColumn::Ds2, !casioModel(type).secondSignature);
    // This replaces lastRead_ whole, so it must come before the lines that fill in single fields,
    // or their values would be lost.
    lastRead_ = makeAuditReport(type, image.header.serialNumber, image.header.port,
                                imageReadEnd(image), {});
    lastRead_->imageSha256 = image.sha256();
    lastRead_->imageSigner = image.signerFingerprint();
    lastRead_->readUtcOffset = imageReadUtcOffset(image);
    setAuditHeaders(*lastRead_, report.replay.records.headerChanges);
    dropComparisonOfAnotherPrinter();
    ui_.connectionLabel->setText(imageOpenedText(image));
    lastImage_ = image;
    // The folder is dropped: /a/b.image is kept as b.image.
    openedImageName_ = QFileInfo(report.fileName).fileName();
    refreshTitle();
    // The archive gets the image as JSON together with the records of the same replay, once the
    // window's own state is set.
    storeInArchive(readToStore(image, image.toJson(), report.replay.records));
}

}  // namespace korvalen
