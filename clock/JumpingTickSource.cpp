#include "clock/JumpingTickSource.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>

namespace korvalen {

// Two passes: an event handled in the first (an answer handed over) may start a zero-interval
// timer (the frame cutter) that only the second runs. A dispatcher may leave posted events out
// of its answer; a jump that comes one pass early costs nothing, for a wait handles the pending
// events and looks at its condition before it looks at its deadline.
bool JumpingTickSource::handlePendingEvents() {
    if (!QCoreApplication::instance()) return false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return false;
    const bool first = dispatcher->processEvents(QEventLoop::AllEvents);
    const bool second = dispatcher->processEvents(QEventLoop::AllEvents);
    return first || second;
}

void JumpingTickSource::skip(std::int64_t ms) {
    now_ = static_cast<std::uint32_t>(now_ + ms);
    skippedMs_ += ms;
}

void JumpingTickSource::idleFor(std::chrono::milliseconds untilDeadline,
                                std::chrono::milliseconds pollInterval) {
    const auto deadline = static_cast<std::uint32_t>(now_ + untilDeadline.count());
    if (deadline != busyDeadline_) {
        busyDeadline_ = deadline;
        busyPasses_ = 0;
    }
    if (handlePendingEvents()) {
        if (++busyPasses_ > MaxBusyPasses) skip(1);
        return;
    }
    busyPasses_ = 0;
    ++jumps_;
    skip(std::max<std::int64_t>(std::min(untilDeadline, pollInterval).count(), 1));
}

}  // namespace korvalen
