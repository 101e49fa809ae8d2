#include "ui/MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSet>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/CursorStack.h"
#include "common/PrintableText.h"
#include "common/WriteTextFile.h"
#include "image/SigningKey.h"
#include "readout/ConnectionTexts.h"
#include "readout/FailureTexts.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/EarlierFileLoad.h"
#include "readout/ImageReplay.h"
#include "readout/ReadTexts.h"
#include "readout/ZCompare.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"
#include "readout/ZIntegrity.h"
#include "ui/ZTable.h"
#include "serial/PortNames.h"
#include "serial/PortPath.h"
#include "serial/SerialDeviceWatch.h"
#include "serial/SerialPort.h"
#include "ui/AboutBox.h"
#include "ui/ElidedLabel.h"
#include "ui/HelpWindow.h"
#include "ui/KorvalenApplication.h"
#include "ui/MessageWindows.h"
#include "ui/MessageWindowAnchor.h"
#include "ui/PrintPreview.h"
#include "ui/WindowSettings.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"

namespace korvalen {

namespace {

const QColor FixedCellColour(0, 128, 192);  // the colour value 12615680

// The designed fonts where the platform has them, else its own sans and monospace families.
QFont designFont(const QString& family, QFontDatabase::SystemFont fallback) {
    QFont font =
        QFontDatabase::hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(fallback);
    font.setPixelSize(11);  // 8 points at 96 dots per inch
    font.setBold(false);
    font.setItalic(false);
    return font;
}

// The exception's text for the error hook.
QString messageOf(const std::exception& error) {
    if (const auto* table = dynamic_cast<const ZTableError*>(&error)) return table->message();
    // A port refuses a write only once its line is gone.
    if (dynamic_cast<const SerialPortError*>(&error))
        return lineLostText(QString::fromUtf8(error.what()));
    return QString::fromUtf8(error.what());
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent),
      session_(new DeviceSession(this)),
      saveDialog_(&MainWindow::runSaveDialog),
      messageDialog_(&showMessageDialog),
      printPreview_(&runPrintPreview),
      openDialog_(&MainWindow::runOpenDialog),
      questionDialog_(&MainWindow::runQuestionDialog) {
    buildControls();
    fillLists();
    createTable();
    connectSession();
    auto* deviceWatch = new SerialDeviceWatch(this);
    connect(deviceWatch, &SerialDeviceWatch::changed, this, &MainWindow::refreshPortList);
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
    connect(session_, &DeviceSession::connecting, this, &MainWindow::showConnecting);
    connect(session_, &DeviceSession::connected, this, &MainWindow::showConnected);
    connect(session_, &DeviceSession::readStarted, this, &MainWindow::showReadStarted);
    connect(session_, &DeviceSession::readFinished, this, &MainWindow::showReadEnded);
    connect(session_, &DeviceSession::imageOpening, this, &MainWindow::showImageOpening);
    connect(session_, &DeviceSession::imageOpened, this, &MainWindow::showImageOpened);
    connect(session_, &DeviceSession::earlierFileLoaded, this, &MainWindow::showEarlierFileLoaded);
    connect(session_, &DeviceSession::requestsChanged, this, &MainWindow::refreshActions);
    connect(session_, &DeviceSession::progress, this, &MainWindow::deviceReadProgress);
    connect(session_, &DeviceSession::readPhase, this, [this](ReadPhase phase, int zCount) {
        readProgress_.startPhase(phase, zCount);
        deviceReadProgress(0, 0);
    });
    connect(session_, &DeviceSession::lineLost, this, &MainWindow::showLineLost);
    connect(session_, &DeviceSession::deviceMessage, this,
            [this](const QString& text, MessageKind kind) {
                messages()->showTransientMessage(text, kind);
            });
    connect(session_, &DeviceSession::idle, this, [this] {
        if (portListHeld_) refreshPortList();
        emit deviceIdle();
    });
}

QString MainWindow::runSaveDialog(QWidget* parent, const QString& initialDirectory,
                                  const QString& fileName) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(initialDirectory);
    dialog.setNameFilters({fixedWidthFileType(), spreadsheetFileType(), imageFileType()});
    dialog.selectNameFilter(fixedWidthFileType());
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted) return {};
    QString chosen = dialog.selectedFiles().value(0);
    // The file type decides the contents only through the name: give a spreadsheet its suffix.
    if (!chosen.isEmpty() && dialog.selectedNameFilter() == spreadsheetFileType() &&
        !isSpreadsheetFileName(chosen))
        chosen = QFileInfo(chosen).dir().filePath(QFileInfo(chosen).completeBaseName() +
                                                  QStringLiteral(".csv"));
    if (!chosen.isEmpty() && dialog.selectedNameFilter() == imageFileType() &&
        !isImageFileName(chosen))
        chosen = QFileInfo(chosen).dir().filePath(QFileInfo(chosen).completeBaseName() +
                                                  QStringLiteral(".image"));
    return chosen;
}

QString MainWindow::runOpenDialog(QWidget* parent, const QString& initialDirectory,
                                  const QStringList& filters) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(initialDirectory);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

bool MainWindow::runQuestionDialog(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("Korvalen"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString MainWindow::saveEditedQuestion(int handEdits) {
    if (handEdits == 1)
        return QStringLiteral(
            "Ο πίνακας έχει 1 χειροκίνητη αλλαγή· θα αποθηκευτεί όπως φαίνεται. Συνέχεια;");
    return QStringLiteral(
               "Ο πίνακας έχει %1 χειροκίνητες αλλαγές· θα αποθηκευτούν όπως φαίνονται. "
               "Συνέχεια;")
        .arg(handEdits);
}

QString MainWindow::handEditsText(int handEdits) {
    return handEdits == 1 ? QStringLiteral("1 αλλαγή με το χέρι")
                          : QStringLiteral("%1 αλλαγές με το χέρι").arg(handEdits);
}

QString MainWindow::saveFailedText(const QString& fileName, const QString& reason) {
    return QStringLiteral("Το αρχείο %1 δεν αποθηκεύτηκε.\r\n%2").arg(fileName, reason);
}

DeviceMessages* MainWindow::messages() const {
    return messages_ ? messages_ : &transientDeviceMessages();
}

void MainWindow::buildControls() {
    setWindowTitle(QStringLiteral("Korvalen"));
    setWindowIcon(applicationIcon());
    setFont(designFont(QStringLiteral("MS Sans Serif"), QFontDatabase::GeneralFont));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setMinimumSize(MinimumWindowSize);
    showDesignedGeometry();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ui_.selectionStrip = new QFrame(this);
    ui_.selectionStrip->setObjectName(QStringLiteral("selectionStrip"));
    ui_.selectionStrip->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ui_.selectionStrip->setLineWidth(1);
    ui_.selectionStrip->setFixedHeight(65);
    layout->addWidget(ui_.selectionStrip);

    const auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, ui_.selectionStrip);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    const auto list = [this](const char* name, int x, QComboBox* made = nullptr) {
        QComboBox* c = made ? made : new QComboBox(ui_.selectionStrip);
        c->setObjectName(QLatin1String(name));
        c->setEditable(false);
        c->setGeometry(x, 24, 145, 21);
        return c;
    };

    ui_.printerTypeCaption = label("printerTypeCaption", QStringLiteral("Τύπος Φ/Μ"), 12, 8);
    ui_.printerTypeList = list("printerTypeList", 12);
    for (int type = 0; type < PrinterTypeCount; ++type)
        ui_.printerTypeList->addItem(printerTypeName(PrinterType(type)));

    ui_.portCaption = label("portCaption", QStringLiteral("Θύρα επικοινωνίας"), 172, 8);
    portList_ = new PortList(ui_.selectionStrip);
    ui_.portList = list("portList", 172, portList_);

    ui_.speedCaption = label("speedCaption", QStringLiteral("Ταχύτητα Επικοινωνίας"), 332, 8);
    ui_.speedList = list("speedList", 332);
    ui_.speedList->addItems(
        {"150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});

    ui_.readButton = new QPushButton(QStringLiteral("Ανάγνωση"), ui_.selectionStrip);
    ui_.readButton->setObjectName(QStringLiteral("readButton"));
    ui_.readButton->setGeometry(492, 24, 75, 25);
    ui_.saveButton = new QPushButton(QStringLiteral("Αποθήκευση σε αρχείο"), ui_.selectionStrip);
    ui_.saveButton->setObjectName(QStringLiteral("saveButton"));
    ui_.saveButton->setGeometry(580, 24, 137, 25);
    ui_.printButton = new QPushButton(QStringLiteral("Εκτύπωση…"), ui_.selectionStrip);
    ui_.printButton->setObjectName(QStringLiteral("printButton"));
    ui_.printButton->setGeometry(730, 24, 75, 25);

    ui_.openImageButton = new QPushButton(QStringLiteral("Άνοιγμα εικόνας…"), ui_.selectionStrip);
    ui_.openImageButton->setObjectName(QStringLiteral("openImageButton"));
    ui_.openImageButton->setGeometry(818, 24, 115, 25);
    ui_.compareButton = new QPushButton(QStringLiteral("Σύγκριση με αρχείο…"), ui_.selectionStrip);
    ui_.compareButton->setObjectName(QStringLiteral("compareButton"));
    ui_.compareButton->setGeometry(946, 24, 135, 25);

    ui_.operatorCaption = label("operatorCaption", QStringLiteral("Ανάγνωση από"), 1094, 8);
    ui_.operatorField = new QLineEdit(ui_.selectionStrip);
    ui_.operatorField->setObjectName(QStringLiteral("operatorField"));
    ui_.operatorField->setGeometry(1094, 24, 180, 21);
    ui_.operatorField->setMaxLength(OperatorNameMaxLength);
    // No control character reaches the report: a pasted line break is refused.
    ui_.operatorField->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\p{Cc}\\x{2028}\\x{2029}]*")), ui_.operatorField));
    ui_.operatorField->setToolTip(
        QStringLiteral("Το όνομα που γράφει η αναφορά ελέγχου ως «Ανάγνωση από»"));

    ui_.portErrorLabel = label("portErrorLabel", QStringLiteral("COM PORT ERROR"), 172, 48);
    QPalette red = ui_.portErrorLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui_.portErrorLabel->setPalette(red);
    ui_.portErrorLabel->hide();

    ui_.dataStrip = new QFrame(this);
    ui_.dataStrip->setObjectName(QStringLiteral("dataStrip"));
    ui_.dataStrip->setFrameStyle(QFrame::NoFrame);
    ui_.dataStrip->setFixedHeight(16);
    layout->addWidget(ui_.dataStrip);
    ui_.dataCaption = new QLabel(QStringLiteral("Data"), ui_.dataStrip);
    ui_.dataCaption->setObjectName(QStringLiteral("dataCaption"));
    ui_.dataCaption->move(4, 0);
    ui_.dataCaption->adjustSize();
    ui_.readProgressBar = new QProgressBar(ui_.dataStrip);
    ui_.readProgressBar->setObjectName(QStringLiteral("readProgressBar"));
    ui_.readProgressBar->setGeometry(48, 1, 300, 14);
    ui_.readProgressBar->setTextVisible(true);
    ui_.readProgressBar->setFormat(QStringLiteral("%v / %m"));
    ui_.readProgressBar->hide();
    // Right of the read's progress bar, so the strip's left part stays for what sits beside
    // "Data".
    ui_.connectionLabel = new ElidedLabel(ui_.dataStrip);
    ui_.connectionLabel->setObjectName(QStringLiteral("connectionLabel"));
    ui_.connectionLabel->keepToRightOf(356);

    ui_.gridFrame = new QFrame(this);
    ui_.gridFrame->setObjectName(QStringLiteral("gridFrame"));
    ui_.gridFrame->setFrameStyle(QFrame::NoFrame);
    layout->addWidget(ui_.gridFrame, 1);
    auto* gridLayout = new QVBoxLayout(ui_.gridFrame);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    ui_.grid = new ZGrid(ui_.gridFrame);
    ui_.grid->setObjectName(QStringLiteral("grid"));
    gridLayout->addWidget(ui_.grid);
    ui_.grid->setFont(designFont(QStringLiteral("Courier"), QFontDatabase::FixedFont));
    const QFont titleFont = designFont(QStringLiteral("MS Sans Serif"), QFontDatabase::GeneralFont);
    ui_.grid->horizontalHeader()->setFont(titleFont);
    ui_.grid->verticalHeader()->setFont(titleFont);
    ui_.grid->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: white; "
                       "border: 0px; border-right: 1px solid %2; border-bottom: 1px solid %2; "
                       "padding: 0px 2px; }"
                       "QTableCornerButton::section { background-color: %1; border: 0px; }")
            .arg(FixedCellColour.name(), FixedCellColour.darker(130).name()));

    // Tab positions: port 0, speed 1, read 2, save 3, type 4.
    setTabOrder(ui_.portList, ui_.speedList);
    setTabOrder(ui_.speedList, ui_.readButton);
    setTabOrder(ui_.readButton, ui_.saveButton);
    setTabOrder(ui_.saveButton, ui_.printerTypeList);
    setTabOrder(ui_.printerTypeList, ui_.printButton);
    setTabOrder(ui_.printButton, ui_.openImageButton);
    setTabOrder(ui_.openImageButton, ui_.compareButton);
    setTabOrder(ui_.compareButton, ui_.operatorField);
    setTabOrder(ui_.operatorField, ui_.grid);
    ui_.portList->setFocus();
    addShortcuts();

    // Only a choice of the user changes the device; selections made from code do not.
    connect(ui_.printerTypeList, &QComboBox::activated, this, [this] { applyDeviceSelection(); });
    connect(ui_.portList, &QComboBox::activated, this, [this] {
        refusedPortNote_.clear();
        applyDeviceSelection();
    });
    connect(portList_, &PortList::aboutToOpen, this, &MainWindow::refreshPortList);
    connect(ui_.speedList, &QComboBox::activated, this, [this] { applySpeed(); });
    connect(ui_.readButton, &QPushButton::clicked, this, [this] { readFiscalMemory(); });
    connect(ui_.saveButton, &QPushButton::clicked, this, [this] { saveToFile(); });
    connect(ui_.printButton, &QPushButton::clicked, this, [this] { printReport(); });
    connect(ui_.openImageButton, &QPushButton::clicked, this, [this] { openImage(); });
    connect(ui_.compareButton, &QPushButton::clicked, this, [this] { compareWithFile(); });
    connect(ui_.operatorField, &QLineEdit::editingFinished, this,
            &MainWindow::rememberOperatorName);
}

void MainWindow::rememberOperatorName() {
    if (!settings_) return;
    settings_->setOperatorName(ui_.operatorField->text());
    settings_->sync();
}

void MainWindow::addShortcuts() {
    const auto add = [](QPushButton* button, QKeyCombination keys) {
        const QKeySequence sequence(keys);
        button->setShortcut(sequence);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(
            button->text(), sequence.toString(QKeySequence::NativeText)));
    };
    add(ui_.readButton, Qt::CTRL | Qt::Key_R);
    add(ui_.saveButton, Qt::CTRL | Qt::Key_S);
    add(ui_.printButton, Qt::CTRL | Qt::Key_P);
    add(ui_.openImageButton, Qt::CTRL | Qt::Key_O);
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, &MainWindow::stopRead);
    // The help: F1 opens the guide; both actions wait for the «Βοήθεια» menu.
    auto* guide = new QAction(QStringLiteral("Οδηγός χρήσης"), this);
    guide->setObjectName(QStringLiteral("guideAction"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    connect(guide, &QAction::triggered, this, [this] { showGuide(this); });
    auto* about = new QAction(QStringLiteral("Σχετικά με το Korvalen"), this);
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, [this] { showAbout(this); });
    addActions({guide, about});
}

void MainWindow::setSettings(WindowSettings* settings) {
    settings_ = settings;
    restoreSettings();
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
    // the strip says why for the latter.
    if (const QString port = settings_->port();
        !port.isEmpty() && !(looksLikeComName(port) && !comNumberOfName(port))) {
        if (!isRfc2217Address(port) && !comNumberOfName(port) &&
            portPathKind(devicePathOf(port)) == PortPathKind::NotSerial)
            refusedPortNote_ = notASerialDeviceText(port);
        else
            portList_->choose(port);
    }
    if (!refusedPortNote_.isEmpty()) ui_.connectionLabel->setText(refusedPortNote_);
    if (const QString folder = settings_->saveFolder(); !folder.isEmpty()) saveFolder_ = folder;
    // A name edited by hand in the settings file past what the field takes is not taken.
    if (const QString name = settings_->operatorName(); isAcceptableOperatorName(name))
        ui_.operatorField->setText(name);
    if (const QByteArray geometry = settings_->geometry(); !geometry.isEmpty())
        restoreCheckedGeometry(geometry);
}

void MainWindow::showDesignedGeometry() {
    // Designed at 813 x 630 at 342, 184; it opens maximised.
    setWindowState(Qt::WindowNoState);
    move(342, 184);
    resize(813, 630);
    setWindowState(Qt::WindowMaximized);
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

QString MainWindow::notASerialDeviceText(const QString& port) {
    return QStringLiteral("Η αποθηκευμένη θύρα %1 δεν είναι σειριακή συσκευή και δεν ανοίχτηκε")
        .arg(port);
}

void MainWindow::rememberChoices() {
    if (!settings_) return;
    settings_->setPrinterType(ui_.printerTypeList->currentText());
    settings_->setPort(portList_->chosenName());
    settings_->setSpeed(ui_.speedList->currentText());
    settings_->sync();
}

void MainWindow::fillLists() {
    portList_->fill();
    ui_.portList->setCurrentIndex(0);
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
}

void MainWindow::showLineLost(const QString& reason) {
    lineLost_ = reason;
    // One lost during a read is told when the read ends.
    if (!session_->busy()) showConnection();
}

void MainWindow::showPortState(bool lineOpen, const QString& lineError) {
    ui_.portErrorLabel->setText(lineOpen ? portErrorCaption() : portErrorCaption(lineError));
    ui_.portErrorLabel->adjustSize();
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
}

void MainWindow::readFiscalMemory() {
    if (session_->stoppable()) {
        stopRead();
        return;
    }
    if (!ui_.readButton->isEnabled()) return;
    session_->read();
}

void MainWindow::stopRead() {
    if (session_->stoppable()) session_->stop();
}

void MainWindow::refreshActions() {
    if (!session_) return;  // the window is closing
    const bool stoppable = session_->stoppable();
    ui_.readButton->setText(stoppable ? QStringLiteral("Διακοπή") : QStringLiteral("Ανάγνωση"));
    ui_.readButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ui_.readButton->setEnabled(stoppable || !session_->loadingEarlierFile());
    const bool fileWork = session_->fileWorkAhead();
    ui_.openImageButton->setEnabled(!fileWork);
    ui_.compareButton->setEnabled(!fileWork);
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
    ui_.readButton->setText(QStringLiteral("Ανάγνωση"));
    ui_.readProgressBar->hide();
    const ReadOutcome& outcome = report.outcome;
    for (const DeviceNote& note : outcome.notes) messages()->showTransientMessage(note.text, note.kind);
    QString signingProblem;
    try {
        if (outcome.result == ReadResult::Stopped) {
            // The grid keeps what it showed before the read.
            ui_.connectionLabel->setText(readStoppedText());
            emit readEnded(outcome.result);
            return;
        }
        if (outcome.result == ReadResult::Done) {
            showReadRecords(report.rows);
            if (report.rowsRefused) {
                // The rows up to the value the table refused stay, with the refusal.
                KorvalenApplication::handleError(report.unexpectedError);
                emit readEnded(outcome.result);
                return;
            }
            lastImage_ = report.image;
            signingProblem = signImageOfRead();
            lastRead_ = makeAuditReport(deviceType_, outcome.records.printer.serialNumber,
                                        devicePort_, now(), {});
            lastRead_->readUtcOffset = QDateTime::currentDateTime().offsetFromUtc();
            lastRead_->businessLines = auditBusinessLines(outcome.records.headerChanges);
            if (lastImage_) {
                lastRead_->imageSha256 = lastImage_->sha256();
                lastRead_->imageSigner = lastImage_->signerFingerprint();
            }
            dropComparisonOfAnotherPrinter();
            if (connection_) {
                connection_->connection.answered = true;
                connection_->connection.printer = outcome.records.printer;
            }
        } else {
            // A failed read leaves no rows, nor an image, that could pass for the printer's.
            zTable_->close();
            zTable_->open();
            lastImage_.reset();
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
    } catch (const std::exception& error) {
        KorvalenApplication::handleError(messageOf(error));
    } catch (...) {
        KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
    }
    emit readEnded(outcome.result);
}

void MainWindow::saveToFile() {
    try {
        const QString fileName = saveDialog_(this, saveFolder_, saveFileName_);
        if (fileName.isEmpty()) return;
        saveFileName_ = fileName;
        ui_.grid->postPendingEdit();
        if (isImageFileName(fileName) && !lastImage_) {
            messageDialog_(
                saveFailedText(fileName, QStringLiteral("Δεν υπάρχει εικόνα φορολογικής μνήμης: "
                                                        "διαβάστε πρώτα τον φορολογικό "
                                                        "μηχανισμό ή ανοίξτε μια εικόνα.")),
                MessageKind::Error);
            return;
        }
        // The export is the grid as it stands; the image stays the printer's whatever was edited.
        if (!isImageFileName(fileName)) {
            if (const int edits = zTable_->handEdits().count();
                edits > 0 && !questionDialog_(this, saveEditedQuestion(edits)))
                return;
        }
        const QByteArray text =
            isImageFileName(fileName) ? lastImage_->toJson() : exportFor(fileName);
        ui_.grid->goToRow(zTable_->rowCount() - 1);  // the export walks the table to its last row
        if (const WriteOutcome written = writeTextFile(fileName, text); !written) {
            messageDialog_(saveFailedText(fileName, written.error().reason), MessageKind::Error);
            return;
        }
        saveFolder_ = QFileInfo(fileName).absolutePath();
        if (settings_) settings_->setSaveFolder(saveFolder_);
    } catch (const std::exception& error) {
        KorvalenApplication::handleError(messageOf(error));
    } catch (...) {
        KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
    }
}

void MainWindow::openImage() {
    if (!ui_.openImageButton->isEnabled()) return;
    try {
        const QString fileName = openDialog_(this, saveFolder_, {imageFileType()});
        if (fileName.isEmpty()) return;
        session_->openImage(fileName);
    } catch (const std::exception& error) {
        KorvalenApplication::handleError(messageOf(error));
    } catch (...) {
        KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
    }
}

void MainWindow::showImageOpening() {
    showBusyCursor(true);
    ui_.connectionLabel->setText(imageOpeningText());
    refreshActions();
}

void MainWindow::showImageOpened(const ImageOpenReport& report) {
    showBusyCursor(false);
    ui_.readButton->setText(QStringLiteral("Ανάγνωση"));
    const ReplayReport& replay = report.replay;
    for (const DeviceNote& note : replay.notes) messages()->showTransientMessage(note.text, note.kind);
    try {
        if (replay.result == ReadResult::Stopped) {
            // The grid keeps what it showed before.
            ui_.connectionLabel->setText(imageOpeningStoppedText());
        } else if (replay.result != ReadResult::Done || !report.image) {
            showConnection();
            messageDialog_(QStringLiteral("Η εικόνα δεν ανοίχτηκε.\r\n%1").arg(replay.failure),
                           MessageKind::Error);
        } else {
            const FiscalMemoryImage& image = *report.image;
            showReadRecords(replay.rows);
            const PrinterType type = imagePrinterType(image);
            ui_.grid->setColumnHidden(ZColumn::Ds2, !casioModel(type).secondSignature);
            lastRead_ = makeAuditReport(type, image.header.serialNumber, image.header.port,
                                        imageReadEnd(image), {});
            lastRead_->imageSha256 = image.sha256();
            lastRead_->imageSigner = image.signerFingerprint();
            lastRead_->readUtcOffset = imageReadUtcOffset(image);
            lastRead_->businessLines = auditBusinessLines(replay.records.headerChanges);
            dropComparisonOfAnotherPrinter();
            ui_.connectionLabel->setText(imageOpenedText(image));
            lastImage_ = image;
        }
    } catch (const std::exception& error) {
        KorvalenApplication::handleError(messageOf(error));
    } catch (...) {
        KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
    }
    emit readEnded(replay.result);
}

QString MainWindow::signImageOfRead() {
    if (!lastImage_ || !settings_ || settings_->signingKey().isEmpty()) return {};
    const Expected<SigningKey> key = SigningKey::load(settings_->signingKey());
    if (!key) return key.error();
    if (!lastImage_->sign(*key))
        return QStringLiteral("cannot sign with %1").arg(settings_->signingKey());
    return {};
}

void MainWindow::compareWithFile() {
    if (!ui_.compareButton->isEnabled()) return;
    try {
        const QString fileName = openDialog_(this, saveFolder_, earlierFileTypes());
        if (fileName.isEmpty()) return;
        session_->loadEarlierFile(fileName);
    } catch (const std::exception& error) {
        KorvalenApplication::handleError(messageOf(error));
    } catch (...) {
        KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
    }
}

void MainWindow::showEarlierFileLoaded(const EarlierFileReport& report) {
    try {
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
    } catch (const std::exception& error) {
        KorvalenApplication::handleError(messageOf(error));
    } catch (...) {
        KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
    }
}

std::optional<QString> MainWindow::otherPrinterText(const EarlierFile& earlier) const {
    if (!earlier.printer || !lastRead_ || lastRead_->serialNumber.isEmpty()) return std::nullopt;
    const auto type = printerTypeFromKey(earlier.printer->printerType);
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
    earlier_.reset();
    messages()->showTransientMessage(QStringLiteral("Η σύγκριση σταμάτησε.\r\n%1").arg(*refusal),
                                     MessageKind::Warning);
    refreshIntegrity();
}

void MainWindow::refreshComparison() {
    ZTableDisplay::CellMarks marks;
    comparisonCounts_ = {};
    if (earlier_) {
        const std::vector<ZRow> rows = zTable_->rows();
        const ZComparison comparison = compareWithEarlier(earlier_->contents, rows);
        QSet<qint64> differing;  // the rows with a field of another value
        for (const ZDifference& difference : comparison.differences) {
            const AuditDifference shown = auditDifference(difference);
            switch (difference.kind) {
                case ZDifferenceKind::Missing:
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
            if (difference.nowRow < 0) continue;
            const qint64 id = rows[std::size_t(difference.nowRow)].id;
            if (difference.kind == ZDifferenceKind::Field) {
                differing.insert(id);
                marks[id][difference.column]
                    << QStringLiteral("%1: %2 → %3").arg(shown.what, shown.earlier, shown.now);
            } else {
                marks[id][difference.kind == ZDifferenceKind::MissingFromEarlier
                              ? ZTableDisplay::WholeRow
                              : int(ZColumn::Z)]
                    << shown.what;
            }
        }
        comparisonCounts_.differing = int(differing.size());
    }
    ui_.grid->display()->setComparisonMarks(std::move(marks));
}

QString MainWindow::imageOpenedText(const FiscalMemoryImage& image) {
    const QDateTime end = QDateTime::fromString(image.header.endLocal, Qt::ISODateWithMs);
    return QStringLiteral("Εικόνα: %1, αρ. μητρώου %2, ανάγνωση %3")
        .arg(printerTypeName(imagePrinterType(image)), escapedBytes(image.header.serialNumber),
             end.isValid() ? end.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                           : printableText(image.header.endLocal));
}

QString MainWindow::comparisonText(const ComparisonCounts& counts) {
    const auto counted = [](int count, const QString& one, const QString& many) {
        return count == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 ").arg(count) + many;
    };
    QStringList parts{
        counted(counts.differing, QStringLiteral("διαφέρει"), QStringLiteral("διαφέρουν")),
        counted(counts.missing, QStringLiteral("λείπει"), QStringLiteral("λείπουν"))};
    if (counts.missingFromEarlier > 0)
        parts << counted(counts.missingFromEarlier, QStringLiteral("λείπει από το αρχείο"),
                         QStringLiteral("λείπουν από το αρχείο"));
    if (counts.misplaced > 0)
        parts << counted(counts.misplaced, QStringLiteral("διπλή ή εκτός σειράς στο αρχείο"),
                         QStringLiteral("διπλές ή εκτός σειράς στο αρχείο"));
    return QStringLiteral("σύγκριση: ") + parts.join(QStringLiteral(", "));
}

QString MainWindow::imageOpeningText() {
    return QStringLiteral("Άνοιγμα εικόνας…");
}

QString MainWindow::imageOpeningStoppedText() {
    return QStringLiteral("Το άνοιγμα της εικόνας διακόπηκε");
}

void MainWindow::printReport() {
    try {
        ui_.grid->postPendingEdit();
        printPreview_(this, auditReport());
    } catch (const std::exception& error) {
        KorvalenApplication::handleError(messageOf(error));
    } catch (...) {
        KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
    }
}

AuditReport MainWindow::auditReport() const {
    const QByteArray serialNumber = connection_ && connection_->connection.answered
                                         ? connection_->connection.printer.serialNumber
                                         : QByteArray();
    AuditReport report =
        lastRead_ ? *lastRead_ : makeAuditReport(deviceType_, serialNumber, devicePort_, 0, {});
    report.withSecondSignature = !ui_.grid->isColumnHidden(ZColumn::Ds2);
    report.rows = zTable_->rows();
    if (earlier_)
        report.comparison =
            makeAuditComparison(*earlier_, compareWithEarlier(earlier_->contents, report.rows));
    report.handEdits = zTable_->handEdits();
    report.operatorName = ui_.operatorField->text();
    return report;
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

void MainWindow::refreshPortList() {
    if (session_->busy() || ui_.portList->view()->isVisible()) {
        portListHeld_ = true;  // the next opening of the list is up to date all the same
        return;
    }
    portListHeld_ = false;
    portList_->refresh();
}

void MainWindow::buildIntegrityView() {
    ui_.integrityLabel = new QLabel(ui_.dataStrip);
    ui_.integrityLabel->setObjectName(QStringLiteral("integrityLabel"));
    ui_.integrityLabel->move(48, 0);
    ui_.integrityLabel->stackUnder(ui_.readProgressBar);
    // The findings follow the model: a refill ends in a reset, an edit changes data or rows.
    QSqlTableModel* model = zTable_->model();
    connect(model, &QAbstractItemModel::modelReset, this, &MainWindow::refreshIntegrity);
    connect(model, &QAbstractItemModel::dataChanged, this, &MainWindow::refreshIntegrity);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MainWindow::refreshIntegrity);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MainWindow::refreshIntegrity);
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
    if (earlier_) text += QStringLiteral("; ") + comparisonText(comparisonCounts_);
    if (const int edits = ui_.grid->display()->handEdits().count(); edits > 0)
        text += QStringLiteral("; ") + handEditsText(edits);
    ui_.integrityLabel->setText(text);
    ui_.integrityLabel->adjustSize();
}

QString MainWindow::integrityText(int reports, qsizetype marks) {
    const QString counted =
        reports == 1 ? QStringLiteral("1 αναφορά Ζ") : QStringLiteral("%1 αναφορές Ζ").arg(reports);
    if (marks == 0) return counted + QStringLiteral(", καμία σήμανση");
    if (marks == 1) return counted + QStringLiteral(", 1 σήμανση");
    return counted + QStringLiteral(", %1 σημάνσεις").arg(marks);
}

void MainWindow::showNewestRow() {
    ui_.grid->goToRow(zTable_->rowCount() - 1);
    if (ui_.grid->currentIndex().isValid()) ui_.grid->scrollTo(ui_.grid->currentIndex());
}

QString MainWindow::fixedWidthFileType() {
    return QStringLiteral("Αρχείο σταθερού πλάτους (*.LOG *.log *.txt)");
}

QString MainWindow::spreadsheetFileType() {
    return QStringLiteral("Υπολογιστικό φύλλο CSV (*.csv)");
}

QString MainWindow::imageFileType() {
    return QStringLiteral("Εικόνα φορολογικής μνήμης (*.image)");
}

bool MainWindow::isImageFileName(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".image"), Qt::CaseInsensitive);
}

QStringList MainWindow::earlierFileTypes() {
    return {
        QStringLiteral("Αρχείο σταθερού πλάτους, CSV ή εικόνα (*.LOG *.log *.txt *.csv *.image)"),
        fixedWidthFileType(), spreadsheetFileType(), imageFileType()};
}

bool MainWindow::isSpreadsheetFileName(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

QByteArray MainWindow::exportFor(const QString& fileName) const {
    if (!isSpreadsheetFileName(fileName)) return exportZTable(*zTable_);
    return csvZTable(*zTable_, !ui_.grid->isColumnHidden(ZColumn::Ds2));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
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
