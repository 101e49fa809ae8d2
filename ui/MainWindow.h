#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "casio/PrinterTypes.h"
#include "device/DeviceMessages.h"
#include "image/FiscalMemoryImage.h"
#include "readout/AuditReport.h"
#include "readout/DeviceSession.h"
#include "readout/ExportFile.h"
#include "ui/PortList.h"
#include "ui/ZTable.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace korvalen {

class ElidedLabel;
class WindowSettings;
class ZGrid;

// The main window's controls, from the top strip down.
struct MainWindowControls {
    QFrame* selectionStrip = nullptr;
    QLabel* printerTypeCaption = nullptr;
    QComboBox* printerTypeList = nullptr;
    QLabel* portCaption = nullptr;
    QComboBox* portList = nullptr;  // a PortList
    QLabel* speedCaption = nullptr;
    QComboBox* speedList = nullptr;
    QPushButton* readButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* printButton = nullptr;      // the audit report's print preview
    QPushButton* openImageButton = nullptr;  // «Άνοιγμα εικόνας…»
    QPushButton* compareButton = nullptr;    // «Σύγκριση με αρχείο…»
    QLabel* operatorCaption = nullptr;       // «Ανάγνωση από»
    QLineEdit* operatorField = nullptr;      // the reader's name for the audit report
    QLabel* portErrorLabel = nullptr;
    QFrame* dataStrip = nullptr;
    QLabel* dataCaption = nullptr;
    ElidedLabel* connectionLabel = nullptr;  // what answered at the last connection or read
    QProgressBar* readProgressBar = nullptr;
    QLabel* integrityLabel = nullptr;  // how many Z reports and how many marks
    QFrame* gridFrame = nullptr;
    ZGrid* grid = nullptr;
};

// The main window: printer type, port and speed lists, the read and save buttons, and the grid
// over the Z table. Its printer runs on a device session of its own thread, which is given a new
// device on every change of type, port or speed; the window hears of connections, reads and
// messages by values and never waits on the printer. A change of the lists while a connection
// or a read runs is carried out once it ends (the newest choice wins); the lists show it at once.
// While a read runs, «Ανάγνωση» is «Διακοπή», and it and Esc stop the read. An image is opened
// and a comparison's earlier file loaded on the device's thread as well: while an image opens
// the strip says «Άνοιγμα εικόνας…» and «Διακοπή» or Esc stop it; while a read, an image or an
// earlier file runs or waits, the actions that cannot start are disabled.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    using DeviceMaker = DeviceSession::DeviceMaker;
    // Runs the save dialog from `initialDirectory` proposing `fileName`; empty when cancelled.
    using SaveDialogRunner = std::function<QString(QWidget* parent, const QString& initialDirectory,
                                                   const QString& fileName)>;
    using MessageDialogRunner = std::function<int(const QString& text, MessageKind kind)>;
    // Runs an open dialog from `initialDirectory` with the file types `filters`; empty when
    // cancelled.
    using OpenDialogRunner = std::function<QString(QWidget* parent, const QString& initialDirectory,
                                                   const QStringList& filters)>;
    // Shows the audit report in a print preview; returns when it is closed.
    using PrintPreviewRunner = std::function<void(QWidget* parent, const AuditReport& report)>;
    // Asks `text` with «Ναι» and «Όχι»; true for «Ναι».
    using QuestionRunner = std::function<bool(QWidget* parent, const QString& text)>;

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

    // The save dialog's file name: proposed by the device selection, then the last chosen one.
    QString saveFileName() const { return saveFileName_; }
    // The folder the save dialog opens in: the remembered one, else the working folder.
    QString saveFolder() const { return saveFolder_; }
    // True while a connection or a read runs on the device's thread.
    bool deviceBusy() const { return session_->busy(); }
    bool reading() const { return session_->reading(); }

    static QString runSaveDialog(QWidget* parent, const QString& initialDirectory,
                                 const QString& fileName);
    static QString runOpenDialog(QWidget* parent, const QString& initialDirectory,
                                 const QStringList& filters);
    static bool runQuestionDialog(QWidget* parent, const QString& text);

    // The question before an edited grid is saved.
    static QString saveEditedQuestion(int handEdits);
    // The strip's count of the changes by hand.
    static QString handEditsText(int handEdits);

    // The message of a failed save.
    static QString saveFailedText(const QString& fileName, const QString& reason);

    // The save dialog's file types; a name ending in .csv is saved as the spreadsheet file.
    static QString fixedWidthFileType();
    static QString spreadsheetFileType();
    static bool isSpreadsheetFileName(const QString& fileName);
    // The third file type: the fiscal memory image of the last read; a name ending in .image.
    static QString imageFileType();
    static bool isImageFileName(const QString& fileName);
    // The compare dialog's file types: the exports and the image.
    static QStringList earlierFileTypes();

    // The image of the last good read or of the image opened; none before one.
    const std::optional<FiscalMemoryImage>& lastImage() const { return lastImage_; }
    // The strip's text after an image was opened: the printer and the read's date.
    static QString imageOpenedText(const FiscalMemoryImage& image);
    // What the comparison with an earlier file found, as the strip counts it.
    struct ComparisonCounts {
        int differing = 0;           // rows read now with a field of another value
        int missing = 0;             // earlier Z reports not read now
        int missingFromEarlier = 0;  // rows read now that the earlier file lacks in its range
        int misplaced = 0;           // earlier rows listed twice or out of order
    };
    // «σύγκριση: 1 διαφέρει, 2 λείπουν» and, when there are any, the rows the earlier file
    // lacks and those it lists twice or out of order.
    static QString comparisonText(const ComparisonCounts& counts);
    // The strip's text while an image opens, and after its opening was stopped.
    static QString imageOpeningText();
    static QString imageOpeningStoppedText();

    // The integrity label's text.
    static QString integrityText(int reports, qsizetype marks);
    // The strip's text when the remembered port leads to no serial device and was not opened.
    static QString notASerialDeviceText(const QString& port);
    // The smallest window that shows the top strip's lists and read button and a few rows: a
    // remembered geometry smaller than this is dropped.
    static constexpr QSize MinimumWindowSize{600, 240};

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

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void addShortcuts();
    // The port list from the system's devices, and the first entry of each list chosen.
    void fillLists();
    void createTable();
    void connectSession();
    DeviceChoice chosenDevice() const;
    void showConnecting(const DeviceChoice& choice);
    void showConnected(const ConnectionReport& report);
    // Takes the type the connection found the printer to be, when it switched it.
    void adoptAnsweredType(const ConnectionReport& report);
    // A good read's or replay's records in the grid, its newest row in view.
    void showReadRecords(const std::vector<ZRow>& rows);
    void showReadStarted();
    void showReadEnded(const ReadReport& report);
    void showImageOpening();
    void showImageOpened(const ImageOpenReport& report);
    void showEarlierFileLoaded(const EarlierFileReport& report);
    // «Ανάγνωση» or «Διακοπή», and the actions that can start now enabled.
    void refreshActions();
    void showLineLost(const QString& reason);
    // The hourglass while a read or an image's replay runs.
    void showBusyCursor(bool busy);
    void showConnection();
    void restoreSettings();
    // The remembered geometry when a screen shows it and it is not below the minimum; else the
    // designed one.
    void restoreCheckedGeometry(const QByteArray& remembered);
    bool usableGeometry(const QRect& geometry) const;
    void showDesignedGeometry();
    void rememberChoices();
    void showPortState(bool lineOpen, const QString& lineError);
    void deviceReadProgress(qint64 received, qint64 expected);
    void buildIntegrityView();
    void refreshIntegrity();
    void refreshComparison();
    // Why an earlier image cannot be compared with the grid's read, naming both printers;
    // nothing for an export or when the grid's printer is not known.
    std::optional<QString> otherPrinterText(const EarlierFile& earlier) const;
    // After the grid got the rows of another printer than the earlier image's: the comparison
    // ends, with a notice that says why.
    void dropComparisonOfAnotherPrinter();
    void keepImageOfRead();
    // Signs the image of the last read with the key the settings name, when they name one.
    // Why it could not, in a sentence; empty when it was signed or no key is named.
    QString signImageOfRead();
    void rememberOperatorName();
    void showNewestRow();
    QByteArray exportFor(const QString& fileName) const;
    void reportEditRefused(const QString& message);
    DeviceMessages* messages() const;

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
    // The earlier file the grid is compared with, and what the comparison found missing.
    std::optional<EarlierFile> earlier_;
    ComparisonCounts comparisonCounts_;
    std::optional<AuditReport> lastRead_;  // the last good read, without its rows
    QString saveFileName_;
    QString refusedPortNote_;  // the remembered port that was not opened, and why
    bool portListHeld_ = false;
    bool busyCursor_ = false;
    PortList* portList_ = nullptr;  // ui_.portList with its own calls
};

}  // namespace korvalen
