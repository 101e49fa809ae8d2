/*
 * Handles posted events and timers from an atomic flag and a plain vector of timers. A pass first
 * takes the flag that wakeUp() sets and sends the posted events, then fires the timers that are
 * due. Only when neither found work and the caller allows waiting does it sleep until the earliest
 * due time and try the timers once more.
 */
#include "fuzz/FuzzEventDispatcher.h"

#include <QCoreApplication>
#include <QTimerEvent>
#include <algorithm>
#include <thread>

namespace korvalen::fuzz {

bool FuzzEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    // The flag is cleared before the events are sent, so an event that a handler posts meanwhile
    // sets it again for the next pass.
    bool handled = posted_.exchange(false, std::memory_order_acq_rel);
    if (handled) QCoreApplication::sendPostedEvents();
    handled = fireDueTimers() || handled;
    // With no timer there is no time to sleep until, so even a waiting pass returns at once.
    if (handled || !(flags & QEventLoop::WaitForMoreEvents) || timers_.empty()) return handled;
    const auto next = std::min_element(timers_.begin(), timers_.end(),
                                       [](auto& a, auto& b) { return a.due < b.due; });
    std::this_thread::sleep_until(next->due);
    return fireDueTimers();
}

bool FuzzEventDispatcher::fireDueTimers() {
    if (timers_.empty()) return false;
    const Clock::time_point now = Clock::now();
    due_.clear();
    for (const Timer& timer : timers_)
        if (timer.due <= now) due_.push_back(timer.id);
    // A handler may start and stop timers: each due one is looked up again before it fires.
    for (const int id : due_) {
        const auto timer = std::find_if(timers_.begin(), timers_.end(),
                                        [id](const Timer& t) { return t.id == id; });
        if (timer == timers_.end()) continue;
        // The next due time counts from this pass, so missed ticks are not made up: a 10 ms timer
        // due at 100 but fired at 135 is next due at 145. It is set before the event goes out,
        // because the handler may change the vector and invalidate the iterator.
        timer->due = now + std::chrono::milliseconds(timer->interval);
        QTimerEvent event(id);
        QCoreApplication::sendEvent(timer->object, &event);
    }
    return !due_.empty();
}

void FuzzEventDispatcher::registerSocketNotifier(QSocketNotifier*) {
    qFatal("the fuzz targets' event dispatcher serves no sockets");
}

void FuzzEventDispatcher::unregisterSocketNotifier(QSocketNotifier*) {}

void FuzzEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                        QObject* object) {
    timers_.push_back(
        {timerId, interval, timerType, object, Clock::now() + std::chrono::milliseconds(interval)});
}

bool FuzzEventDispatcher::unregisterTimer(int timerId) {
    const auto timer = std::find_if(timers_.begin(), timers_.end(),
                                    [timerId](const Timer& t) { return t.id == timerId; });
    if (timer == timers_.end()) return false;
    timers_.erase(timer);
    return true;
}

bool FuzzEventDispatcher::unregisterTimers(QObject* object) {
    const auto kept = std::remove_if(timers_.begin(), timers_.end(),
                                     [object](const Timer& t) { return t.object == object; });
    // Taken before erase(), which invalidates the iterator.
    const bool any = kept != timers_.end();
    timers_.erase(kept, timers_.end());
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> FuzzEventDispatcher::registeredTimers(
    QObject* object) const {
    QList<TimerInfo> found;
    for (const Timer& timer : timers_)
        if (timer.object == object) found.append({timer.id, int(timer.interval), timer.type});
    return found;
}

int FuzzEventDispatcher::remainingTime(int timerId) {
    const auto timer = std::find_if(timers_.begin(), timers_.end(),
                                    [timerId](const Timer& t) { return t.id == timerId; });
    if (timer == timers_.end()) return -1;
    // Part milliseconds are cut off, and an overdue timer gives 0, so that -1 still means an
    // unknown id.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(timer->due - Clock::now()).count();
    return int(std::max<qint64>(left, 0));
}

}  // namespace korvalen::fuzz
