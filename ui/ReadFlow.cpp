// Reading the printer: «Ανάγνωση» starts it, «Διακοπή» or Esc stop it, and its outcome fills the
// grid or leaves it empty with the reason.
#include <QAction>
#include <QDateTime>
#include <QProgressBar>
#include <QScopeGuard>
#include <algorithm>
#include <limits>

#include "archive/ReadFromImage.h"
#include "common/DateTime.h"
#include "image/SigningKey.h"
#include "readout/ConnectionTexts.h"
#include "readout/FailureTexts.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ReadTexts.h"
#include "ui/ZTable.h"
#include "ui/ElidedLabel.h"
#include "ui/KorvalenApplication.h"
#include "ui/MainWindow.h"
#include "ui/WindowSettings.h"
#include "ui/ZGrid.h"

namespace korvalen {

void MainWindow::readFiscalMemory() {
    if (session_->stoppable()) {
        stopRead();
        return;
    }
    if (!ui_.readAction->isEnabled()) return;
    session_->read(readAsked());
}

ReadAsked MainWindow::readAsked() {
    ReadAsked asked;
    keyProblem_.clear();
    if (!settings_ || settings_->signingKey().isEmpty()) return asked;
    asked.signingKeyFile = settings_->signingKey();
    Expected<SigningKey> key = SigningKey::load(asked.signingKeyFile);
    if (key)
        asked.signingKey = std::move(*key);
    else
        keyProblem_ = key.error();  // the read runs unsigned and says why at its end
    return asked;
}

void MainWindow::stopRead() {
    if (session_->stoppable()) session_->stop();
}

void MainWindow::showReadRecords(const std::vector<ZRow>& rows) {
    zTable_->beginUpdate();
    const auto endUpdate = qScopeGuard([this] {
        zTable_->endUpdate();
        if (!zTable_->updatesSuspended()) showNewestRow();
    });
    zTable_->showRows(rows);
}

void MainWindow::showReadStarted() {
    lineLost_.reset();
    showBusyCursor(true);
    refreshActions();
}

void MainWindow::showReadEnded(const ReadReport& report) {
    showBusyCursor(false);
    ui_.readProgressBar->hide();
    showingOutcome_ = true;
    const auto shown = qScopeGuard([this] { showingOutcome_ = false; });
    refreshActions();
    const ReadOutcome& outcome = report.outcome;
    for (const DeviceNote& note : outcome.notes)
        messages()->showTransientMessage(note.text, note.kind);
    // Whatever showing the outcome runs into, the read is told as ended; the actions follow
    // once the session is idle.
    const auto ended = qScopeGuard([this, result = outcome.result] { emit readEnded(result); });
    if (outcome.result == ReadResult::Stopped) {
        // The grid keeps what it showed before the read.
        ui_.connectionLabel->setText(readStoppedText());
        return;
    }
    QString signingProblem;
    KorvalenApplication::deliverGuarded([&] {
        if (outcome.result == ReadResult::Done) {
            signingProblem = takeGoodRead(report);
        } else {
            dropFailedRead();
        }
        showPortState(report.lineOpen, report.lineError);
        showConnection();
        if (!report.unexpectedError.isEmpty()) {
            KorvalenApplication::handleError(report.unexpectedError);
        } else if (outcome.result != ReadResult::Done) {
            if (const QString strip = failureStripText(outcome.result, outcome.failure);
                !strip.isEmpty())
                ui_.connectionLabel->setText(strip);
            const ReadMessage message = readFailureMessage(outcome);
            messageDialog_(message.text, message.kind);
        } else if (!signingProblem.isEmpty()) {
            messageDialog_(
                QStringLiteral("Η εικόνα της ανάγνωσης δεν υπογράφηκε.\r\n%1").arg(signingProblem),
                MessageKind::Warning);
        }
    });
}

QString MainWindow::takeGoodRead(const ReadReport& report) {
    const ReadOutcome& outcome = report.outcome;
    forgetArchivedComparison();
    showReadRecords(report.rows);
    openedImageName_.clear();
    if (report.rowsRefused) {
        // The rows up to the value the table refused stay, with the refusal; no image or report
        // vouches for them.
        lastImage_.reset();
        lastRead_.reset();
        return {};
    }
    lastImage_ = report.image;
    const QString signingProblem =
        !report.imageProblem.isEmpty() ? report.imageProblem : keyProblem_;
    lastRead_ =
        makeAuditReport(deviceType_, outcome.records.printer.serialNumber, devicePort_, now(), {});
    lastRead_->readUtcOffset = QDateTime::currentDateTime().offsetFromUtc();
    setAuditHeaders(*lastRead_, outcome.records.headerChanges);
    if (lastImage_) {
        lastRead_->imageSha256 = lastImage_->sha256();
        lastRead_->imageSigner = lastImage_->signerFingerprint();
    }
    dropComparisonOfAnotherPrinter();
    if (connection_) {
        connection_->connection.answered = true;
        connection_->connection.printer = outcome.records.printer;
    }
    if (lastImage_)
        storeInArchive(readToStore(*lastImage_, lastImage_->toJson(), outcome.records),
                       report.firstZFromPrinter);
    return signingProblem;
}

// A failed read leaves no rows, nor an image, that could pass for the printer's.
void MainWindow::dropFailedRead() {
    zTable_->close();
    zTable_->open();
    lastImage_.reset();
    openedImageName_.clear();
    forgetArchivedComparison();
}

void MainWindow::deviceReadProgress(qint64 received, qint64 expected) {
    if (!session_->reading()) return;
    const auto limit = qint64(std::numeric_limits<int>::max());
    if (expected > 0) {
        readProgress_.update(received, expected);
        ui_.readProgressBar->setRange(0, int(std::min(expected, limit)));
        ui_.readProgressBar->setValue(
            int(std::clamp<qint64>(received, 0, std::min(expected, limit))));
    } else {
        // Size unknown: an empty bar that names the part of the read that runs.
        ui_.readProgressBar->setRange(0, 1);
        ui_.readProgressBar->setValue(0);
    }
    ui_.readProgressBar->setFormat(readProgress_.text());
    ui_.readProgressBar->show();
}

}  // namespace korvalen
