/*
 * Supplies the system clock for waits and the blocking step they idle in. A wait reads the steady
 * clock, then idles through blockForEvents, which runs the calling thread's event loop until
 * something arrives or a wake-up timer fires. The clock object holds no state, and the wake-up
 * timer is one per thread.
 */
#include "clock/TickSource.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace korvalen {

namespace {

class SystemTickSource final : public TickSource {
  public:
    std::uint32_t milliseconds() override {
        const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count();
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
    }

    void idleFor(std::chrono::milliseconds untilDeadline,
                 std::chrono::milliseconds pollInterval) override {
        // The shorter limit wins: with 400 ms to the deadline and a poll interval of 4 ms, it
        // blocks for at most 4 ms.
        blockForEvents(std::min(untilDeadline, pollInterval));
    }
};

}  // namespace

TickSource& systemTickSource() {
    static SystemTickSource source;
    return source;
}

void blockForEvents(std::chrono::milliseconds longest) {
    // Zero or negative lengths become 1 ms, so a caller that loops on this cannot spin.
    longest = std::max(longest, std::chrono::milliseconds(1));
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(longest);
        return;
    }
    // One reusable single-shot timer per thread wakes the blocked dispatcher when nothing else
    // does. The main thread's goes with the application; another thread's as that thread ends.
    static thread_local QTimer* wakeUp = [] {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QCoreApplication* application = QCoreApplication::instance();
        if (QThread::currentThread() == application->thread())
            timer->setParent(application);
        else
            QObject::connect(QThread::currentThread(), &QThread::finished, timer,
                             &QObject::deleteLater, Qt::DirectConnection);
        return timer;
    }();
    wakeUp->start(longest);
    // WaitForMoreEvents has no time limit of its own; without the timer started above, a quiet
    // thread would stay blocked here.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wakeUp->stop();
}

}  // namespace korvalen
