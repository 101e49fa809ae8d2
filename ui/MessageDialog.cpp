#include "ui/MessageDialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

#include "ui/HelpWindow.h"
#include "ui/KorvalenApplication.h"
#include "ui/MessageWindowAnchor.h"

namespace korvalen {

namespace {

constexpr char ModalResultProperty[] = "modalResult";
constexpr int ResultOK = 1;
constexpr int ResultClosed = 2;

void setModalResult(QWidget* button, int result) {
    button->setProperty(ModalResultProperty, result);
}

}  // namespace

MessageDialog::MessageDialog(KorvalenApplication::ErrorHookFunction errorHook, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      parts(this),
      panOk(new QWidget(this)),
      btnOk(new QPushButton(QStringLiteral("O&K"), panOk)),
      btnHelp(new QPushButton(QStringLiteral("Τι να κάνω;"), panOk)),
      errorHook_(errorHook) {
    applyMessageWindowLook(*this);
    setFixedSize(308, 140);

    panOk->setGeometry(0, 57, 259, 41);
    panOk->hide();
    btnOk->setGeometry(92, 9, 75, 24);
    btnOk->setDefault(true);
    setModalResult(btnOk, ResultOK);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(modalResult(btnOk)); });
    btnHelp->setGeometry(172, 9, 84, 24);
    btnHelp->setAutoDefault(false);
    btnHelp->setToolTip(QStringLiteral("Ο οδηγός χρήσης σε αυτό το μήνυμα (F1)"));
    connect(btnHelp, &QPushButton::clicked, this, &MessageDialog::openGuide);

    // Tab is taken before focus moves: every control reports its keys to the dialog first.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    if (errorHook_) KorvalenApplication::setErrorHook(errorHook_);
}

MessageDialog::~MessageDialog() {
    if (errorHook_ && KorvalenApplication::errorHook() == errorHook_)
        KorvalenApplication::setErrorHook(nullptr);
}

int MessageDialog::modalResult(const QWidget* button) {
    return button ? button->property(ModalResultProperty).toInt() : 0;
}

int MessageDialog::showMessage(const QString& text, MessageKind kind) {
    setWindowTitle(applicationTitle());
    setWindowIcon(applicationIcon());
    parts.showIcon(kind);
    text_ = text;
    btnHelp->setVisible(kind == MessageKind::Warning || kind == MessageKind::Error);
    return layOutAndShow(parts.sizeMessage(text), ResultOK);
}

int MessageDialog::layOutAndShow(const QSize& message, int requestedResult) {
    const int clientWidth = message.width() + 2 * MessagePanel::IconColumnWidth - 40;
    panOk->show();
    const int buttonsTop = message.height() + 2 * parts.messageFrame->y();
    setFixedSize(clientWidth, buttonsTop + panOk->height());
    for (auto* button : panOk->findChildren<QPushButton*>())
        if (modalResult(button) == requestedResult) button->setFocus();
    panOk->move((clientWidth - panOk->width()) / 2, buttonsTop);
    parentToMainWindow(*this);
    placeMessageWindow(*this, shownBefore_);

    running_ = true;
    const QPointer<MessageDialog> self(this);
    const int result = exec();
    if (!self) return result;
    running_ = false;
    panOk->hide();
    return result;
}

void MessageDialog::openGuide() {
    // The message is answered first: a modal dialog left open would keep the guide from input.
    QWidget* owner = parentWidget();
    const QString text = text_;
    done(ResultOK);
    showGuideForMessage(owner, text);
}

void MessageDialog::reject() {
    done(ResultClosed);
}

bool MessageDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            if (const int result = modalResult(focusWidget()); result != 0) {
                done(result);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1 && btnHelp->isVisible()) {
        event->accept();
        openGuide();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace korvalen
