#include "ui/TDialog2Form.h"

#include <QFrame>
#include <QPointer>

#include "common/IntervalTimer.h"
#include "common/Wait.h"
#include "ui/MessageDialogs.h"

T_Dialog2Form::T_Dialog2Form(int timerIntervalMs, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      Panel1(new QFrame(this)),
      Parts(Panel1),
      Timer1(new TIntervalTimer(this, timerIntervalMs)) {
    ApplyMessageWindowLook(*this);
    // A window without controls should not take the keyboard from the one the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(308, ClientHeight);
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(rect());
    connect(Timer1, &TIntervalTimer::timeout, this, &T_Dialog2Form::Timer1Timer);
    Timer1->setEnabled(true);
}

void T_Dialog2Form::ShowMessage(const QString& text, MessageKind kind) {
    setWindowTitle(ApplicationTitle());
    Parts.ShowIcon(kind);
    const QSize message = Parts.SizeMessage(text);
    setFixedSize(message.width() + 2 * TMessagePanel::IconColumnWidth - 40, ClientHeight);
    Panel1->setGeometry(rect());
    CentreOverMainWindow(*this);

    const bool wasVisible = isVisible();
    show();
    if (wasVisible) raise();
    const QPointer<T_Dialog2Form> self(this);
    ++FShowing;
    ProcessPendingEvents();
    if (!self) return;
    --FShowing;
    Timer1->setEnabled(true);
}

void T_Dialog2Form::Timer1Timer() {
    Timer1->setEnabled(false);
    hide();
}
