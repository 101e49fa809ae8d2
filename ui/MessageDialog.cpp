/*
 * Shows one message at a time in a modal dialog and reports how it was closed. showMessage() fills
 * the panel, layOutAndShow() sizes the window around it and blocks in exec(), and OK, Tab, the
 * help button, F1 and the close box all end the wait through done(). A button that answers carries
 * its number as a property, read through modalResult(). The layout is worked out afresh for each
 * message, so one object can serve many.
 */
#include "ui/MessageDialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "ui/HelpWindow.h"
#include "ui/KorvalenApplication.h"
#include "ui/MessageWindowAnchor.h"

namespace korvalen {

namespace {

constexpr char ModalResultProperty[] = "modalResult";

// A button that never gets this property reads as 0, which is NoResult. The help button is one, so
// Tab on it moves the focus as usual.
void setModalResult(QWidget* button, int result) {
    button->setProperty(ModalResultProperty, result);
}

}  // namespace

MessageDialog::MessageDialog(KorvalenApplication::ErrorHookFunction errorHook, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      parts(this),
      buttonStrip(new QWidget(this)),
      okButton(new QPushButton(QStringLiteral("O&K"), buttonStrip)),
      helpButton(new QPushButton(QStringLiteral("Τι να κάνω;"), buttonStrip)),
      errorHook_(errorHook) {
    applyMessageWindowLook(*this);
    setFixedSize(308, 140);

    buttonStrip->hide();
    okButton->setDefault(true);
    setModalResult(okButton, OkPressed);
    connect(okButton, &QPushButton::clicked, this, [this] { done(modalResult(okButton)); });
    // Without this the help button would become the default while focused, and Enter would open
    // the guide instead of pressing OK.
    helpButton->setAutoDefault(false);
    helpButton->setToolTip(QStringLiteral("Ο οδηγός χρήσης σε αυτό το μήνυμα (F1)"));
    connect(helpButton, &QPushButton::clicked, this, &MessageDialog::openGuide);

    arrangeButtons();

    // Tab is taken before focus moves: every control reports its keys to the dialog first.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    if (errorHook_) KorvalenApplication::setErrorHook(errorHook_);
}

MessageDialog::~MessageDialog() {
    if (errorHook_ && KorvalenApplication::errorHook() == errorHook_)
        KorvalenApplication::setErrorHook(nullptr);
}

int MessageDialog::modalResult(const QWidget* button) {
    return button ? button->property(ModalResultProperty).toInt() : NoResult;
}

int MessageDialog::showMessage(const QString& text, MessageKind kind) {
    setWindowTitle(applicationTitle());
    setWindowIcon(applicationIcon());
    parts.showIcon(kind);
    text_ = text;
    helpButton->setVisible(kind == MessageKind::Warning || kind == MessageKind::Error);
    return layOutAndShow(parts.sizeMessage(text), OkPressed);
}

int MessageDialog::layOutAndShow(const QSize& message, int requestedResult) {
    // Must come before the width is worked out, as the strip's width is the lower limit for the
    // window's.
    arrangeButtons();
    const int clientWidth = std::max(message.width() + 2 * MessagePanel::IconColumnWidth - 40,
                                     buttonStrip->width());
    buttonStrip->show();
    const int buttonsTop = message.height() + 2 * parts.messageFrame->y();
    setFixedSize(clientWidth, buttonsTop + buttonStrip->height());
    for (auto* button : buttonStrip->findChildren<QPushButton*>())
        if (modalResult(button) == requestedResult) button->setFocus();
    buttonStrip->move((clientWidth - buttonStrip->width()) / 2, buttonsTop);
    parentToMainWindow(*this);
    placeMessageWindow(*this, shownBefore_);

    running_ = true;
    // exec() runs an event loop in which the dialog itself may be deleted. The guard notices that,
    // and then only the local result is used and no member is touched.
    const QPointer<MessageDialog> self(this);
    const int result = exec();
    if (!self) return result;
    running_ = false;
    buttonStrip->hide();
    return result;
}

void MessageDialog::arrangeButtons() {
    // OK stays in the strip's middle with room for «Τι να κάνω;» on either side, and each
    // button grows to its text, which a larger font or scaling would otherwise cut.
    constexpr int top = 9, gap = 5, margin = 3, stripHeight = 41;
    const auto widthFor = [](const QPushButton* button, int least) {
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        return std::max(least, button->fontMetrics().horizontalAdvance(text) + 16);
    };
    const int okWidth = widthFor(okButton, 75);
    const int helpWidth = widthFor(helpButton, 84);
    const int buttonHeight = std::max(24, okButton->fontMetrics().height() + 8);
    // With the least widths a side is 5 + 84 + 3 = 92, so the strip is 75 + 2 * 92 = 259 wide. OK
    // starts at 92 and help at 172, ending at 256, which leaves the margin of 3.
    const int side = gap + helpWidth + margin;
    buttonStrip->resize(okWidth + 2 * side, std::max(stripHeight, top + buttonHeight + 8));
    okButton->setGeometry(side, top, okWidth, buttonHeight);
    helpButton->setGeometry(side + okWidth + gap, top, helpWidth, buttonHeight);
}

void MessageDialog::openGuide() {
    // The message is answered first: a modal dialog left open would keep the guide from input.
    QWidget* owner = parentWidget();
    // Copied first, because closing the message may let the dialog change or go away. The guide is
    // asked for before showMessage() returns, since exec() ends only after this handler does.
    const QString text = text_;
    done(OkPressed);
    showGuideForMessage(owner, text);
}

// QDialog's own version would answer 0, which here means NoResult, so the close box gets a number
// of its own.
void MessageDialog::reject() {
    done(CloseBoxPressed);
}

bool MessageDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            if (const int result = modalResult(focusWidget()); result != NoResult) {
                done(result);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would turn Escape into reject() and so into the close box's answer; accepting the
    // key here stops that.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1 && helpButton->isVisible()) {
        event->accept();
        openGuide();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace korvalen
