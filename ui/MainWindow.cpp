#include "ui/TForm1.h"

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

#include "app/KorvalenApplication.h"
#include "casio/TCasioFP500DM.h"
#include "casio/TCasioFP700DM.h"
#include "common/MaintCursor.h"
#include "common/WriteTextFile.h"
#include "device/TDigitalSignDM.h"
#include "serial/SerialPort.h"
#include "ui/FiscalMemoryRead.h"
#include "ui/MessageDialogs.h"
#include "ui/ZExport.h"
#include "ui/ZGrid.h"
#include "ui/ZTable.h"
#include "ui/ZTableDisplay.h"

namespace {

const QColor FixedCellColour(0, 128, 192);  // the colour value 12615680

// The designed fonts where the platform has them, else its own sans and monospace families.
QFont DesignFont(const QString& family, QFontDatabase::SystemFont fallback) {
    QFont font =
        QFontDatabase::hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(fallback);
    font.setPixelSize(11);  // 8 points at 96 dots per inch
    font.setBold(false);
    font.setItalic(false);
    return font;
}

// The exception's text for the error hook.
QString MessageOf(const std::exception& error) {
    if (const auto* table = dynamic_cast<const ZTableError*>(&error)) return table->message();
    return QString::fromLocal8Bit(error.what());
}

}  // namespace

// Marks the device object as in use by a handler of this window for as long as it lives.
class TForm1::DeviceUse {
  public:
    explicit DeviceUse(TForm1& form) : FForm(form) { ++FForm.FDeviceUse; }
    ~DeviceUse() { --FForm.FDeviceUse; }
    DeviceUse(const DeviceUse&) = delete;
    DeviceUse& operator=(const DeviceUse&) = delete;

  private:
    TForm1& FForm;
};

// The read action's guard: grid updates suspended and the hourglass shown while it lives; the
// cursor popped once and the grid following the table again however the read ends.
class TForm1::ReadScope {
  public:
    explicit ReadScope(TForm1& form) : FForm(form) {
        FForm.zMDS->BeginUpdate();
        ++FForm.FReadDepth;
        MaintCursor.PushCursor(crHourGlass);
    }
    ~ReadScope() {
        MaintCursor.PopCursor();
        if (--FForm.FReadDepth == 0) FForm.ReadProgressBar->hide();
        FForm.zMDS->EndUpdate();
        if (!FForm.zMDS->UpdatesSuspended()) FForm.Grid->GoToRow(0);
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

  private:
    TForm1& FForm;
};

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      FDeviceMaker(CasioDeviceMaker()),
      FSaveDialog(&TForm1::RunSaveDialog),
      FMessageDialog(&ShowMessageDialog) {
    BuildControls();
    FormCreate();
}

TForm1::~TForm1() {
    // The device goes first: it may still report to the window while it closes its port.
    delete std::exchange(FDevice, nullptr);
}

TForm1::DeviceMaker TForm1::CasioDeviceMaker() {
    return [](PrinterType type, QObject* owner, DeviceMessages* messages) -> TDigitalSignDM* {
        if (type == ptCasioFP700)
            return TDigitalSignDM::CreateDevice<TCasioFP700DM>(owner, messages);
        return TDigitalSignDM::CreateDevice<TCasioFP500DM>(owner, messages);
    };
}

QString TForm1::RunSaveDialog(QWidget* parent, const QString& initialDirectory,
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

QString TForm1::WrongPortText() {
    return ::WrongPortText();
}

QString TForm1::CommunicationProblemText() {
    return ::CommunicationProblemText();
}

QString TForm1::SaveFailedText(const QString& fileName, const QString& reason) {
    return QStringLiteral("Το αρχείο %1 δεν αποθηκεύτηκε.\r\n%2").arg(fileName, reason);
}

DeviceMessages* TForm1::Messages() const {
    return FMessages ? FMessages : &TransientDeviceMessages();
}

void TForm1::BuildControls() {
    setWindowTitle(QStringLiteral("Korvalen"));
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), QFontDatabase::GeneralFont));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Designed at 813 x 630 at 342, 184; it opens maximised.
    move(342, 184);
    resize(813, 630);
    setWindowState(Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel3->setLineWidth(1);
    Panel3->setFixedHeight(65);
    layout->addWidget(Panel3);

    const auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, Panel3);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    const auto list = [this](const char* name, int x) {
        auto* c = new QComboBox(Panel3);
        c->setObjectName(QLatin1String(name));
        c->setEditable(false);
        c->setGeometry(x, 24, 145, 21);
        return c;
    };

    Label5 = label("Label5", QStringLiteral("Τύπος Φ/Μ"), 12, 8);
    ComboBox3 = list("ComboBox3", 12);
    ComboBox3->addItems({QStringLiteral("Casio FP500 / FP600"), QStringLiteral("Casio FP700")});

    Label2 = label("Label2", QStringLiteral("Θύρα επικοινωνίας"), 172, 8);
    ComboBox1 = list("ComboBox1", 172);

    Label3 = label("Label3", QStringLiteral("Ταχύτητα Επικοινωνίας"), 332, 8);
    ComboBox2 = list("ComboBox2", 332);
    ComboBox2->addItems(
        {"150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});

    ReadButton = new QPushButton(QStringLiteral("Ανάγνωση"), Panel3);
    ReadButton->setObjectName(QStringLiteral("ReadButton"));
    ReadButton->setGeometry(492, 24, 75, 25);
    Button1 = new QPushButton(QStringLiteral("Αποθήκευση σε αρχείο"), Panel3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(580, 24, 137, 25);

    Label1 = label("Label1", QStringLiteral("COM PORT ERROR"), 172, 48);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    Label1->hide();

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::NoFrame);
    Panel2->setFixedHeight(16);
    layout->addWidget(Panel2);
    label4 = new QLabel(QStringLiteral("Data"), Panel2);
    label4->setObjectName(QStringLiteral("label4"));
    label4->move(4, 0);
    label4->adjustSize();
    ReadProgressBar = new QProgressBar(Panel2);
    ReadProgressBar->setObjectName(QStringLiteral("ReadProgressBar"));
    ReadProgressBar->setGeometry(48, 1, 300, 14);
    ReadProgressBar->setTextVisible(true);
    ReadProgressBar->setFormat(QStringLiteral("%v / %m"));
    ReadProgressBar->hide();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::NoFrame);
    layout->addWidget(Panel1, 1);
    auto* gridLayout = new QVBoxLayout(Panel1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    Grid = new ZGrid(Panel1);
    Grid->setObjectName(QStringLiteral("Grid"));
    gridLayout->addWidget(Grid);
    Grid->setFont(DesignFont(QStringLiteral("Courier"), QFontDatabase::FixedFont));
    const QFont titleFont = DesignFont(QStringLiteral("MS Sans Serif"), QFontDatabase::GeneralFont);
    Grid->horizontalHeader()->setFont(titleFont);
    Grid->verticalHeader()->setFont(titleFont);
    Grid->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: white; "
                       "border: 0px; border-right: 1px solid %2; border-bottom: 1px solid %2; "
                       "padding: 0px 2px; }"
                       "QTableCornerButton::section { background-color: %1; border: 0px; }")
            .arg(FixedCellColour.name(), FixedCellColour.darker(130).name()));

    // Tab positions: port 0, speed 1, read 2, save 3, type 4.
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, ReadButton);
    setTabOrder(ReadButton, Button1);
    setTabOrder(Button1, ComboBox3);
    setTabOrder(ComboBox3, Grid);
    ComboBox1->setFocus();

    // Only a choice of the user changes the device; selections made from code do not.
    connect(ComboBox3, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    connect(ReadButton, &QPushButton::clicked, this, [this] { ReadButtonClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm1::FormCreate() {
    for (int i = 1; i <= 255; ++i) ComboBox1->addItem(QStringLiteral("COM%1:").arg(i));
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(8);
    ComboBox3->setCurrentIndex(0);

    zMDS = new ZTable(this);
    zMDS->Open();
    Grid->SetTable(zMDS);
    Grid->setColumnHidden(zcDS2, true);
    // Refusals come from inside the grid's editor; they are shown once it has let go.
    connect(zMDS->Model(), &ZTableModel::EditRefused, this, &TForm1::ReportEditRefused,
            Qt::QueuedConnection);
    connect(Grid->Display(), &ZTableDisplay::EditRefused, this, &TForm1::ReportEditRefused,
            Qt::QueuedConnection);
}

void TForm1::ReportEditRefused(const QString& message) {
    KorvalenApplication::HandleError(message);
}

void TForm1::ComboBox1Change() {
    if (FDeviceUse > 0) {
        FSelectionHeld = true;
        return;
    }
    do {
        FSelectionHeld = false;
        DeviceUse use(*this);
        try {
            SelectDevice();
        } catch (const std::exception& error) {
            KorvalenApplication::HandleError(MessageOf(error));
        } catch (...) {
            KorvalenApplication::HandleError(KorvalenApplication::UnknownErrorText());
        }
    } while (FSelectionHeld && !FCloseHeld);
    ApplyHeldRequests();
}

void TForm1::ComboBox2Change() {
    ComboBox1Change();
}

void TForm1::SelectDevice() {
    Label1->hide();
    Label1->setToolTip({});
    delete std::exchange(FDevice, nullptr);

    const auto type =
        PrinterType(ComboBox3->currentIndex() == ptCasioFP700 ? ptCasioFP700 : ptCasioFP500);
    FDevice = FDeviceMaker(type, this, Messages());
    Grid->setColumnHidden(zcDS2, type != ptCasioFP700);
    FSaveFileName =
        type == ptCasioFP700 ? QStringLiteral("FP700.LOG") : QStringLiteral("FP500-600.LOG");
    connect(FDevice, &TDigitalSignDM::ReadProgress, this, &TForm1::DeviceReadProgress);

    FDevice->FComNumber = ComboBox1->currentIndex() + 1;
    if (FDevice->Connect() != grDone) {
        Label1->show();
        // Keep the system's reason at hand for whoever wonders why.
        if (const auto* port = FDevice ? FDevice->findChild<SerialPort*>() : nullptr)
            Label1->setToolTip(port->lastOpenError());
    }
}

void TForm1::ReadButtonClick() {
    {
        DeviceUse use(*this);
        try {
            ReadScope scope(*this);
            const ReadResult result =
                FDevice ? ReadFiscalMemory(*FDevice, *zMDS) : ReadResult::WrongPort;
            if (result == ReadResult::WrongPort)
                FMessageDialog(WrongPortText(), MessageKind::Warning);
            else if (result == ReadResult::CommunicationProblem)
                FMessageDialog(CommunicationProblemText(), MessageKind::Error);
        } catch (const std::exception& error) {
            KorvalenApplication::HandleError(MessageOf(error));
        } catch (...) {
            KorvalenApplication::HandleError(KorvalenApplication::UnknownErrorText());
        }
    }
    ApplyHeldRequests();
}

void TForm1::Button1Click() {
    try {
        const QString fileName = FSaveDialog(this, QStringLiteral("."), FSaveFileName);
        if (fileName.isEmpty()) return;
        FSaveFileName = fileName;
        const QByteArray text = ExportZTable(*zMDS);
        Grid->GoToRow(zMDS->RowCount() - 1);  // the export walks the table to its last row
        QString reason;
        if (WriteTextFile(fileName, text, &reason) != wtfDone)
            FMessageDialog(SaveFailedText(fileName, reason), MessageKind::Error);
    } catch (const std::exception& error) {
        KorvalenApplication::HandleError(MessageOf(error));
    } catch (...) {
        KorvalenApplication::HandleError(KorvalenApplication::UnknownErrorText());
    }
}

void TForm1::DeviceReadProgress(qint64 received, qint64 expected) {
    if (FReadDepth == 0) return;
    const auto limit = qint64(std::numeric_limits<int>::max());
    if (expected > 0) {
        ReadProgressBar->setRange(0, int(std::min(expected, limit)));
        ReadProgressBar->setValue(int(std::clamp<qint64>(received, 0, std::min(expected, limit))));
    } else {
        ReadProgressBar->setRange(0, 0);  // size unknown: a busy bar
    }
    ReadProgressBar->show();
}

void TForm1::ApplyHeldRequests() {
    if (FDeviceUse > 0) return;
    if (FCloseHeld) {
        FCloseHeld = false;
        FSelectionHeld = false;
        close();
        return;
    }
    if (FSelectionHeld) ComboBox1Change();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FDeviceUse > 0) {
        FCloseHeld = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit Closed();
}
