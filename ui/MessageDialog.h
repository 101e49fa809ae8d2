#pragma once

#include <QDialog>
#include <QString>

#include "device/DeviceMessages.h"
#include "ui/KorvalenApplication.h"
#include "ui/MessagePanel.h"

class QPushButton;
class QWidget;

namespace korvalen {

// The modal message dialog: a message with its icon and an OK button; the caller waits in the
// dialog's own event loop (serial and timer events go on) until the user closes it.
// Tab on the focused button presses it, Enter presses OK, the close box answers CloseBoxPressed;
// Escape does nothing, as the dialog has no cancel button.
class MessageDialog : public QDialog {
    Q_OBJECT

  public:
    // The program's one dialog installs the application's error hook for its lifetime; a dialog
    // made for a message nested in another does not.
    explicit MessageDialog(KorvalenApplication::ErrorHookFunction errorHook = nullptr,
                           QWidget* parent = nullptr);
    ~MessageDialog() override;

    // What showMessage() returns: the button that closed the dialog, or its close box.
    enum ModalResult : int { NoResult = 0, OkPressed = 1, CloseBoxPressed = 2 };

    // Shows `text` with the icon of `kind` and returns the modal result.
    int showMessage(const QString& text, MessageKind kind);

    // True while showMessage() runs; the dialog cannot be shown twice at once.
    bool running() const { return running_; }

    // The modal result a button gives (NoResult: none).
    static int modalResult(const QWidget* button);

    MessagePanel parts;
    QWidget* buttonStrip;
    QPushButton* okButton;
    // «Τι να κάνω;» beside OK on a warning or an error, and F1: closes the message as OK does and
    // opens the user guide at the row of its messages table that describes this message.
    QPushButton* helpButton;

  public slots:
    // The close box: CloseBoxPressed.
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int layOutAndShow(const QSize& message, int requestedResult);
    void arrangeButtons();

    void openGuide();

    const KorvalenApplication::ErrorHookFunction errorHook_;
    QString text_;
    bool running_ = false;
    bool shownBefore_ = false;
};

}  // namespace korvalen
