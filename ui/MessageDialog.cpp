#include "ui/TDialogForm.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

#include "app/KorvalenApplication.h"
#include "ui/MessageDialogs.h"

namespace {

constexpr char ModalResultProperty[] = "modalResult";
constexpr int ResultOK = 1;
constexpr int ResultClosed = 2;

void SetModalResult(QWidget* button, int result) {
    button->setProperty(ModalResultProperty, result);
}

}  // namespace

T_DialogForm::T_DialogForm(bool installsErrorHook, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Parts(this),
      PanOK(new QWidget(this)),
      BtnOK(new QPushButton(QStringLiteral("O&K"), PanOK)),
      FInstallsErrorHook(installsErrorHook) {
    ApplyMessageWindowLook(*this);
    setFixedSize(308, 140);

    PanOK->setGeometry(0, 57, 259, 41);
    PanOK->hide();
    BtnOK->setGeometry(92, 9, 75, 24);
    BtnOK->setDefault(true);
    SetModalResult(BtnOK, ResultOK);
    connect(BtnOK, &QPushButton::clicked, this, [this] { done(ModalResult(BtnOK)); });

    // Tab is taken before focus moves: every control reports its keys to the dialog first.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    if (FInstallsErrorHook) KorvalenApplication::SetErrorHook(&ReportApplicationError);
}

T_DialogForm::~T_DialogForm() {
    if (FInstallsErrorHook && KorvalenApplication::ErrorHook() == &ReportApplicationError)
        KorvalenApplication::SetErrorHook(nullptr);
}

int T_DialogForm::ModalResult(const QWidget* button) {
    return button ? button->property(ModalResultProperty).toInt() : 0;
}

int T_DialogForm::ShowMessage(const QString& text, MessageKind kind) {
    setWindowTitle(ApplicationTitle());
    Parts.ShowIcon(kind);
    return LayOutAndShow(Parts.SizeMessage(text), ResultOK);
}

int T_DialogForm::LayOutAndShow(const QSize& message, int requestedResult) {
    const int clientWidth = message.width() + 2 * TMessagePanel::IconColumnWidth - 40;
    PanOK->show();
    const int buttonsTop = message.height() + 2 * Parts.PanMsg->y();
    setFixedSize(clientWidth, buttonsTop + PanOK->height());
    for (auto* button : PanOK->findChildren<QPushButton*>())
        if (ModalResult(button) == requestedResult) button->setFocus();
    PanOK->move((clientWidth - PanOK->width()) / 2, buttonsTop);
    CentreOverMainWindow(*this);

    FRunning = true;
    const QPointer<T_DialogForm> self(this);
    const int result = exec();
    if (!self) return result;
    FRunning = false;
    PanOK->hide();
    return result;
}

void T_DialogForm::reject() {
    done(ResultClosed);
}

bool T_DialogForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            if (const int result = ModalResult(focusWidget()); result != 0) {
                done(result);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void T_DialogForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
