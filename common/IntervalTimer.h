#pragma once

#include <QObject>
#include <QTimer>

// A repeating timer that is switched on and off: switching on a timer that already runs keeps
// its schedule (QTimer::start would restart it).
class TIntervalTimer : public QObject {
    Q_OBJECT

  public:
    explicit TIntervalTimer(QObject* parent = nullptr, int intervalMs = 1000);

    void setInterval(int intervalMs);
    int interval() const { return FTimer.interval(); }
    void setEnabled(bool enabled);
    bool enabled() const { return FTimer.isActive(); }

  signals:
    void timeout();

  private:
    QTimer FTimer;
};
