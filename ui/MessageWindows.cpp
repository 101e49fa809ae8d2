#include "ui/MessageWindows.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <optional>
#include <utility>

#include "ui/MessageDialog.h"
#include "ui/NoticeWindow.h"

namespace korvalen {

namespace {

QPointer<MessageDialog> theMessageDialog;
QPointer<NoticeWindow> theNoticeWindow;

// A notice raised while a modal dialog is up: the newest waits for the dialog to close, for the
// notice window stays on top and would cover the dialog's text and its buttons.
struct HeldNotice {
    QString text;
    MessageKind kind;
};
std::optional<HeldNotice> heldNotice;

void showHeldNoticeWhenFree();

// Watches the modal widget that holds a notice back and looks again once it hides.
class ModalWatch final : public QObject {
  public:
    void watch(QWidget* modal) {
        if (watched_ == modal) return;
        if (watched_) watched_->removeEventFilter(this);
        watched_ = modal;
        modal->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == watched_ && event->type() == QEvent::Hide) {
            watched_->removeEventFilter(this);
            watched_ = nullptr;
            // The next modal, if any, is known only once this one's hiding is done.
            QMetaObject::invokeMethod(this, &showHeldNoticeWhenFree, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QPointer<QWidget> watched_;
};

ModalWatch& modalWatch() {
    static ModalWatch watch;
    return watch;
}

void showHeldNoticeWhenFree() {
    if (!heldNotice || !theNoticeWindow) return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modalWatch().watch(modal);
        return;
    }
    const HeldNotice notice = *std::exchange(heldNotice, std::nullopt);
    theNoticeWindow->showMessage(notice.text, notice.kind);
}

class TransientMessages final : public DeviceMessages {
  public:
    void showTransientMessage(const QString& text, MessageKind kind) override {
        korvalen::showTransientMessage(text, kind);
    }
};

}  // namespace

void createMessageWindows() {
    // Both belong to the main window when it is known; otherwise they take it on when they show.
    if (!theMessageDialog)
        theMessageDialog = new MessageDialog(&reportApplicationError, mainWindow());
    if (!theNoticeWindow)
        theNoticeWindow = new NoticeWindow(NoticeWindow::DefaultTimerInterval, mainWindow());
}

void destroyMessageWindows() {
    // A window whose showing is still on the stack goes once control is back in the event loop.
    if (MessageDialog* dialog = theMessageDialog) {
        theMessageDialog = nullptr;
        if (dialog->running()) {
            dialog->done(MessageDialog::CloseBoxPressed);
            dialog->deleteLater();
        } else {
            delete dialog;
        }
    }
    delete std::exchange(theNoticeWindow, nullptr);
}

int showMessageDialog(const QString& text, MessageKind kind) {
    // The dialog says what the notice said and more; the notice would only cover it.
    if (theNoticeWindow && theNoticeWindow->isVisible()) theNoticeWindow->onHideTimer();
    if (theMessageDialog && !theMessageDialog->running())
        return theMessageDialog->showMessage(text, kind);
    // The dialog is already showing a message (this one was raised inside its event loop) or
    // does not exist: this message gets a dialog of its own.
    // It belongs to the main window, which may go while it shows: it is held in a QPointer.
    const QPointer<MessageDialog> nested = new MessageDialog(nullptr, mainWindow());
    const int result = nested->showMessage(text, kind);
    delete nested.data();
    return result;
}

void showTransientMessage(const QString& text, MessageKind kind) {
    if (!theNoticeWindow) return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        heldNotice = HeldNotice{text, kind};
        modalWatch().watch(modal);
        return;
    }
    theNoticeWindow->showMessage(text, kind);
}

DeviceMessages& transientDeviceMessages() {
    static TransientMessages messages;
    return messages;
}

void reportApplicationError(const QString& message) {
    if (message.isEmpty()) return;
    showMessageDialog(message, MessageKind::Warning);
}

}  // namespace korvalen
