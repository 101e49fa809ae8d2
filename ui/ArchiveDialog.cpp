/*
 * Lists the archive's printers and the chosen printer's reads, and turns the buttons into signals
 * for the window to act on. The archive session answers through callbacks, so refresh() only asks:
 * showPrinters() fills the upper list and calls choosePrinter(), which asks for the reads that
 * showReads() puts in the lower one. chosenSerial_ ties the steps together: it keeps the choice
 * across a refresh and tells an answer for a printer no longer chosen. The ids and keys behind the
 * shown texts are kept in the items under IdRole, and chosenReads() takes them from there.
 */
#include "ui/ArchiveDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "archive/ArchiveLocation.h"

namespace korvalen {

namespace {

// Holds what a row stands for, apart from its text: the serial number in a printer's column 0, its
// model key in column 1, the read's id in a read's column 0.
constexpr int IdRole = Qt::UserRole;
constexpr int ShaPrefixLength = 12;

QString shownTime(const QDateTime& when) {
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The archive's key is made readable; a key not listed here is shown as it is, so its printer
// still has a type in the list.
QString modelName(const QByteArray& model) {
    if (model == "fp700") return QStringLiteral("Casio FP700");
    if (model == "fp500") return QStringLiteral("Casio FP500 / FP600");
    return QString::fromLatin1(model);
}

QTreeWidget* newList(QWidget* parent, const char* name, const QStringList& titles) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels(titles);
    list->header()->setStretchLastSection(true);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

QString locationShown(const QString& text) {
    // An empty location is how the window says that the archive is turned off.
    if (text.isEmpty()) return QStringLiteral("κλειστό από τις ρυθμίσεις");
    const auto location = parseArchiveLocation(text);
    QString shown = location ? location->shown() : text;
#ifndef Q_OS_WIN
    // A file in the user's home folder as a shell writes it.
    const QString home = QDir::homePath() + QLatin1Char('/');
    // The slash at the end of home keeps a sibling folder out: with the home /home/user,
    // /home/user/reads.sqlite becomes ~/reads.sqlite, while /home/user2/reads.sqlite stays whole.
    if (shown.startsWith(home)) shown = QStringLiteral("~/") + shown.mid(home.size());
#endif
    return QDir::toNativeSeparators(shown);
}

}  // namespace

ArchiveDialog::ArchiveDialog(ArchiveSession& archive, QWidget* parent)
    : QDialog(parent), archive_(archive) {
    setObjectName(QStringLiteral("archiveDialog"));
    setWindowTitle(QStringLiteral("Αρχείο αναγνώσεων"));
    locationLabel_ =
        new QLabel(QStringLiteral("Αρχείο: %1").arg(locationShown(archive_.location())), this);
    locationLabel_->setObjectName(QStringLiteral("archiveLocationLabel"));
    locationLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    locationLabel_->setWordWrap(true);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    printers_ =
        newList(splitter, "archivePrinterList",
                {QStringLiteral("Α/Μ"), QStringLiteral("Τύπος Φ/Μ"), QStringLiteral("Αναγνώσεις"),
                 QStringLiteral("Τελευταίο Ζ"), QStringLiteral("Τελευταία ανάγνωση")});
    reads_ =
        newList(splitter, "archiveReadList",
                {QStringLiteral("Ημερομηνία"), QStringLiteral("Ζ από–έως"), QStringLiteral("Νέα Ζ"),
                 QStringLiteral("Διαφορές"), QStringLiteral("SHA-256")});
    reads_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("archiveStatusLabel"));
    statusLabel_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    openButton_ = buttons->addButton(QStringLiteral("Ά&νοιγμα"), QDialogButtonBox::ActionRole);
    compareButton_ = buttons->addButton(QStringLiteral("&Σύγκριση"), QDialogButtonBox::ActionRole);
    saveImageButton_ =
        buttons->addButton(QStringLiteral("Αποθήκευση &εικόνας…"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("&Κλείσιμο"), QDialogButtonBox::RejectRole);
    openButton_->setObjectName(QStringLiteral("archiveOpenButton"));
    compareButton_->setObjectName(QStringLiteral("archiveCompareButton"));
    saveImageButton_->setObjectName(QStringLiteral("archiveSaveImageButton"));
    openButton_->setToolTip(QStringLiteral("Η επιλεγμένη ανάγνωση στον πίνακα"));
    compareButton_->setToolTip(
        QStringLiteral("Δύο επιλεγμένες αναγνώσεις, ή μία με την προηγούμενή της"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(locationLabel_);
    layout->addWidget(splitter, 1);
    layout->addWidget(statusLabel_);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(printers_, &QTreeWidget::itemSelectionChanged, this, &ArchiveDialog::choosePrinter);
    connect(reads_, &QTreeWidget::itemSelectionChanged, this, &ArchiveDialog::refreshButtons);
    // click() does nothing on a disabled button, so a double click keeps to the rule for opening.
    connect(reads_, &QTreeWidget::itemDoubleClicked, this, [this] { openButton_->click(); });
    connect(openButton_, &QPushButton::clicked, this, [this] {
        const auto chosen = chosenReads();
        if (chosen.size() == 1) emit openAsked(chosen.front());
    });
    connect(compareButton_, &QPushButton::clicked, this, &ArchiveDialog::askCompare);
    connect(saveImageButton_, &QPushButton::clicked, this, [this] {
        const auto chosen = chosenReads();
        const QTreeWidgetItem* printer = printers_->currentItem();
        // The model goes out as its key from column 1, not as the name shown: saving picks the
        // printer type by it.
        if (chosen.size() == 1 && printer)
            emit saveImageAsked(chosen.front(), chosenSerial_, printer->data(1, IdRole).toString());
    });
    connect(&archive_, &ArchiveSession::readStored, this, &ArchiveDialog::refresh);
    // Within a small screen, with room for the window's frame.
    QSize size(760, 520);
    // On a screen with 800 × 480 available the limit is 720 × 432, so both sides shrink; without a
    // parent the size stays 760 × 520.
    if (const QScreen* screen = parent ? parent->screen() : nullptr)
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    resize(size);
    // Nothing is selected yet, so the buttons start disabled and stay so until the answer to
    // refresh() fills the lists.
    refreshButtons();
    refresh();
}

void ArchiveDialog::refresh() {
    archive_.listPrinters(this, [this](const ArchiveResult<std::vector<PrinterSummary>>& found) {
        showPrinters(found);
    });
}

QString ArchiveDialog::statusText() const {
    return statusLabel_->text();
}

void ArchiveDialog::showFault(const ArchiveFault& fault) {
    statusLabel_->setText(fault.message);
}

void ArchiveDialog::showPrinters(const ArchiveResult<std::vector<PrinterSummary>>& found) {
    // A fault leaves both lists and the choice as they were, and listed() still tells a waiter
    // that the answer came.
    if (!found) {
        showFault(found.error());
        emit listed();
        return;
    }
    const QString chosen = chosenSerial_;
    // clear() and setCurrentItem() could each set off choosePrinter() through the selection
    // signal, with the choice lost in between. With the signals blocked it is called once, below.
    const QSignalBlocker quiet(printers_);
    printers_->clear();
    QTreeWidgetItem* again = nullptr;
    for (const PrinterSummary& printer : *found) {
        auto* item = new QTreeWidgetItem(
            printers_,
            {printer.serialNumber, modelName(printer.model), QString::number(printer.reads),
             QString::number(printer.lastZ), shownTime(printer.lastRead)});
        item->setData(0, IdRole, printer.serialNumber);
        item->setData(1, IdRole, QString::fromLatin1(printer.model));
        for (int column : {2, 3}) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        if (printer.serialNumber == chosen) again = item;
    }
    statusLabel_->setText(found->empty() ? QStringLiteral("Το αρχείο δεν έχει ακόμη αναγνώσεις.")
                                         : QString());
    // The printer chosen before may be gone, or this may be the first listing: the first printer
    // is taken then.
    if (!again && printers_->topLevelItemCount() > 0) again = printers_->topLevelItem(0);
    if (again) {
        printers_->setCurrentItem(again);
        // listed() is left to showReads(), so that it comes when the reads are there too.
        choosePrinter();
    } else {
        emit listed();
    }
}

void ArchiveDialog::choosePrinter() {
    const QTreeWidgetItem* item = printers_->currentItem();
    chosenSerial_ = item ? item->data(0, IdRole).toString() : QString();
    // Emptied before asking, so that no read of the former printer can be opened under the new
    // serial number.
    reads_->clear();
    refreshButtons();
    if (chosenSerial_.isEmpty()) return;
    // The serial number is captured by value, as chosenSerial_ may change before the answer comes.
    archive_.listReads(
        chosenSerial_, this,
        [this, serial = chosenSerial_](const ArchiveResult<std::vector<ArchiveReadLine>>& found) {
            showReads(serial, found);
        });
}

void ArchiveDialog::showReads(const QString& serialNumber,
                              const ArchiveResult<std::vector<ArchiveReadLine>>& found) {
    if (serialNumber != chosenSerial_) return;  // another printer was chosen since
    if (!found) {
        showFault(found.error());
        emit listed();
        return;
    }
    // Emptied again: two refreshes can ask for the same printer twice, and both answers pass the
    // check above.
    reads_->clear();
    for (const ArchiveReadLine& line : *found) {
        const ReadSummary& read = line.read;
        const QString range =
            line.firstZRead == 0
                ? QStringLiteral("—")
                : QStringLiteral("%1–%2").arg(line.firstZRead).arg(read.lastZCovered);
        auto* item = new QTreeWidgetItem(
            reads_, {shownTime(read.ended), range, QString::number(line.newZ),
                     line.differences ? QString::number(*line.differences) : QStringLiteral("—"),
                     read.imageSha256.left(ShaPrefixLength)});
        item->setData(0, IdRole, read.id);
        item->setToolTip(4, read.imageSha256);
        // A read that names an image it builds on took only the new Z, and its tooltip says so.
        if (!read.buildsOnSha256.isEmpty())
            item->setToolTip(1, QStringLiteral("Ανάγνωση μόνο των νέων Ζ"));
        for (int column : {2, 3}) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The newest read is the one most often wanted.
    if (reads_->topLevelItemCount() > 0) {
        QTreeWidgetItem* newest = reads_->topLevelItem(reads_->topLevelItemCount() - 1);
        reads_->setCurrentItem(newest);
        reads_->scrollToItem(newest);
    }
    refreshButtons();
    emit listed();
}

std::vector<qint64> ArchiveDialog::chosenReads() const {
    std::vector<qint64> ids;
    // Walks the rows from top to bottom instead of asking for selectedItems(), whose order need
    // not be the list's: askCompare() relies on the earlier read coming first.
    for (int row = 0; row < reads_->topLevelItemCount(); ++row)
        if (const QTreeWidgetItem* item = reads_->topLevelItem(row); item->isSelected())
            ids.push_back(item->data(0, IdRole).toLongLong());
    return ids;
}

void ArchiveDialog::refreshButtons() {
    const auto chosen = chosenReads();
    // With no read selected, or three or more, all three buttons are off.
    openButton_->setEnabled(chosen.size() == 1);
    saveImageButton_->setEnabled(chosen.size() == 1);
    const bool before = chosen.size() == 1 && reads_->currentIndex().row() > 0;
    compareButton_->setEnabled(chosen.size() == 2 || before);
}

void ArchiveDialog::askCompare() {
    const auto chosen = chosenReads();
    if (chosen.size() == 2) {
        // Top row first: with rows 2 and 5 selected, the read of row 2 goes out as the earlier
        // one, whichever was clicked first.
        emit compareAsked(chosen[0], chosen[1]);
        return;
    }
    const int row = reads_->currentIndex().row();
    if (chosen.size() != 1 || row <= 0) return;
    emit compareAsked(reads_->topLevelItem(row - 1)->data(0, IdRole).toLongLong(), chosen[0]);
}

}  // namespace korvalen
