#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "common/CursorStack.h"
#include "common/WriteTextFile.h"
#include "device/SignatureDevice.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ZExport.h"
#include "readout/ZTable.h"
#include "serial/SerialPort.h"
#include "ui/KorvalenApplication.h"
#include "ui/MessageDialogs.h"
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
    return QString::fromLocal8Bit(error.what());
}

}  // namespace

// Marks the device object as in use by a handler of this window for as long as it lives.
class MainWindow::DeviceUse {
  public:
    explicit DeviceUse(MainWindow& form) : form_(form) { ++form_.deviceUse_; }
    ~DeviceUse() { --form_.deviceUse_; }
    DeviceUse(const DeviceUse&) = delete;
    DeviceUse& operator=(const DeviceUse&) = delete;

  private:
    MainWindow& form_;
};

// The read action's guard: grid updates suspended and the hourglass shown while it lives; the
// cursor popped once and the grid following the table again however the read ends.
class MainWindow::ReadScope {
  public:
    explicit ReadScope(MainWindow& form) : form_(form) {
        form_.zTable->beginUpdate();
        ++form_.readDepth_;
        screenCursors.pushCursor(CursorId::HourGlass);
    }
    ~ReadScope() {
        screenCursors.popCursor();
        if (--form_.readDepth_ == 0) form_.readProgressBar->hide();
        form_.zTable->endUpdate();
        if (!form_.zTable->updatesSuspended()) form_.grid->goToRow(0);
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

  private:
    MainWindow& form_;
};

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent),
      deviceMaker_(casioDeviceMaker()),
      saveDialog_(&MainWindow::runSaveDialog),
      messageDialog_(&showMessageDialog) {
    buildControls();
    selectFirstDevice();
}

MainWindow::~MainWindow() {
    // The device goes first: it may still report to the window while it closes its port.
    delete std::exchange(device_, nullptr);
}

MainWindow::DeviceMaker MainWindow::casioDeviceMaker() {
    return [](PrinterType type, QObject* owner, DeviceMessages* messages) {
        return createDriver(type, owner, messages);
    };
}

QString MainWindow::runSaveDialog(QWidget* parent, const QString& initialDirectory,
                                  const QString& fileName) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(initialDirectory);
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

QString MainWindow::wrongPortText() {
    return korvalen::wrongPortText();
}

QString MainWindow::communicationProblemText() {
    return korvalen::communicationProblemText();
}

QString MainWindow::saveFailedText(const QString& fileName, const QString& reason) {
    return QStringLiteral("Το αρχείο %1 δεν αποθηκεύτηκε.\r\n%2").arg(fileName, reason);
}

DeviceMessages* MainWindow::messages() const {
    return messages_ ? messages_ : &transientDeviceMessages();
}

void MainWindow::buildControls() {
    setWindowTitle(QStringLiteral("Korvalen"));
    setFont(designFont(QStringLiteral("MS Sans Serif"), QFontDatabase::GeneralFont));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Designed at 813 x 630 at 342, 184; it opens maximised.
    move(342, 184);
    resize(813, 630);
    setWindowState(Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    selectionStrip = new QFrame(this);
    selectionStrip->setObjectName(QStringLiteral("selectionStrip"));
    selectionStrip->setFrameStyle(QFrame::Panel | QFrame::Raised);
    selectionStrip->setLineWidth(1);
    selectionStrip->setFixedHeight(65);
    layout->addWidget(selectionStrip);

    const auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, selectionStrip);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    const auto list = [this](const char* name, int x) {
        auto* c = new QComboBox(selectionStrip);
        c->setObjectName(QLatin1String(name));
        c->setEditable(false);
        c->setGeometry(x, 24, 145, 21);
        return c;
    };

    printerTypeCaption = label("printerTypeCaption", QStringLiteral("Τύπος Φ/Μ"), 12, 8);
    printerTypeList = list("printerTypeList", 12);
    for (int type = 0; type < PrinterTypeCount; ++type)
        printerTypeList->addItem(printerTypeName(PrinterType(type)));

    portCaption = label("portCaption", QStringLiteral("Θύρα επικοινωνίας"), 172, 8);
    portList = list("portList", 172);

    speedCaption = label("speedCaption", QStringLiteral("Ταχύτητα Επικοινωνίας"), 332, 8);
    speedList = list("speedList", 332);
    speedList->addItems(
        {"150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});

    readButton = new QPushButton(QStringLiteral("Ανάγνωση"), selectionStrip);
    readButton->setObjectName(QStringLiteral("readButton"));
    readButton->setGeometry(492, 24, 75, 25);
    saveButton = new QPushButton(QStringLiteral("Αποθήκευση σε αρχείο"), selectionStrip);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setGeometry(580, 24, 137, 25);

    portErrorLabel = label("portErrorLabel", QStringLiteral("COM PORT ERROR"), 172, 48);
    QPalette red = portErrorLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    portErrorLabel->setPalette(red);
    portErrorLabel->hide();

    dataStrip = new QFrame(this);
    dataStrip->setObjectName(QStringLiteral("dataStrip"));
    dataStrip->setFrameStyle(QFrame::NoFrame);
    dataStrip->setFixedHeight(16);
    layout->addWidget(dataStrip);
    dataCaption = new QLabel(QStringLiteral("Data"), dataStrip);
    dataCaption->setObjectName(QStringLiteral("dataCaption"));
    dataCaption->move(4, 0);
    dataCaption->adjustSize();
    readProgressBar = new QProgressBar(dataStrip);
    readProgressBar->setObjectName(QStringLiteral("readProgressBar"));
    readProgressBar->setGeometry(48, 1, 300, 14);
    readProgressBar->setTextVisible(true);
    readProgressBar->setFormat(QStringLiteral("%v / %m"));
    readProgressBar->hide();

    gridFrame = new QFrame(this);
    gridFrame->setObjectName(QStringLiteral("gridFrame"));
    gridFrame->setFrameStyle(QFrame::NoFrame);
    layout->addWidget(gridFrame, 1);
    auto* gridLayout = new QVBoxLayout(gridFrame);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    grid = new ZGrid(gridFrame);
    grid->setObjectName(QStringLiteral("grid"));
    gridLayout->addWidget(grid);
    grid->setFont(designFont(QStringLiteral("Courier"), QFontDatabase::FixedFont));
    const QFont titleFont = designFont(QStringLiteral("MS Sans Serif"), QFontDatabase::GeneralFont);
    grid->horizontalHeader()->setFont(titleFont);
    grid->verticalHeader()->setFont(titleFont);
    grid->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: white; "
                       "border: 0px; border-right: 1px solid %2; border-bottom: 1px solid %2; "
                       "padding: 0px 2px; }"
                       "QTableCornerButton::section { background-color: %1; border: 0px; }")
            .arg(FixedCellColour.name(), FixedCellColour.darker(130).name()));

    // Tab positions: port 0, speed 1, read 2, save 3, type 4.
    setTabOrder(portList, speedList);
    setTabOrder(speedList, readButton);
    setTabOrder(readButton, saveButton);
    setTabOrder(saveButton, printerTypeList);
    setTabOrder(printerTypeList, grid);
    portList->setFocus();

    // Only a choice of the user changes the device; selections made from code do not.
    connect(printerTypeList, &QComboBox::activated, this, [this] { applyDeviceSelection(); });
    connect(portList, &QComboBox::activated, this, [this] { applyDeviceSelection(); });
    connect(speedList, &QComboBox::activated, this, [this] { applySpeed(); });
    connect(readButton, &QPushButton::clicked, this, [this] { readFiscalMemory(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveToFile(); });
}

void MainWindow::selectFirstDevice() {
    for (int i = 1; i <= 255; ++i) portList->addItem(QStringLiteral("COM%1:").arg(i));
    portList->setCurrentIndex(0);
    speedList->setCurrentIndex(8);
    printerTypeList->setCurrentIndex(0);

    zTable = new ZTable(this);
    zTable->open();
    grid->setTable(zTable);
    grid->setColumnHidden(ZColumn::Ds2, true);
    // Refusals come from inside the grid's editor; they are shown once it has let go.
    connect(zTable->model(), &ZTableModel::editRefused, this, &MainWindow::reportEditRefused,
            Qt::QueuedConnection);
    connect(grid->display(), &ZTableDisplay::editRefused, this, &MainWindow::reportEditRefused,
            Qt::QueuedConnection);
}

void MainWindow::reportEditRefused(const QString& message) {
    KorvalenApplication::handleError(message);
}

void MainWindow::applyDeviceSelection() {
    if (deviceUse_ > 0) {
        selectionHeld_ = true;
        return;
    }
    do {
        selectionHeld_ = false;
        DeviceUse use(*this);
        try {
            selectDevice();
        } catch (const std::exception& error) {
            KorvalenApplication::handleError(messageOf(error));
        } catch (...) {
            KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
        }
    } while (selectionHeld_ && !closeHeld_);
    applyHeldRequests();
}

void MainWindow::applySpeed() {
    applyDeviceSelection();
}

void MainWindow::selectDevice() {
    portErrorLabel->hide();
    portErrorLabel->setToolTip({});
    delete std::exchange(device_, nullptr);

    const PrinterType type = printerTypeList->currentIndex() == int(PrinterType::CasioFp700)
                                 ? PrinterType::CasioFp700
                                 : PrinterType::CasioFp500;
    device_ = deviceMaker_(type, this, messages());
    grid->setColumnHidden(ZColumn::Ds2, type != PrinterType::CasioFp700);
    saveFileName_ = type == PrinterType::CasioFp700 ? QStringLiteral("FP700.LOG")
                                                    : QStringLiteral("FP500-600.LOG");
    connect(device_, &SignatureDevice::readProgress, this, &MainWindow::deviceReadProgress);

    device_->setComNumber(portList->currentIndex() + 1);
    if (device_->connectDevice() != GuardResult::Done) {
        portErrorLabel->show();
        // Keep the system's reason at hand for whoever wonders why.
        if (const auto* port = device_ ? device_->findChild<SerialPort*>() : nullptr)
            portErrorLabel->setToolTip(port->lastOpenError());
    }
}

void MainWindow::readFiscalMemory() {
    {
        DeviceUse use(*this);
        try {
            ReadScope scope(*this);
            const ReadResult result =
                device_ ? runFiscalMemoryRead(*device_, *zTable) : ReadResult::WrongPort;
            if (result == ReadResult::WrongPort)
                messageDialog_(wrongPortText(), MessageKind::Warning);
            else if (result == ReadResult::CommunicationProblem)
                messageDialog_(communicationProblemText(), MessageKind::Error);
        } catch (const std::exception& error) {
            KorvalenApplication::handleError(messageOf(error));
        } catch (...) {
            KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
        }
    }
    applyHeldRequests();
}

void MainWindow::saveToFile() {
    try {
        const QString fileName = saveDialog_(this, QStringLiteral("."), saveFileName_);
        if (fileName.isEmpty()) return;
        saveFileName_ = fileName;
        const QByteArray text = exportZTable(*zTable);
        grid->goToRow(zTable->rowCount() - 1);  // the export walks the table to its last row
        QString reason;
        if (writeTextFile(fileName, text, &reason) != WriteResult::Done)
            messageDialog_(saveFailedText(fileName, reason), MessageKind::Error);
    } catch (const std::exception& error) {
        KorvalenApplication::handleError(messageOf(error));
    } catch (...) {
        KorvalenApplication::handleError(KorvalenApplication::unknownErrorText());
    }
}

void MainWindow::deviceReadProgress(qint64 received, qint64 expected) {
    if (readDepth_ == 0) return;
    const auto limit = qint64(std::numeric_limits<int>::max());
    if (expected > 0) {
        readProgressBar->setRange(0, int(std::min(expected, limit)));
        readProgressBar->setValue(int(std::clamp<qint64>(received, 0, std::min(expected, limit))));
    } else {
        readProgressBar->setRange(0, 0);  // size unknown: a busy bar
    }
    readProgressBar->show();
}

void MainWindow::applyHeldRequests() {
    if (deviceUse_ > 0) return;
    if (closeHeld_) {
        closeHeld_ = false;
        selectionHeld_ = false;
        close();
        return;
    }
    if (selectionHeld_) applyDeviceSelection();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (deviceUse_ > 0) {
        closeHeld_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

}  // namespace korvalen
