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

#include "ui/TDialogForm.h"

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
    QRect panOK;
    QRect btnOK;
    bool okIsDefault = false;
    bool okHasFocus = false;
};

inline ModalSnapshot Snapshot(const TMessagePanel& parts) {
    ModalSnapshot seen;
    seen.text = parts.LblMessage->text();
    seen.label = parts.LblMessage->geometry();
    seen.wordWrap = parts.LblMessage->wordWrap();
    const QLabel* images[] = {parts.Image1, parts.Image2, parts.Image3, parts.Image4};
    for (int i = 0; i < 4; ++i) {
        if (images[i]->isHidden()) continue;
        seen.image = i + 1;
        ++seen.visibleImages;
    }
    return seen;
}

inline ModalSnapshot Snapshot(const T_DialogForm& dialog) {
    ModalSnapshot seen = Snapshot(dialog.Parts);
    seen.title = dialog.windowTitle();
    seen.client = dialog.size();
    seen.frame = dialog.frameGeometry();
    seen.panOK = dialog.PanOK->isHidden() ? QRect() : dialog.PanOK->geometry();
    seen.btnOK = dialog.BtnOK->geometry();
    seen.okIsDefault = dialog.BtnOK->isDefault();
    seen.okHasFocus = dialog.focusWidget() == dialog.BtnOK;
    return seen;
}

// Answers the next modal message dialog that opens, as qtbase's message box tests do: a timer
// looks for the dialog and, once it is up, notes what it shows and runs `answer` on it.
class ModalAnswer {
  public:
    explicit ModalAnswer(std::function<void(T_DialogForm&)> answer,
                         const QWidget* notThis = nullptr)
        : FAnswer(std::move(answer)), FNotThis(notThis) {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
        FTimer.start();
    }

    bool Answered() const { return FSeen.has_value(); }
    const ModalSnapshot& Seen() const { return *FSeen; }

  private:
    void Look() {
        auto* dialog = qobject_cast<T_DialogForm*>(QApplication::activeModalWidget());
        if (!dialog || dialog == FNotThis || !dialog->isVisible()) return;
        FTimer.stop();
        FSeen = Snapshot(*dialog);
        FAnswer(*dialog);
    }

    std::function<void(T_DialogForm&)> FAnswer;
    const QWidget* FNotThis;
    QTimer FTimer;
    std::optional<ModalSnapshot> FSeen;
};

inline void PressOK(T_DialogForm& dialog) {
    dialog.BtnOK->click();
}
