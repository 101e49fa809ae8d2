#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "visit/ArchiveSession.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace korvalen {

// «Αρχείο αναγνώσεων»: the archive's printers (serial number, model, reads, last Z, last read)
// and the chosen printer's reads (date, Z range, new Z, differences from the read before,
// SHA-256 prefix). It asks the archive session and fills its lists when the answers come; the
// window does what its buttons ask: «Άνοιγμα» shows a read in the grid, «Σύγκριση» the later of
// two reads marked against the earlier (one chosen: against the read before it),
// «Αποθήκευση εικόνας…» writes a read's image.
class ArchiveDialog : public QDialog {
    Q_OBJECT

  public:
    ArchiveDialog(ArchiveSession& archive, QWidget* parent = nullptr);

    // Asks for the printers again (and the chosen printer's reads).
    void refresh();

    QTreeWidget* printerList() const { return printers_; }
    QTreeWidget* readList() const { return reads_; }
    QPushButton* openButton() const { return openButton_; }
    QPushButton* compareButton() const { return compareButton_; }
    QPushButton* saveImageButton() const { return saveImageButton_; }
    // The archive's fault, when the last answer was one; else what the lists hold.
    QString statusText() const;

  signals:
    void openAsked(qint64 readId);
    void compareAsked(qint64 earlierId, qint64 laterId);
    void saveImageAsked(qint64 readId, const QString& serialNumber, const QString& model);
    // The printers or the chosen printer's reads were listed (or the archive said why not).
    void listed();

  private:
    void showPrinters(const ArchiveResult<std::vector<PrinterSummary>>& printers);
    void showReads(const QString& serialNumber,
                   const ArchiveResult<std::vector<ArchiveReadLine>>& reads);
    void choosePrinter();
    void refreshButtons();
    // The chosen reads' ids in chain order.
    std::vector<qint64> chosenReads() const;
    void askCompare();
    void showFault(const ArchiveFault& fault);

    ArchiveSession& archive_;
    QLabel* locationLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QTreeWidget* printers_ = nullptr;
    QTreeWidget* reads_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* compareButton_ = nullptr;
    QPushButton* saveImageButton_ = nullptr;
    QString chosenSerial_;
};

}  // namespace korvalen
