#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <ostream>

#include "ui/MessageDialog.h"

using namespace korvalen;

// Lets test failures print texts readably.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// What a modal message dialog showed while it was open.
struct ModalSnapshot {
    QString title;
    QString text;
    int image = 0;  // the number of the one visible picture, 0 for none
    int visibleImages = 0;
    QSize client;
    QRect frame;
    QRect label;
    bool wordWrap = false;
    QRect buttonStrip;
    QRect okButton;
    bool okIsDefault = false;
    bool okHasFocus = false;
};

inline ModalSnapshot snapshot(const MessagePanel& parts) {
    ModalSnapshot seen;
    seen.text = parts.messageLabel->text();
    seen.label = parts.messageLabel->geometry();
    seen.wordWrap = parts.messageLabel->wordWrap();
    const QLabel* images[] = {parts.questionIcon, parts.informationIcon, parts.warningIcon,
                              parts.errorIcon};
    for (int i = 0; i < 4; ++i) {
        if (images[i]->isHidden()) continue;
        seen.image = i + 1;
        ++seen.visibleImages;
    }
    return seen;
}

inline ModalSnapshot snapshot(const MessageDialog& dialog) {
    ModalSnapshot seen = snapshot(dialog.parts);
    seen.title = dialog.windowTitle();
    seen.client = dialog.size();
    seen.frame = dialog.frameGeometry();
    seen.buttonStrip = dialog.buttonStrip->isHidden() ? QRect() : dialog.buttonStrip->geometry();
    seen.okButton = dialog.okButton->geometry();
    seen.okIsDefault = dialog.okButton->isDefault();
    seen.okHasFocus = dialog.focusWidget() == dialog.okButton;
    return seen;
}

// Answers the next modal message dialog that opens, as qtbase's message box tests do: a timer
// looks for the dialog and, once it is up, notes what it shows and runs `answer` on it.
class ModalAnswer {
  public:
    explicit ModalAnswer(std::function<void(MessageDialog&)> answer,
                         const QWidget* notThis = nullptr)
        : answer_(std::move(answer)), notThis_(notThis) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }

    bool answered() const { return seen_.has_value(); }
    const ModalSnapshot& seen() const { return *seen_; }

  private:
    void look() {
        auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == notThis_ || !dialog->isVisible()) return;
        timer_.stop();
        seen_ = snapshot(*dialog);
        answer_(*dialog);
    }

    std::function<void(MessageDialog&)> answer_;
    const QWidget* notThis_;
    QTimer timer_;
    std::optional<ModalSnapshot> seen_;
};

inline void pressOk(MessageDialog& dialog) {
    dialog.okButton->click();
}
