#include "ui/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>

#include "ui/ArchiveSession.h"
#include "ui/CursorStack.h"
#include "readout/ConnectionTexts.h"
#include "readout/FailureTexts.h"
#include "readout/ReadTexts.h"
#include "readout/ZCompare.h"
#include "readout/ZIntegrity.h"
#include "ui/ZTable.h"
#include "serial/PortNames.h"
#include "serial/PortPath.h"
#include "serial/SerialDeviceWatch.h"
#include "ui/ElidedLabel.h"
#include "ui/KorvalenApplication.h"
#include "ui/MessageWindows.h"
#include "ui/PrintPreview.h"
#include "ui/WindowSettings.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"

namespace korvalen {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      session_(new DeviceSession(this)),
      saveDialog_(&runSaveDialog),
      messageDialog_(&showMessageDialog),
      printPreview_(&runPrintPreview),
      openDialog_(&runOpenDialog),
      questionDialog_(&runQuestionDialog) {
    archive_ = new ArchiveSession(this);
    buildControls();
    fillLists();
    createTable();
    connectSession();
    showFirstStartGeometry();
    auto* deviceWatch = new SerialDeviceWatch(this);
    KorvalenApplication::connectGuarded(deviceWatch, &SerialDeviceWatch::changed, this,
                                        [this] { refreshPortList(); });
    refreshActions();
}

// The session goes first: its read is stopped and its thread ended while the window still is.
MainWindow::~MainWindow() {
    delete std::exchange(session_, nullptr);
    // A read or a replay cut short by the close never showed its end.
    showBusyCursor(false);
}

void MainWindow::showBusyCursor(bool busy) {
    if (busy == busyCursor_) return;
    busyCursor_ = busy;
    if (busy)
        screenCursors.pushCursor(CursorId::Busy);
    else
        screenCursors.popCursor();
}

void MainWindow::connectSession() {
    const auto on = [this](auto signal, auto handler) {
        KorvalenApplication::connectGuarded(session_, signal, this, std::move(handler));
    };
    on(&DeviceSession::connecting, [this](const DeviceChoice& choice) { showConnecting(choice); });
    on(&DeviceSession::connected,
       [this](const ConnectionReport& report) { showConnected(report); });
    on(&DeviceSession::readStarted, [this] { showReadStarted(); });
    on(&DeviceSession::readFinished, [this](const ReadReport& report) { showReadEnded(report); });
    on(&DeviceSession::imageOpening, [this] { showImageOpening(); });
    on(&DeviceSession::imageOpened,
       [this](const ImageOpenReport& report) { showImageOpened(report); });
    on(&DeviceSession::earlierFileLoaded,
       [this](const EarlierFileReport& report) { showEarlierFileLoaded(report); });
    on(&DeviceSession::requestsChanged, [this] { refreshActions(); });
    on(&DeviceSession::progress,
       [this](qint64 received, qint64 expected) { deviceReadProgress(received, expected); });
    on(&DeviceSession::readPhase, [this](ReadPhase phase, int zCount) {
        readProgress_.startPhase(phase, zCount);
        deviceReadProgress(0, 0);
    });
    on(&DeviceSession::lineLost, [this](const QString& reason) { showLineLost(reason); });
    on(&DeviceSession::deviceMessage, [this](const QString& text, MessageKind kind) {
        messages()->showTransientMessage(text, kind);
    });
    on(&DeviceSession::idle, [this] {
        if (portListHeld_) refreshPortList();
        refreshActions();  // nothing runs: the actions as they are once all is over
        emit deviceIdle();
    });
}

DeviceMessages* MainWindow::messages() const {
    return messages_ ? messages_ : &transientDeviceMessages();
}

void MainWindow::rememberOperatorName() {
    if (!settings_) return;
    settings_->setOperatorName(ui_.operatorField->text());
    settings_->sync();
}

void MainWindow::setSettings(WindowSettings* settings) {
    settings_ = settings;
    restoreSettings();
    applyArchiveSetting();
}

void MainWindow::restoreSettings() {
    if (!settings_) return;
    const auto choose = [](QComboBox* list, const QString& entry) {
        if (const int index = list->findText(entry); index >= 0) list->setCurrentIndex(index);
    };
    choose(ui_.printerTypeList, settings_->printerType());
    choose(ui_.speedList, settings_->speed());
    // A remembered port that is gone (an adapter unplugged) stays the choice, marked as gone;
    // its connection fails and says why. A COM number out of range (an edited settings file) is
    // no port at all, nor is a name that leads to something other than a serial device (a
    // character device that is no terminal, a regular file): the first port stays chosen, and
    // the strip says why for the latter. A COM the user mapped goes before them all.
    QString remembered;
    if (const QString port = settings_->port();
        !port.isEmpty() && !(looksLikeComName(port) && !comNumberOfName(port))) {
        if (!isRfc2217Address(port) && !comNumberOfName(port) &&
            portPathKind(devicePathOf(port)) == PortPathKind::NotSerial)
            refusedPortNote_ = notASerialDeviceText(port);
        else
            remembered = port;
    }
    portList_->chooseAtStart(remembered);
    if (!refusedPortNote_.isEmpty()) ui_.connectionLabel->setText(refusedPortNote_);
    if (const QString folder = settings_->saveFolder(); !folder.isEmpty()) saveFolder_ = folder;
    // A name edited by hand in the settings file past what the field takes is not taken.
    if (const QString name = settings_->operatorName(); isAcceptableOperatorName(name))
        ui_.operatorField->setText(name);
    if (const QByteArray geometry = settings_->geometry(); !geometry.isEmpty())
        restoreCheckedGeometry(geometry);
}

void MainWindow::showFirstStartGeometry() {
    // A size that shows the lists, the toolbar and a screenful of rows, within the screen.
    setWindowState(Qt::WindowNoState);
    QSize size = FirstStartSize;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size() * 9 / 10).expandedTo(MinimumWindowSize);
        resize(size);
        move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        resize(size);
    }
}

bool MainWindow::usableGeometry(const QRect& geometry) const {
    if (geometry.width() < minimumWidth() || geometry.height() < minimumHeight()) return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        return screen->availableGeometry().intersects(geometry);
    });
}

void MainWindow::restoreCheckedGeometry(const QByteArray& remembered) {
    // A damaged or foreign value may make a window too small to use, or put it where no screen
    // shows it (Qt itself moves most of those back): then the designed geometry stays. The value
    // is tried on a widget of no minimum first, for the window's own minimum would hide a size
    // below it.
    QWidget probe;
    if (!probe.restoreGeometry(remembered)) return;
    const QRect restored = probe.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)
                               ? probe.normalGeometry()
                               : probe.geometry();
    if (usableGeometry(restored)) restoreGeometry(remembered);
}

void MainWindow::rememberChoices() {
    if (!settings_) return;
    settings_->setPrinterType(ui_.printerTypeList->currentText());
    settings_->setPort(portList_->chosenName());
    settings_->setSpeed(ui_.speedList->currentText());
    settings_->sync();
}

void MainWindow::rememberFolder(const QString& fileName) {
    saveFolder_ = QFileInfo(fileName).absolutePath();
    if (settings_) settings_->setSaveFolder(saveFolder_);
}

void MainWindow::fillLists() {
    portList_->fill();
    portList_->chooseAtStart({});
    ui_.speedList->setCurrentIndex(8);  // 38400, the printers' own speed
    ui_.printerTypeList->setCurrentIndex(0);
}

void MainWindow::createTable() {
    zTable_ = new ZTable(this);
    zTable_->open();
    ui_.grid->setTable(zTable_);
    ui_.grid->setColumnHidden(ZColumn::Ds2, true);
    // Refusals come from inside the grid's editor; they are shown once it has let go.
    connect(zTable_->model(), &ZTableModel::editRefused, this, &MainWindow::reportEditRefused,
            Qt::QueuedConnection);
    connect(ui_.grid->display(), &ZTableDisplay::editRefused, this, &MainWindow::reportEditRefused,
            Qt::QueuedConnection);
    buildIntegrityView();
}

void MainWindow::reportEditRefused(const QString& message) {
    KorvalenApplication::handleError(message);
}

void MainWindow::applyDeviceSelection() {
    rememberChoices();
    const DeviceChoice choice = chosenDevice();
    deviceType_ = choice.type;
    devicePort_ = choice.line.port;
    const CasioModel& model = casioModel(choice.type);
    ui_.grid->setColumnHidden(ZColumn::Ds2, !model.secondSignature);
    saveFileName_ = QString::fromLatin1(model.exportFileName);
    session_->choose(choice);
}

void MainWindow::applySpeed() {
    applyDeviceSelection();
}

DeviceChoice MainWindow::chosenDevice() const {
    DeviceChoice choice;
    choice.type = ui_.printerTypeList->currentIndex() == int(PrinterType::CasioFp700)
                      ? PrinterType::CasioFp700
                      : PrinterType::CasioFp500;
    // A device the system reports opens by its location; a remembered one that is gone, by the
    // name the list shows.
    choice.line.port = portList_->chosenName();
    choice.line.location = portList_->chosenLocation();
    choice.line.baud = ui_.speedList->currentText().toInt();
    return choice;
}

void MainWindow::showConnecting(const DeviceChoice& choice) {
    connection_.reset();
    lineLost_.reset();
    ui_.portErrorLabel->hide();
    ui_.portErrorLabel->setToolTip({});
    ui_.connectionLabel->setText(QStringLiteral("Σύνδεση με %1 …").arg(choice.line.port));
}

void MainWindow::showConnected(const ConnectionReport& report) {
    adoptAnsweredType(report);
    connection_ = report;
    showPortState(report.connection.lineOpen, report.connection.lineError);
    showConnection();
    lookUpConnectedPrinter();
}

void MainWindow::showLineLost(const QString& reason) {
    lineLost_ = reason;
    // One lost during a read is told when the read ends.
    if (!session_->busy()) showConnection();
}

void MainWindow::showPortState(bool lineOpen, const QString& lineError) {
    ui_.portErrorLabel->setText(lineOpen ? portErrorCaption() : portErrorCaption(lineError));
    ui_.portErrorLabel->setVisible(!lineOpen);
    // Keep the system's reason at hand for whoever wonders why.
    ui_.portErrorLabel->setToolTip(lineOpen ? QString() : portNotOpenedText(lineError));
}

void MainWindow::showConnection() {
    QString text;
    if (!connection_)
        ;  // nothing was connected yet
    else if (lineLost_)
        text = lineLostText(*lineLost_);
    else if (!connection_->connection.lineOpen)
        text = portNotOpenedText(connection_->connection.lineError);
    else if (connection_->connection.answered)
        text = printerAnsweredText(deviceType_, connection_->connection.printer.serialNumber,
                                   connection_->connection.printer.lastZ);
    else if (connection_->connection.printerError != 0)
        text = printerErrorStripText(connection_->connection.printerError,
                                     connection_->connection.printerErrorText);
    else
        text = printerSilentText(devicePort_);
    if (connection_ && connection_->chosenType)
        text = printerTypeSwitchedText(deviceType_) + QStringLiteral(" — ") + text;
    // A remembered port that was not opened is told until the user chooses a port.
    if (!refusedPortNote_.isEmpty())
        text = text.isEmpty() ? refusedPortNote_ : refusedPortNote_ + QStringLiteral("; ") + text;
    ui_.connectionLabel->setText(text);
    refreshTitle();
}

void MainWindow::refreshActions() {
    if (!session_) return;  // the window is closing
    // While a read's outcome is shown (its messages may wait for the user) it is over for the
    // user, though the session ends it only afterwards.
    const bool stoppable = session_->stoppable() && !showingOutcome_;
    const QString readText = stoppable ? stopActionText() : readActionText();
    ui_.readAction->setText(QStringLiteral("&") + readText);
    ui_.readAction->setIconText(readText);
    ui_.readAction->setToolTip(QStringLiteral("%1 (%2)").arg(
        readText, ui_.readAction->shortcut().toString(QKeySequence::NativeText)));
    ui_.readAction->setEnabled(stoppable || !session_->loadingEarlierFile());
    const bool fileWork = session_->fileWorkAhead();
    ui_.openImageAction->setEnabled(!fileWork);
    ui_.compareAction->setEnabled(!fileWork);
    // Saving and printing take the grid as it stands: never half refilled, never empty.
    const bool rowsShown = zTable_ && zTable_->rowCount() > 0 && !zTable_->updatesSuspended();
    ui_.saveAction->setEnabled(rowsShown && !stoppable);
    ui_.printAction->setEnabled(rowsShown && !stoppable);
    refreshArchiveActions();
}

void MainWindow::refreshPortList() {
    if (session_->busy() || ui_.portList->view()->isVisible()) {
        portListHeld_ = true;  // the next opening of the list is up to date all the same
        return;
    }
    portListHeld_ = false;
    portList_->refresh();
}

void MainWindow::buildIntegrityView() {
    // The findings follow the model: a refill ends in a reset, an edit changes data or rows.
    QSqlTableModel* model = zTable_->model();
    const auto follow = [this, model](auto signal) {
        KorvalenApplication::connectGuarded(model, signal, this, [this] { refreshIntegrity(); });
    };
    follow(&QAbstractItemModel::modelReset);
    follow(&QAbstractItemModel::dataChanged);
    follow(&QAbstractItemModel::rowsRemoved);
    follow(&QAbstractItemModel::rowsInserted);
    refreshIntegrity();
}

void MainWindow::refreshIntegrity() {
    // A refill in progress is looked at once it is over.
    if (zTable_->updatesSuspended()) return;
    const std::vector<ZRow> rows = zTable_->rows();
    QHash<qint64, QStringList> marks;
    for (const IntegrityFinding& finding : integrityFindings(rows))
        marks[rows[std::size_t(finding.row)].id] << finding.text;
    ui_.grid->display()->setMarks(std::move(marks));
    refreshComparison();
    ui_.grid->display()->setHandEdits(zTable_->handEdits());
    QString text = integrityText(int(rows.size()), ui_.grid->display()->markCount());
    if (earlier_ || archivedEarlier_)
        text += QStringLiteral("; ") + comparisonText(comparisonCounts_);
    if (const int edits = ui_.grid->display()->handEdits().count(); edits > 0)
        text += QStringLiteral("; ") + handEditsText(edits);
    ui_.integrityLabel->setText(text);
    refreshActions();
    refreshTitle();
}

PrinterType MainWindow::shownPrinterType() const {
    if (lastRead_)
        for (int type = 0; type < PrinterTypeCount; ++type)
            if (printerTypeName(PrinterType(type)) == lastRead_->printerType)
                return PrinterType(type);
    return deviceType_;
}

QString MainWindow::shownSerialNumber() const {
    if (lastRead_) return lastRead_->serialNumber;
    if (connection_ && connection_->connection.answered)
        return serialNumberShown(connection_->connection.printer.serialNumber);
    return {};
}

void MainWindow::refreshTitle() {
    QString shown;
    const QString serialNumber = shownSerialNumber();
    if (!serialNumber.isEmpty())
        shown = printerTypeName(shownPrinterType()) + QLatin1Char(' ') + serialNumber;
    if (!openedImageName_.isEmpty())
        shown = shown.isEmpty() ? openedImageName_
                                : QStringLiteral("%1 (%2)").arg(shown, openedImageName_);
    setWindowTitle(windowTitleText(shown));
}

void MainWindow::showNewestRow() {
    ui_.grid->goToRow(zTable_->rowCount() - 1);
    if (ui_.grid->currentIndex().isValid()) ui_.grid->scrollTo(ui_.grid->currentIndex());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    if (settings_) {
        settings_->setGeometry(saveGeometry());
        settings_->sync();
    }
    // A read that runs is stopped first; its transaction lets go of the line as the session ends.
    session_->stop();
    emit closed();
}

}  // namespace korvalen
