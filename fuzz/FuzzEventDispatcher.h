// The event dispatcher of the fuzz targets: posted events and timers only, handled in the
// process without asking the system anything. A pass of the platform's dispatcher polls the
// system and wakes itself through it, which costs more than a whole answered frame of a block
// read; with the test clock no pass ever needs to block, so none of that is needed.
#pragma once

#include <QAbstractEventDispatcher>
#include <atomic>
#include <chrono>
#include <vector>

namespace korvalen::fuzz {

class FuzzEventDispatcher final : public QAbstractEventDispatcher {
  public:
    // True when a posted event or a timer was handled. A pass that may block and finds nothing
    // sleeps until the next timer is due.
    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    // The targets read no sockets: a notifier is a mistake of the target, not an input's fault.
    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override { posted_.store(true, std::memory_order_release); }
    void interrupt() override { wakeUp(); }

  private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        int id;
        qint64 interval;
        Qt::TimerType type;
        QObject* object;
        Clock::time_point due;
    };

    // Sends the timer events that are due; true when there was any.
    bool fireDueTimers();

    std::vector<Timer> timers_;
    std::vector<int> due_;
    // Set by every posted event (the application wakes its dispatcher for each).
    std::atomic<bool> posted_{false};
};

}  // namespace korvalen::fuzz
