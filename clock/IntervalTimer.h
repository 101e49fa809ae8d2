#pragma once

#include <QObject>
#include <QTimer>

namespace korvalen {

// A repeating timer that is switched on and off: switching on a timer that already runs keeps
// its schedule (QTimer::start would restart it).
class IntervalTimer : public QObject {
    Q_OBJECT

  public:
    explicit IntervalTimer(QObject* parent = nullptr, int intervalMs = 1000);

    void setInterval(int intervalMs);
    int interval() const { return timer_.interval(); }
    void setEnabled(bool enabled);
    bool enabled() const { return timer_.isActive(); }

  signals:
    void timeout();

  private:
    QTimer timer_;
};

}  // namespace korvalen
