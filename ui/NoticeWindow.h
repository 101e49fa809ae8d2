#pragma once

#include <QString>
#include <QWidget>

#include "device/DeviceMessages.h"
#include "ui/MessagePanel.h"

class QFrame;

namespace korvalen {

class IntervalTimer;

// The transient message window: a message with its icon, no buttons, on top of every window,
// never modal. It hides itself when the hide timer fires; the timer runs from creation, and a
// message shown while the window is up replaces it without lengthening the time left.
class NoticeWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int DefaultTimerInterval = 10'000;
    static constexpr int ClientHeight = 74;

    // `timerIntervalMs` is the hide timer's interval; tests shorten it.
    explicit NoticeWindow(int timerIntervalMs = DefaultTimerInterval, QWidget* parent = nullptr);

    // Shows `text` with the icon of `kind` (placed as placeMessageWindow says) and returns at once;
    // the event loop paints it. Text taller than the window is cut at the bottom.
    void showMessage(const QString& text, MessageKind kind);

    // The hide timer's handler: stops the timer and hides the window.
    void onHideTimer();

    QFrame* background;
    MessagePanel parts;
    IntervalTimer* hideTimer;

  private:
    bool shownBefore_ = false;
};

}  // namespace korvalen
