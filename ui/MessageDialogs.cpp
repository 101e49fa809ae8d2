#include "ui/MessageDialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include "ui/TDialog2Form.h"
#include "ui/TDialogForm.h"

namespace {

QPointer<QWidget> GMainWindow;
QPointer<T_DialogForm> GDialogForm;
QPointer<T_Dialog2Form> GDialog2Form;

class TransientMessages final : public DeviceMessages {
  public:
    void ShowTransientMessage(const QString& text, MessageKind kind) override {
        ::ShowTransientMessage(text, kind);
    }
};

}  // namespace

void CreateMessageWindows() {
    if (!GDialogForm) GDialogForm = new T_DialogForm;
    if (!GDialog2Form) GDialog2Form = new T_Dialog2Form;
}

void DestroyMessageWindows() {
    // A window whose showing is still on the stack goes once control is back in the event loop.
    if (T_DialogForm* dialog = GDialogForm) {
        GDialogForm = nullptr;
        if (dialog->Running()) {
            dialog->done(2);
            dialog->deleteLater();
        } else {
            delete dialog;
        }
    }
    if (T_Dialog2Form* transient = GDialog2Form) {
        GDialog2Form = nullptr;
        if (transient->Showing()) {
            transient->hide();
            transient->deleteLater();
        } else {
            delete transient;
        }
    }
}

void SetMainWindow(QWidget* window) {
    GMainWindow = window;
}

QWidget* MainWindow() {
    return GMainWindow;
}

int ShowMessageDialog(const QString& text, MessageKind kind) {
    if (GDialogForm && !GDialogForm->Running()) return GDialogForm->ShowMessage(text, kind);
    // The dialog is already showing a message (this one was raised inside its event loop) or
    // does not exist: this message gets a dialog of its own.
    T_DialogForm nested(/*installsErrorHook=*/false);
    return nested.ShowMessage(text, kind);
}

void ShowTransientMessage(const QString& text, MessageKind kind) {
    if (GDialog2Form) GDialog2Form->ShowMessage(text, kind);
}

DeviceMessages& TransientDeviceMessages() {
    static TransientMessages messages;
    return messages;
}

void ReportApplicationError(const QString& message) {
    if (message.isEmpty()) return;
    ShowMessageDialog(message, MessageKind::Warning);
}

QString ApplicationTitle() {
    return ApplicationTitleFromPath(QCoreApplication::applicationFilePath());
}

QString ApplicationTitleFromPath(const QString& executablePath) {
    const QString name = QFileInfo(executablePath).fileName();
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    return stem.left(1) + stem.mid(1).toLower();
}
