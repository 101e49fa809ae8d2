// The archive of reads: every good read and every image opened kept per printer, compared first
// with the printer's latest archived read; the dialog of the archive's printers and reads; where
// the archive is. The archive lives on a thread of its own (ArchiveSession): the window asks and
// shows the answer when it comes, and a fault of the archive never takes a read's rows away.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "archive/ArchiveComparison.h"
#include "archive/ArchiveTexts.h"
#include "archive/ReadBaseOf.h"
#include "archive/ReadDigest.h"
#include "archive/ReadFromImage.h"
#include "common/WriteTextFile.h"
#include "readout/ImageReplay.h"
#include "ui/ArchiveDialog.h"
#include "ui/ArchiveSession.h"
#include "ui/ElidedLabel.h"
#include "ui/MainWindow.h"
#include "ui/NewAction.h"
#include "ui/WindowSettings.h"
#include "ui/ZGrid.h"
#include "ui/ZTable.h"

namespace korvalen {

namespace {

QString archiveNotStoredText(const QString& reason) {
    return QStringLiteral(
               "Η ανάγνωση δεν φυλάχτηκε στο αρχείο αναγνώσεων· ο πίνακας την "
               "κρατά και μπορείτε να την αποθηκεύσετε σε αρχείο.\r\n%1")
        .arg(reason);
}

}  // namespace

// Needs the file and printer menus built, with compareAction and readAction in them, as the new
// actions are placed by those two. The three actions are made together, which lets
// refreshArchiveActions() test one of them for all.
void MainWindow::buildArchiveActions() {
    ui_.archiveAction =
        newAction(this, "archiveAction", QStringLiteral("Αρχείο ανα&γνώσεων…"),
                  QStringLiteral("Αρχείο αναγνώσεων…"), QKeySequence(Qt::CTRL | Qt::Key_H));
    ui_.archiveLocationAction =
        newAction(this, "archiveLocationAction", QStringLiteral("&Θέση αρχείου αναγνώσεων…"),
                  QStringLiteral("Θέση αρχείου αναγνώσεων…"), {});
    ui_.readNewAction =
        newAction(this, "readNewAction", QStringLiteral("Ανάγνωση &νέων"),
                  QStringLiteral("Ανάγνωση νέων"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    ui_.readNewAction->setStatusTip(
        QStringLiteral("Διαβάζει μόνο τα Ζ μετά την τελευταία ανάγνωση του αρχείου"));
    // Beside the comparison with a file, and under the read.
    const QList<QAction*> fileActions = ui_.fileMenu->actions();
    // indexOf() + 1 names the action after compareAction. With compareAction at 3 of six actions,
    // before is action 4; at 3 of four, 4 is past the end, and a null before makes insertActions()
    // append. An action not in the menu gives -1 + 1 = 0, the top of the menu.
    const int afterCompare = int(fileActions.indexOf(ui_.compareAction)) + 1;
    QAction* before = afterCompare < fileActions.size() ? fileActions[afterCompare] : nullptr;
    ui_.fileMenu->insertActions(before, {ui_.archiveAction, ui_.archiveLocationAction});
    const QList<QAction*> printerActions = ui_.printerMenu->actions();
    const int afterRead = int(printerActions.indexOf(ui_.readAction)) + 1;
    ui_.printerMenu->insertAction(
        afterRead < printerActions.size() ? printerActions[afterRead] : nullptr, ui_.readNewAction);
    connect(ui_.archiveAction, &QAction::triggered, this, &MainWindow::showArchive);
    connect(ui_.archiveLocationAction, &QAction::triggered, this,
            &MainWindow::chooseArchiveLocation);
    connect(ui_.readNewAction, &QAction::triggered, this, &MainWindow::readNewReports);
}

// The label has no parent yet: the caller must put it in a layout or widget, which then owns it.
// It stays hidden, taking no room, until there is an answer of the archive to tell.
QWidget* MainWindow::buildArchiveStrip() {
    ui_.archiveLabel = new QLabel;
    ui_.archiveLabel->setObjectName(QStringLiteral("archiveLabel"));
    ui_.archiveLabel->setContentsMargins(8, 0, 8, 2);
    ui_.archiveLabel->setWordWrap(true);
    ui_.archiveLabel->hide();
    return ui_.archiveLabel;
}

void MainWindow::applyArchiveSetting() {
    const bool on = settings_ && !settings_->archiveOff();
    // An empty location turns the archive off. It is set before the lookup below, which has to ask
    // the new archive.
    archive_->setLocation(on ? settings_->archiveLocation() : QString());
    archivedSerial_.clear();
    lookUpConnectedPrinter();
    // An open dialog lists the former archive, and wrote its location label once, when it was
    // built.
    if (archiveDialog_) archiveDialog_->close();
    refreshActions();
}

// Both settings are stored before they are applied, so applyArchiveSetting() sees the pair; the
// location is handed over even when the archive is turned off, not blanked.
void MainWindow::setArchiveLocation(const QString& location, bool off) {
    if (!settings_) return;
    settings_->setArchiveLocation(location);
    settings_->setArchiveOff(off);
    applyArchiveSetting();
}

void MainWindow::chooseArchiveLocation() {
    if (!settings_) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("archiveLocationDialog"));
    dialog.setWindowTitle(QStringLiteral("Θέση αρχείου αναγνώσεων"));
    auto* explanation = new QLabel(
        QStringLiteral("Κάθε επιτυχής ανάγνωση φυλάγεται στο αρχείο αναγνώσεων και συγκρίνεται "
                       "με την προηγούμενη του ίδιου Φ/Μ. Γράψτε ένα αρχείο SQLite ή μια "
                       "διεύθυνση postgresql://[χρήστης@]διακομιστής[:θύρα]/βάση· κενό για το "
                       "αρχείο του προγράμματος (%1).")
            .arg(QDir::toNativeSeparators(settings_->defaultArchiveLocation())),
        &dialog);
    explanation->setWordWrap(true);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("archiveLocationField"));
    const QString named = settings_->archiveLocation();
    // The default location appears as an empty field with the path as placeholder, so accepting
    // the dialog unchanged hands back an empty text and not the path spelled out.
    field->setText(named == settings_->defaultArchiveLocation() ? QString() : named);
    field->setPlaceholderText(QDir::toNativeSeparators(settings_->defaultArchiveLocation()));
    auto* off = new QCheckBox(QStringLiteral("&Χωρίς αρχείο αναγνώσεων"), &dialog);
    off->setObjectName(QStringLiteral("archiveOffBox"));
    off->setChecked(settings_->archiveOff());
    field->setEnabled(!off->isChecked());
    connect(off, &QCheckBox::toggled, field,
            [field](bool checked) { field->setEnabled(!checked); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(explanation);
    layout->addWidget(field);
    layout->addWidget(off);
    layout->addWidget(buttons);
    dialog.resize(560, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return;
    setArchiveLocation(field->text(), off->isChecked());
}

// The answer comes later, so the lambda takes the present value of shownRead_ with it; the grid
// must already show this read when this is called, for forgetArchivedComparison() raises the
// number. With the archive off nothing is asked and archiveAnswered() does not come.
void MainWindow::storeInArchive(const ReadToStore& read, std::int32_t firstZFromPrinter) {
    if (!archive_->on()) return;
    archive_->storeRead(
        read, this,
        [this, shown = shownRead_, firstZFromPrinter](const ArchiveStoreReport& report) {
            showArchiveStored(shown, report, firstZFromPrinter);
        });
}

void MainWindow::showArchiveStored(quint64 shownRead, const ArchiveStoreReport& report,
                                   std::int32_t firstZFromPrinter) {
    // Runs at each way out, after the label and marks are set, so whoever waits for
    // archiveAnswered() finds the window up to date.
    const auto answered = qScopeGuard([this] { emit archiveAnswered(); });
    if (report.fault) {
        // The grid keeps the read: it is what the printer holds whether kept or not.
        ui_.archiveLabel->setText(
            QStringLiteral("Η ανάγνωση δεν φυλάχτηκε στο αρχείο αναγνώσεων."));
        ui_.archiveLabel->show();
        messageDialog_(archiveNotStoredText(report.fault->message), MessageKind::Warning);
        return;
    }
    // Done before the check on the grid: a printer's first stored read makes the reading of new Z
    // possible, whatever the grid shows now.
    lookUpConnectedPrinter();
    // If this was stored as read 4 and another has raised shownRead_ to 5, the text and marks
    // would belong to rows that are gone.
    if (shownRead != shownRead_) return;  // the grid shows another read by now
    if (report.alreadyArchived) {
        ui_.archiveLabel->setText(
            QStringLiteral("Η εικόνα είναι ήδη στο αρχείο αναγνώσεων: η ανάγνωση της %1.")
                .arg(report.alreadyArchived->ended.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        ui_.archiveLabel->show();
        return;
    }
    if (report.earlierRead)
        markAgainstArchived(*report.earlierRead, firstZFromPrinter);
    else {
        ui_.archiveLabel->setText(QStringLiteral("Πρώτη ανάγνωση αυτού του Φ/Μ στο αρχείο."));
        ui_.archiveLabel->show();
    }
}

void MainWindow::markAgainstArchived(const ArchivedRead& earlier, std::int32_t firstZFromPrinter) {
    archivedEarlier_ = earlier;
    archivedFromZ_ = firstZFromPrinter;
    refreshIntegrity();
}

// Called when the grid gets other rows. The raised number turns away store reports still on their
// way; without it, one of them could mark the new rows against another read's predecessor.
void MainWindow::forgetArchivedComparison() {
    ++shownRead_;
    archivedEarlier_.reset();
    ui_.archiveLabel->clear();
    ui_.archiveLabel->hide();
}

void MainWindow::showArchive() {
    if (!ui_.archiveAction->isEnabled()) return;
    if (!archiveDialog_) {
        archiveDialog_ = new ArchiveDialog(*archive_, this);
        connect(archiveDialog_, &ArchiveDialog::openAsked, this, &MainWindow::openArchivedRead);
        connect(archiveDialog_, &ArchiveDialog::compareAsked, this,
                &MainWindow::compareArchivedReads);
        connect(archiveDialog_, &ArchiveDialog::saveImageAsked, this,
                &MainWindow::saveArchivedImage);
        // The dialog goes when it is closed, so the next call builds a new one with the location
        // of that time; archiveDialog_ has to read null by then.
        connect(archiveDialog_, &QDialog::finished, archiveDialog_, &QObject::deleteLater);
    } else {
        archiveDialog_->refresh();
    }
    archiveDialog_->show();
    archiveDialog_->raise();
    archiveDialog_->activateWindow();
}

void MainWindow::openArchivedRead(qint64 readId) {
    if (session_->fileWorkAhead()) return;  // the grid is about to be filled by something else
    archive_->loadRead(readId, this, [this](const ArchiveResult<ArchivedRead>& read) {
        const auto answered = qScopeGuard([this] { emit archiveAnswered(); });
        if (!read) {
            messageDialog_(QStringLiteral("Η ανάγνωση του αρχείου δεν ανοίχτηκε.\r\n%1")
                               .arg(read.error().message),
                           MessageKind::Error);
            return;
        }
        showArchivedRead(*read);
    });
}

// Loads the two reads one after the other, the second asked for inside the first's answer, and
// puts one in the grid with marks against the other. archiveAnswered() comes once for the whole
// comparison.
void MainWindow::compareArchivedReads(qint64 earlierId, qint64 laterId) {
    if (session_->fileWorkAhead()) return;
    archive_->loadRead(
        earlierId, this, [this, laterId](const ArchiveResult<ArchivedRead>& earlier) {
            if (!earlier) {
                // No scope guard here: on success the second answer emits the signal, and a guard
                // would send it once too early.
                emit archiveAnswered();
                messageDialog_(
                    QStringLiteral("Η σύγκριση δεν έγινε.\r\n%1").arg(earlier.error().message),
                    MessageKind::Error);
                return;
            }
            // The first read is copied into the lambda, as a reference to it may not outlive this
            // callback.
            archive_->loadRead(
                laterId, this,
                [this, earlier = *earlier](const ArchiveResult<ArchivedRead>& later) {
                    const auto answered = qScopeGuard([this] { emit archiveAnswered(); });
                    if (!later) {
                        messageDialog_(QStringLiteral("Η σύγκριση δεν έγινε.\r\n%1")
                                           .arg(later.error().message),
                                       MessageKind::Error);
                        return;
                    }
                    // The later read in the grid, marked against the earlier.
                    const bool laterFirst = later->sequence < earlier.sequence;
                    // The sequence decides, not the order of the ids: if they arrive as sequences
                    // 7 and 5, the read with 7 is shown and marked against 5.
                    const ArchivedRead& shown = laterFirst ? earlier : *later;
                    const ArchivedRead& against = laterFirst ? *later : earlier;
                    // Must come before the marking: filling the grid runs
                    // forgetArchivedComparison(), which would drop the earlier read again.
                    showArchivedRead(shown);
                    markAgainstArchived(against, firstZNotTakenFrom(shown, against));
                });
        });
}

void MainWindow::showArchivedRead(const ArchivedRead& read) {
    // Parsed before anything is touched: an image that cannot be read leaves the grid with what it
    // had.
    auto image = parseImage(read.content.image);
    if (!image) {
        messageDialog_(
            QStringLiteral("Η ανάγνωση του αρχείου δεν ανοίχτηκε.\r\n%1").arg(image.error()),
            MessageKind::Error);
        return;
    }
    // An edit still open in a cell has to be closed while its row is there.
    ui_.grid->postPendingEdit();
    earlier_.reset();
    forgetArchivedComparison();
    showReadRecords(rowsOfRead(read.content));
    const PrinterType type = imagePrinterType(*image);
    ui_.grid->setColumnHidden(ZColumn::Ds2, !casioModel(type).secondSignature);
    lastRead_ = makeAuditReport(type, image->header.serialNumber, image->header.port,
                                imageReadEnd(*image), {});
    lastRead_->imageSha256 = image->sha256();
    lastRead_->imageSigner = image->signerFingerprint();
    lastRead_->readUtcOffset = imageReadUtcOffset(*image);
    setAuditHeaders(*lastRead_, read.content.headerChanges);
    ui_.connectionLabel->setText(imageOpenedText(*image));
    // Last use of image: the lines above need its header, hash and text, and nothing may rely on
    // it after the move.
    lastImage_ = std::move(*image);
    openedImageName_ = QStringLiteral("αρχείο αναγνώσεων, %1")
                           .arg(read.content.ended.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    refreshTitle();
    refreshIntegrity();
}

// No check for file work ahead here: the grid is left alone, only the file and the label are
// written.
void MainWindow::saveArchivedImage(qint64 readId, const QString& serialNumber,
                                   const QString& model) {
    archive_->loadRead(
        readId, this, [this, serialNumber, model](const ArchiveResult<ArchivedRead>& read) {
            const auto answered = qScopeGuard([this] { emit archiveAnswered(); });
            if (!read) {
                messageDialog_(
                    QStringLiteral("Η εικόνα δεν αποθηκεύτηκε.\r\n%1").arg(read.error().message),
                    MessageKind::Error);
                return;
            }
            // A model key with no printer type still gives a proposal, named as for the FP500; the
            // user can change it.
            const auto type = printerTypeFromKey(model.toLatin1());
            const QString name = datedBaseName(type.value_or(PrinterType::CasioFp500), serialNumber,
                                               read->content.ended.date().toString(Qt::ISODate));
            QString fileName =
                saveDialog_(this, saveFolder_, SaveProposal{name + QStringLiteral(".image"), name});
            // A cancelled dialog ends without a message; archiveAnswered() still goes out.
            if (fileName.isEmpty()) return;
            if (!isImageFileName(fileName)) fileName += QStringLiteral(".image");
            if (const WriteOutcome written = writeTextFile(fileName, read->content.image);
                !written) {
                messageDialog_(saveFailedText(fileName, written.error().reason),
                               MessageKind::Error);
                return;
            }
            rememberFolder(fileName);
            ui_.connectionLabel->setText(
                QStringLiteral("Αποθηκεύτηκε: %1")
                    .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())));
        });
}

// Finds out if the connected printer has a read in the archive, which reading only the new Z
// builds on. archivedSerial_ is empty until the answer, so the action is off in the meantime.
void MainWindow::lookUpConnectedPrinter() {
    archivedSerial_.clear();
    refreshArchiveActions();
    if (!archive_->on() || !connection_ || !connection_->connection.answered) return;
    const QString serialNumber = serialKey(connection_->connection.printer.serialNumber);
    archive_->latestRead(
        serialNumber, this, [this, serialNumber](const ArchiveResult<ReadSummary>& latest) {
            // The printer may have been changed during the question: an answer about one printer
            // must not switch the action on for another.
            const bool stillConnected =
                connection_ && connection_->connection.answered &&
                serialKey(connection_->connection.printer.serialNumber) == serialNumber;
            // An answer with no read in it, a fault included, leaves archivedSerial_ empty and
            // shows no message.
            if (latest && stillConnected) archivedSerial_ = serialNumber;
            refreshArchiveActions();
        });
}

void MainWindow::refreshArchiveActions() {
    // May be called before buildArchiveActions() has made the actions.
    if (!ui_.archiveAction) return;
    ui_.archiveAction->setEnabled(archive_->on());
    ui_.archiveLocationAction->setEnabled(settings_ != nullptr);
    const bool idle = !session_->busy() && !session_->fileWorkAhead();
    ui_.readNewAction->setEnabled(idle && !archivedSerial_.isEmpty());
}

void MainWindow::readNewReports() {
    if (!ui_.readNewAction->isEnabled()) return;
    // Copied, as lookUpConnectedPrinter() may clear archivedSerial_ before the answer comes.
    const QString serialNumber = archivedSerial_;
    archive_->loadLatestRead(
        serialNumber, this, [this, serialNumber](const ArchiveResult<ArchivedRead>& latest) {
            if (!latest) {
                emit archiveAnswered();
                messageDialog_(
                    QStringLiteral("Η ανάγνωση νέων δεν έγινε.\r\n%1").arg(latest.error().message),
                    MessageKind::Error);
                return;
            }
            // Whatever started or changed in the meantime wins: the action is asked again.
            if (!ui_.readNewAction->isEnabled() || archivedSerial_ != serialNumber) return;
            // Asked for now, not before the load, so the read goes by the choices as they stand at
            // its start; newOnlyBase is what limits it to the Z after the archived read.
            ReadAsked asked = readAsked();
            asked.newOnlyBase = readBaseOf(*latest);
            session_->read(std::move(asked));
        });
}

}  // namespace korvalen
