// Reading the printer: «Ανάγνωση» starts it, «Διακοπή» or Esc stop it, and its outcome fills the
// grid or leaves it empty with the reason.
#include <QAction>
#include <QDateTime>
#include <QProgressBar>
#include <QScopeGuard>
#include <algorithm>
#include <limits>

#include "image/SigningKey.h"
#include "readout/ConnectionTexts.h"
#include "readout/FailureTexts.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ReadTexts.h"
#include "ui/ElidedLabel.h"
#include "ui/KorvalenApplication.h"
#include "ui/MainWindow.h"
#include "ui/WindowSettings.h"
#include "ui/ZGrid.h"
#include "ui/ZTable.h"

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

void MainWindow::showReadEnded(const VisitReport& visit) {
    showBusyCursor(false);
    ui_.readProgressBar->hide();
    showingOutcome_ = true;
    const auto shown = qScopeGuard([this] { showingOutcome_ = false; });
    refreshActions();
    if (visit.baseFault) {
        // Nothing was read: the archive did not give the read the new Z reports build on.
        const auto answered = qScopeGuard([this] { emit archiveAnswered(); });
        messageDialog_(
            QStringLiteral("Η ανάγνωση νέων δεν έγινε.\r\n%1").arg(visit.baseFault->message),
            MessageKind::Error);
        return;
    }
    const ReadReport& report = visit.read;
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
            signingProblem = takeGoodRead(visit);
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

void MainWindow::showRead(const ShownRead& shown) {
    forgetArchivedComparison();
    showReadRecords(shown.rows);
    lastImage_ = shown.image;
    if (!shown.image) {
        // No image or report vouches for rows refused on the way.
        lastRead_.reset();
        return;
    }
    lastRead_ = shown.head;
    dropComparisonOfAnotherPrinter();
}

QString MainWindow::takeGoodRead(const VisitReport& visit) {
    const ReadReport& report = visit.read;
    openedImageName_.clear();
    showRead(*visit.shown);
    if (report.rowsRefused) return {};
    const QString signingProblem =
        !report.imageProblem.isEmpty() ? report.imageProblem : keyProblem_;
    if (connection_) {
        connection_->connection.answered = true;
        connection_->connection.printer = report.outcome.records.printer;
    }
    if (visit.kept) showKept(*visit.kept);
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
