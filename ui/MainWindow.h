#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "device/DeviceMessages.h"

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TDigitalSignDM;
class ZGrid;
class ZTable;

// Printer types in the order of the type list.
enum PrinterType : int {
    ptCasioFP500 = 0,  // "Casio FP500 / FP600"
    ptCasioFP700 = 1,  // "Casio FP700"
};

// The main window: printer type, port and speed lists, the read and save buttons, and the grid
// over the Z table. It owns one device object from the first device selection on and replaces it
// on every change of type, port or speed.
//
// Device operations wait by processing events, so any handler can run inside them. A change of
// the lists while the device object is in use (a read or a connect is on the stack) is held and
// applied once that use is over; the lists show the new choice at once. A close request at such
// a time is held likewise and carried out when control is back from the device.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    using DeviceMaker =
        std::function<TDigitalSignDM*(PrinterType type, QObject* owner, DeviceMessages* messages)>;
    // Runs the save dialog from `initialDirectory` proposing `fileName`; empty when cancelled.
    using SaveDialogRunner = std::function<QString(QWidget* parent, const QString& initialDirectory,
                                                   const QString& fileName)>;
    using MessageDialogRunner = std::function<int(const QString& text, MessageKind kind)>;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Handlers.
    void FormCreate();
    void ComboBox1Change();  // device selection; the type and port lists
    void ComboBox2Change();  // the speed list
    void ReadButtonClick();
    void Button1Click();

    // What the handlers use; the defaults are the CASIO drivers, the transient message window,
    // the platform's save dialog and the modal message dialog.
    void SetDeviceMaker(DeviceMaker maker) { FDeviceMaker = std::move(maker); }
    void SetDeviceMessages(DeviceMessages* messages) { FMessages = messages; }
    void SetSaveDialog(SaveDialogRunner runner) { FSaveDialog = std::move(runner); }
    void SetMessageDialog(MessageDialogRunner runner) { FMessageDialog = std::move(runner); }

    // The save dialog's file name: proposed by the device selection, then the last chosen one.
    QString SaveFileName() const { return FSaveFileName; }
    // True while a handler of this window has the device object on the stack.
    bool DeviceInUse() const { return FDeviceUse > 0; }

    static DeviceMaker CasioDeviceMaker();
    static QString RunSaveDialog(QWidget* parent, const QString& initialDirectory,
                                 const QString& fileName);

    // Messages of the read and the save.
    static QString WrongPortText();
    static QString CommunicationProblemText();
    static QString SaveFailedText(const QString& fileName, const QString& reason);

    // The device object; null only before the first device selection.
    TDigitalSignDM* FDevice = nullptr;
    ZTable* zMDS = nullptr;

    QFrame* Panel3 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* ReadButton = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* label4 = nullptr;
    QProgressBar* ReadProgressBar = nullptr;
    QFrame* Panel1 = nullptr;
    ZGrid* Grid = nullptr;

  signals:
    // The window has closed; the program ends.
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    class DeviceUse;
    class ReadScope;

    void BuildControls();
    void SelectDevice();
    void ApplyHeldRequests();
    void DeviceReadProgress(qint64 received, qint64 expected);
    void ReportEditRefused(const QString& message);
    DeviceMessages* Messages() const;

    DeviceMaker FDeviceMaker;
    DeviceMessages* FMessages = nullptr;
    SaveDialogRunner FSaveDialog;
    MessageDialogRunner FMessageDialog;
    QString FSaveFileName;
    int FDeviceUse = 0;
    int FReadDepth = 0;
    bool FSelectionHeld = false;
    bool FCloseHeld = false;
};
