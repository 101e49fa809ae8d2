#pragma once

#include <QString>
#include <QWidget>

#include "device/DeviceMessages.h"
#include "ui/MessagePanel.h"

class QFrame;
class TIntervalTimer;

// The transient message window: a message with its icon, no buttons, on top of every window,
// never modal. It hides itself when Timer1 fires; the timer runs from creation, and a message
// shown while the window is up replaces it without lengthening the time left.
class T_Dialog2Form : public QWidget {
    Q_OBJECT

  public:
    static constexpr int DefaultTimerInterval = 10'000;
    static constexpr int ClientHeight = 74;

    // `timerIntervalMs` is Timer1's interval; tests shorten it.
    explicit T_Dialog2Form(int timerIntervalMs = DefaultTimerInterval, QWidget* parent = nullptr);

    // Shows `text` with the icon of `kind` centred over the main window and returns at once,
    // after one pass of pending events. Text taller than the window is cut at the bottom.
    void ShowMessage(const QString& text, MessageKind kind);

    // Timer1's handler: stops the timer and hides the window.
    void Timer1Timer();

    // True while ShowMessage is processing events.
    bool Showing() const { return FShowing > 0; }

    QFrame* Panel1;
    TMessagePanel Parts;
    TIntervalTimer* Timer1;

  private:
    int FShowing = 0;
};
