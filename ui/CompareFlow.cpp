// Comparing the grid with an earlier export or image: the earlier file is loaded on the device's
// thread, and every difference marked in the grid and counted in the strip.
#include <QAction>
#include <QLabel>
#include <QSet>

#include "archive/ArchiveComparison.h"
#include "archive/ArchiveTexts.h"
#include "common/PrintableText.h"
#include "readout/ExportFile.h"
#include "readout/ZCompare.h"
#include "ui/ZTable.h"
#include "ui/MainWindow.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"

namespace korvalen {

void MainWindow::compareWithFile() {
    if (!ui_.compareAction->isEnabled()) return;
    const QString fileName =
        openDialog_(this, compareDialogTitle(), saveFolder_, earlierFileTypes());
    if (fileName.isEmpty()) return;
    session_->loadEarlierFile(fileName);
}

// A load error and a file of another printer end the same way: the message is shown and earlier_
// keeps the comparison that was there before.
void MainWindow::showEarlierFileLoaded(const EarlierFileReport& report) {
    QString error = report.error;
    std::optional<EarlierFile> earlier = report.earlier;
    if (earlier) {
        if (const auto refusal = otherPrinterText(*earlier)) {
            error = *refusal;
            earlier.reset();
        }
    }
    if (!earlier) {
        messageDialog_(QStringLiteral("Η σύγκριση δεν έγινε.\r\n%1").arg(error),
                       MessageKind::Error);
        return;
    }
    ui_.grid->postPendingEdit();
    earlier_ = std::move(earlier);
    refreshIntegrity();
}

// No value means that the comparison may go on. That is also the answer when the file names no
// printer or the last read has no serial number, as there is nothing to check against.
std::optional<QString> MainWindow::otherPrinterText(const EarlierFile& earlier) const {
    if (!earlier.printer || !lastRead_ || lastRead_->serialNumber.isEmpty()) return std::nullopt;
    const auto type = printerTypeFromKey(earlier.printer->printerType);
    // Both sides are compared in their shown form. A type key that is not known stands for itself,
    // with its control characters escaped because it can end up in the message.
    const QString typeName =
        type ? printerTypeName(*type)
             : withControlsEscaped(QString::fromLatin1(earlier.printer->printerType));
    const QString serialNumber = serialNumberShown(earlier.printer->serialNumber);
    if (typeName == lastRead_->printerType && serialNumber == lastRead_->serialNumber)
        return std::nullopt;
    // The image's printer first, then the one whose rows the grid holds.
    return QStringLiteral(
               "Η εικόνα σύγκρισης είναι άλλου εκτυπωτή: %1 με αριθμό μητρώου %2, "
               "όχι %3 με αριθμό μητρώου %4.")
        .arg(typeName, serialNumber, lastRead_->printerType, lastRead_->serialNumber);
}

void MainWindow::dropComparisonOfAnotherPrinter() {
    if (!earlier_) return;
    const auto refusal = otherPrinterText(*earlier_);
    if (!refusal) return;
    // The refusal is text of its own, made before the reset, so it can still be shown afterwards.
    earlier_.reset();
    messages()->showTransientMessage(QStringLiteral("Η σύγκριση σταμάτησε.\r\n%1").arg(*refusal),
                                     MessageKind::Warning);
    refreshIntegrity();
}

// Builds the marks and counts anew on each call. With no earlier file and no archived read they
// stay empty, and setting them clears the marks of the last comparison.
void MainWindow::refreshComparison() {
    ZTableDisplay::CellMarks marks;
    comparisonCounts_ = {};
    std::optional<ArchivedComparison> archived;
    if (earlier_ || archivedEarlier_) {
        const std::vector<ZRow> rows = zTable_->rows();
        // A file the user chose goes before the archive's latest read.
        const ZComparison comparison = earlier_
                                           ? compareWithEarlier(earlier_->contents, rows)
                                           : korvalen::compareWithArchived(*archivedEarlier_, rows);
        if (!earlier_) {
            ReadSummary earlierRead;
            earlierRead.ended = archivedEarlier_->content.ended;
            archived = ArchivedComparison{earlierRead, comparison, archivedFromZ_};
        }
        QSet<qint64> differing;  // the rows with a field of another value
        for (const ZDifference& difference : comparison.differences) {
            const AuditDifference shown = auditDifference(difference);
            switch (difference.kind) {
                case ZDifferenceKind::Missing:
                    // Only counted: a missing report has no row in the grid to mark, so the loop
                    // goes on to the next difference.
                    ++comparisonCounts_.missing;
                    continue;
                case ZDifferenceKind::MissingFromEarlier:
                    ++comparisonCounts_.missingFromEarlier;
                    break;
                case ZDifferenceKind::ListedTwice:
                case ZDifferenceKind::OutOfOrder:
                    ++comparisonCounts_.misplaced;
                    break;
                case ZDifferenceKind::Field:
                    break;
            }
            // A difference without a row is left unmarked, though its kind has been counted above.
            if (difference.nowRow < 0) continue;
            // nowRow is an index into the rows just compared; the marks are keyed by the row's id
            // instead.
            const qint64 id = rows[std::size_t(difference.nowRow)].id;
            if (difference.kind == ZDifferenceKind::Field) {
                // The set counts rows, not fields: three differing fields in one row and one in
                // another give 2.
                differing.insert(id);
                marks[id][difference.column]
                    << QStringLiteral("%1: %2 → %3").arg(shown.what, shown.earlier, shown.now);
            } else {
                // A row the earlier side lacks is marked whole; one listed twice or out of order
                // is marked at its Z cell.
                marks[id][difference.kind == ZDifferenceKind::MissingFromEarlier
                              ? ZTableDisplay::WholeRow
                              : int(ZColumn::Z)]
                    << shown.what;
            }
        }
        comparisonCounts_.differing = int(differing.size());
    }
    ui_.grid->display()->setComparisonMarks(std::move(marks));
    if (archived) ui_.archiveLabel->setText(comparisonStripText(*archived));
    // The strip shows for an archive comparison and hides for a chosen file. With neither, it
    // stays visible as long as it still holds text.
    ui_.archiveLabel->setVisible(archived || (!earlier_ && !ui_.archiveLabel->text().isEmpty()));
}

}  // namespace korvalen
