#include "ui/NoticeWindow.h"

#include <QFrame>

#include "clock/IntervalTimer.h"
#include "ui/MessageWindowAnchor.h"

namespace korvalen {

NoticeWindow::NoticeWindow(int timerIntervalMs, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowDoesNotAcceptFocus),
      background(new QFrame(this)),
      parts(background),
      hideTimer(new IntervalTimer(this, timerIntervalMs)) {
    applyMessageWindowLook(*this);
    // A window without controls should not take the keyboard from the one the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(308, ClientHeight);
    background->setFrameShape(QFrame::NoFrame);
    background->setGeometry(rect());
    connect(hideTimer, &IntervalTimer::timeout, this, &NoticeWindow::onHideTimer);
    hideTimer->setEnabled(true);
}

void NoticeWindow::showMessage(const QString& text, MessageKind kind) {
    setWindowTitle(applicationTitle());
    setWindowIcon(applicationIcon());
    parts.showIcon(kind);
    const QSize message = parts.sizeMessage(text);
    setFixedSize(message.width() + 2 * MessagePanel::IconColumnWidth - 40, ClientHeight);
    background->setGeometry(rect());
    parentToMainWindow(*this);
    placeMessageWindow(*this, shownBefore_);

    // Shown and painted by the event loop once the caller returns to it: the window's thread
    // never runs events by hand.
    const bool wasVisible = isVisible();
    show();
    if (wasVisible) raise();
    hideTimer->setEnabled(true);
}

void NoticeWindow::onHideTimer() {
    hideTimer->setEnabled(false);
    hide();
}

}  // namespace korvalen
