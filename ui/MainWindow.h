#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "archive/ArchivedRead.h"
#include "casio/PrinterTypes.h"
#include "device/DeviceMessages.h"
#include "image/FiscalMemoryImage.h"
#include "readout/AuditReport.h"
#include "readout/ExportFile.h"
#include "readout/ReadProgressText.h"
#include "readout/ZRow.h"
#include "ui/ArchiveDialog.h"
#include "ui/FileDialogs.h"
#include "ui/PortList.h"
#include "ui/WindowTexts.h"
#include "ui/ZTable.h"
#include "visit/DeviceSession.h"
#include "visit/ShownRead.h"

class QAbstractButton;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QToolBar;

namespace korvalen {

class ArchiveSession;
class ElidedLabel;
class ListMenu;
class WindowSettings;
class ZGrid;

// The main window's controls: the menus and their actions, the toolbar, then the central area
// from the top strip down.
struct MainWindowControls {
    QMenu* fileMenu = nullptr;      // «Αρχείο»
    QMenu* printerMenu = nullptr;   // «Φ/Μ»
    QMenu* helpMenu = nullptr;      // «Βοήθεια»
    QAction* readAction = nullptr;  // «Ανάγνωση», «Διακοπή» while a read runs
    QAction* saveAction = nullptr;
    QAction* printAction = nullptr;            // the audit report's print preview
    QAction* openImageAction = nullptr;        // «Άνοιγμα εικόνας…»
    QAction* compareAction = nullptr;          // «Σύγκριση με αρχείο…»
    QAction* archiveAction = nullptr;          // «Αρχείο αναγνώσεων…», Ctrl+H
    QAction* archiveLocationAction = nullptr;  // «Θέση αρχείου αναγνώσεων…»
    QAction* readNewAction = nullptr;          // «Ανάγνωση νέων», Ctrl+Shift+R
    QAction* exitAction = nullptr;
    QAction* guideAction = nullptr;        // «Οδηγός χρήσης», F1
    QAction* aboutAction = nullptr;        // «Σχετικά με το Korvalen»
    QAction* chooseTypeAction = nullptr;   // the type menu's own entry
    QAction* choosePortAction = nullptr;   // the port menu's own entry
    QAction* chooseSpeedAction = nullptr;  // the speed menu's own entry
    ListMenu* typeMenu = nullptr;          // the lists' choices, in «Φ/Μ»
    ListMenu* portMenu = nullptr;
    ListMenu* speedMenu = nullptr;
    QAction* allPortsAction = nullptr;  // opens the whole port list
    QToolBar* toolBar = nullptr;
    // The toolbar's buttons of the actions above.
    QAbstractButton* readButton = nullptr;
    QAbstractButton* saveButton = nullptr;
    QAbstractButton* printButton = nullptr;
    QAbstractButton* openImageButton = nullptr;
    QAbstractButton* compareButton = nullptr;
    QFrame* selectionStrip = nullptr;
    QLabel* printerTypeCaption = nullptr;
    QComboBox* printerTypeList = nullptr;
    QLabel* portCaption = nullptr;
    QComboBox* portList = nullptr;  // a PortList
    QLabel* speedCaption = nullptr;
    QComboBox* speedList = nullptr;
    QLabel* operatorCaption = nullptr;   // «Ανάγνωση από»
    QLineEdit* operatorField = nullptr;  // the reader's name for the audit report
    QLabel* portErrorLabel = nullptr;
    QFrame* dataStrip = nullptr;
    QLabel* dataCaption = nullptr;
    ElidedLabel* connectionLabel = nullptr;  // what answered at the last connection or read
    QProgressBar* readProgressBar = nullptr;
    QLabel* integrityLabel = nullptr;  // how many Z reports and how many marks
    QLabel* archiveLabel = nullptr;    // the read against the archive's latest of its printer
    ZGrid* grid = nullptr;
};

// The main window: the menus and the toolbar of its actions, the printer type, port and speed
// lists, and the grid over the Z table. Its printer runs on a device session of its own thread,
// which is given a new device on every change of type, port or speed; the window hears of
// connections, reads and messages by values and never waits on the printer. A change of the lists
// while a connection or a read runs is carried out once it ends (the newest choice wins); the
// lists show it at once. While a read runs, «Ανάγνωση» is «Διακοπή», and it and Esc stop the read.
// An image is opened and a comparison's earlier file loaded on the device's thread as well: while
// an image opens the strip says «Άνοιγμα εικόνας…» and «Διακοπή» or Esc stop it; while a read,
// an image or an earlier file runs or waits, the actions that cannot start are disabled, and
// saving and printing wait for rows in the grid.
//
// Every good read and every image opened is kept in the archive of reads by its visit, on the
// device's thread, after it is compared with the printer's latest archived read (visit/KeepRead.h);
// the window shows the read (a ShownRead) and what keeping it came to. A fault of the archive is
// said and the grid keeps the read. The archive's lists and reads are looked into on a thread of
// their own (ArchiveSession).
//
// Each flow has a file of its own: ReadFlow.cpp, SaveFlow.cpp, ImageFlow.cpp, CompareFlow.cpp,
// ArchiveFlow.cpp, PrintFlow.cpp; the controls are built in MainWindowControls.cpp.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    using DeviceMaker = DeviceSession::DeviceMaker;
    using SaveDialogRunner = korvalen::SaveDialogRunner;
    using MessageDialogRunner = std::function<int(const QString& text, MessageKind kind)>;
    using OpenDialogRunner = korvalen::OpenDialogRunner;
    // Shows the audit report in a print preview whose PDF printer proposes `pdfFileName`;
    // returns when it is closed.
    using PrintPreviewRunner =
        std::function<void(QWidget* parent, const AuditReport& report, const QString& pdfFileName)>;
    using QuestionRunner = korvalen::QuestionRunner;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Handlers.
    void applyDeviceSelection();  // device selection; the type and port lists
    void applySpeed();            // the speed list
    // The port list opens, or the system's serial devices changed: the list follows them. Held
    // while the device object is in use or the list is open, so it never changes under a read
    // or under the user's eyes.
    void refreshPortList();
    // «Ανάγνωση»: starts a read; while a read or an image's opening runs («Διακοπή»), stops it.
    void readFiscalMemory();
    void stopRead();
    void saveToFile();
    void printReport();
    // «Άνοιγμα εικόνας…»: a fiscal memory image read into the grid through the driver, on the
    // device's thread.
    void openImage();
    // «Σύγκριση με αρχείο…»: the grid's rows compared with an earlier export or image, loaded
    // on the device's thread.
    void compareWithFile();
    // «Αρχείο αναγνώσεων…»: the archive's printers and reads, in a dialog that stays open.
    void showArchive();
    // «Θέση αρχείου αναγνώσεων…»: asks where the archive is, or whether there is one.
    void chooseArchiveLocation();
    // The archive at `location` (empty: the program's own), or none when `off`; remembered.
    void setArchiveLocation(const QString& location, bool off);
    // The archive dialog's buttons: a read shown in the grid as an opened image is; the later of
    // two reads shown and marked against the earlier; a read's image written to a file.
    void openArchivedRead(qint64 readId);
    void compareArchivedReads(qint64 earlierId, qint64 laterId);
    void saveArchivedImage(qint64 readId, const QString& serialNumber, const QString& model);
    // «Ανάγνωση νέων»: reads the Z reports after the archive's latest read of the connected
    // printer, building on that read.
    void readNewReports();

    // What the handlers use; the defaults are the CASIO drivers, the transient message window,
    // the platform's save dialog and the modal message dialog.
    void setDeviceMaker(DeviceMaker maker) { session_->setDeviceMaker(std::move(maker)); }
    void setDeviceMessages(DeviceMessages* messages) { messages_ = messages; }
    void setSaveDialog(SaveDialogRunner runner) { saveDialog_ = std::move(runner); }
    void setMessageDialog(MessageDialogRunner runner) { messageDialog_ = std::move(runner); }
    void setPrintPreview(PrintPreviewRunner runner) { printPreview_ = std::move(runner); }
    void setOpenDialog(OpenDialogRunner runner) { openDialog_ = std::move(runner); }
    void setQuestionDialog(QuestionRunner runner) { questionDialog_ = std::move(runner); }
    // Where the user's choices are remembered (not owned; none: nothing is remembered). The
    // remembered choices are restored at once, so set it before the first device selection.
    void setSettings(WindowSettings* settings);

    // The save dialog's file name: the export's name for the printer type, the last chosen one
    // once the user chose one, until the next device selection.
    QString saveFileName() const { return saveFileName_; }
    // The folder every file dialog opens in: the remembered one, else the working folder.
    QString saveFolder() const { return saveFolder_; }
    // True while a connection or a read runs on the device's thread.
    bool deviceBusy() const { return session_->busy(); }
    bool reading() const { return session_->reading(); }

    // The archive of reads on its thread; off until settings name one (or the program's own).
    ArchiveSession& archive() const { return *archive_; }
    // The archive dialog once it was opened.
    ArchiveDialog* archiveDialog() const { return archiveDialog_; }

    // The image of the last good read or of the image opened; none before one.
    const std::optional<FiscalMemoryImage>& lastImage() const { return lastImage_; }

    // The smallest window that shows the top strip's lists and a few rows: a remembered geometry
    // smaller than this is dropped.
    static constexpr QSize MinimumWindowSize{600, 240};
    // The first start's size, within the screen.
    static constexpr QSize FirstStartSize{1024, 680};

    // The item data of a serial device in the port list: where it opens (empty for COM<n>).
    static constexpr int PortLocationRole = PortList::LocationRole;

    // What «Εκτύπωση…» prints: the last good read's printer, port and time (before any read, the
    // connected printer's), and the grid's rows and columns as they stand.
    AuditReport auditReport() const;

    // The device session; the window's device runs there.
    DeviceSession& session() const { return *session_; }
    // The Z table the grid shows.
    ZTable& table() const { return *zTable_; }
    // The window's controls, for the program's start and for tests that act as the user.
    const MainWindowControls& controls() const { return ui_; }

  signals:
    // The window has closed; the program ends.
    void closed();
    // A connection or a read ended, and nothing else runs or waits.
    void deviceIdle();
    // A read, or an image's replay, ended and the window shows its outcome.
    void readEnded(ReadResult result);
    // The archive answered a store, or a read asked from it is shown (or why not said).
    void archiveAnswered();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // MainWindowControls.cpp
    void buildControls();
    void buildMenus();
    void buildToolBar();
    QWidget* buildSelectionStrip();
    QWidget* buildDataStrip();
    void buildGrid();
    void setReadingTabOrder();
    void connectControls();

    // The port list from the system's devices, and the first entry of each list chosen.
    void fillLists();
    void createTable();
    void connectSession();
    DeviceChoice chosenDevice() const;
    void showConnecting(const DeviceChoice& choice);
    void showConnected(const ConnectionReport& report);
    // Takes the type the connection found the printer to be, when it switched it.
    void adoptAnsweredType(const ConnectionReport& report);
    // «Ανάγνωση» or «Διακοπή», and the actions that can start now enabled.
    void refreshActions();
    void showLineLost(const QString& reason);
    // The hourglass while a read or an image's replay runs.
    void showBusyCursor(bool busy);
    void showConnection();
    // The title: the program, then the printer of the grid's rows or connection, or the image.
    void refreshTitle();
    void restoreSettings();
    // The remembered geometry when a screen shows it and it is not below the minimum; else the
    // first start's.
    void restoreCheckedGeometry(const QByteArray& remembered);
    bool usableGeometry(const QRect& geometry) const;
    void showFirstStartGeometry();
    void rememberChoices();
    void rememberFolder(const QString& fileName);
    void showPortState(bool lineOpen, const QString& lineError);
    void buildIntegrityView();
    void refreshIntegrity();
    void rememberOperatorName();
    void showNewestRow();
    void reportEditRefused(const QString& message);
    DeviceMessages* messages() const;
    // The printer whose rows the grid holds (else the connected one): its type and serial number.
    PrinterType shownPrinterType() const;
    QString shownSerialNumber() const;

    // ReadFlow.cpp
    // A good read's or replay's records in the grid, its newest row in view.
    void showReadRecords(const std::vector<ZRow>& rows);
    // A read, an image or an archived read in the grid, with its image and its report's head.
    void showRead(const ShownRead& shown);
    void showReadStarted();
    void showReadEnded(const VisitReport& report);
    // The read shown and what keeping it came to; why its image could not be signed, if it could
    // not.
    QString takeGoodRead(const VisitReport& report);
    void dropFailedRead();
    void deviceReadProgress(qint64 received, qint64 expected);
    // What the read is asked for: the key the settings name signs its image, when they name one
    // and it loads (else keyProblem_ says why, and the read's image stays unsigned).
    ReadAsked readAsked();

    // ArchiveFlow.cpp
    void buildArchiveActions();
    QWidget* buildArchiveStrip();
    void applyArchiveSetting();
    // What keeping the read just shown in the archive came to: its comparison marked, or why
    // it was not stored.
    void showKept(const ArchiveResult<KeptRead>& kept);
    void showArchivedRead(const ArchivedRead& read);
    // The grid's rows marked against `earlier`; the strip says what differs.
    void markAgainstArchived(const ArchivedRead& earlier, std::int32_t firstZFromPrinter);
    void forgetArchivedComparison();
    // Whether the archive knows the connected printer: «Ανάγνωση νέων» follows.
    void lookUpConnectedPrinter();
    void refreshArchiveActions();

    // SaveFlow.cpp
    bool saveAsked(const QString& fileName);
    QByteArray exportFor(const QString& fileName) const;
    // The name proposed for a file of `suffix` (csv, image, pdf): the printer, its serial
    // number and the day.
    QString datedFileName(const QString& suffix) const;

    // ImageFlow.cpp
    void showImageOpening();
    void showImageOpened(const ImageOpenReport& report);
    void takeOpenedImage(const ImageOpenReport& report);

    // CompareFlow.cpp
    void showEarlierFileLoaded(const EarlierFileReport& report);
    void refreshComparison();
    // Why an earlier image cannot be compared with the grid's read, naming both printers;
    // nothing for an export or when the grid's printer is not known.
    std::optional<QString> otherPrinterText(const EarlierFile& earlier) const;
    // After the grid got the rows of another printer than the earlier image's: the comparison
    // ends, with a notice that says why.
    void dropComparisonOfAnotherPrinter();

    DeviceSession* session_ = nullptr;
    ZTable* zTable_ = nullptr;
    MainWindowControls ui_;
    DeviceMessages* messages_ = nullptr;
    WindowSettings* settings_ = nullptr;
    QString saveFolder_ = QStringLiteral(".");
    PrinterType deviceType_ = PrinterType::CasioFp500;  // what the last choice was made for
    QString devicePort_;                                // and the port entry it connects to
    ReadProgressText readProgress_;                     // the running read's progress in Z reports
    std::optional<ConnectionReport> connection_;        // the last connection's, once it ended
    std::optional<QString> lineLost_;  // the reason, once the line went away after it
    SaveDialogRunner saveDialog_;
    MessageDialogRunner messageDialog_;
    PrintPreviewRunner printPreview_;
    OpenDialogRunner openDialog_;
    QuestionRunner questionDialog_;
    std::optional<FiscalMemoryImage> lastImage_;
    QString keyProblem_;       // why the running read's image is not signed with the settings' key
    QString openedImageName_;  // the file of the image the grid shows; empty after a read
    // The earlier file the grid is compared with, and what the comparison found missing.
    std::optional<EarlierFile> earlier_;
    ComparisonCounts comparisonCounts_;
    std::optional<AuditReport> lastRead_;  // the last good read, without its rows
    ArchiveSession* archive_ = nullptr;
    // A QPointer: the dialog goes when it closes, and with the window, after the window's own
    // members are gone.
    QPointer<ArchiveDialog> archiveDialog_;
    // The archived read the grid is compared with, and when it ended.
    std::optional<ArchivedRead> archivedEarlier_;
    std::int32_t archivedFromZ_ = 1;  // the first Z the shown read took from the printer
    QString archivedSerial_;  // the connected printer's serial number, when the archive knows it
    QString saveFileName_;
    QString refusedPortNote_;  // the remembered port that was not opened, and why
    bool portListHeld_ = false;
    bool busyCursor_ = false;
    bool showingOutcome_ = false;   // a read's or an image's end is being shown
    PortList* portList_ = nullptr;  // ui_.portList with its own calls
};

}  // namespace korvalen
