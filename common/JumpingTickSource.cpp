#include "common/JumpingTickSource.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>

namespace korvalen {

namespace {

// Handles what is pending on this thread without blocking; true when a pass says it did work.
// Two passes: an event handled in the first (an answer handed over) may start a zero-interval
// timer (the frame cutter) that only the second runs. A dispatcher may leave posted events out
// of its answer; a jump that comes one pass early costs nothing, for a wait handles the pending
// events and looks at its condition before it looks at its deadline.
bool handlePendingEvents() {
    if (!QCoreApplication::instance()) return false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return false;
    const bool first = dispatcher->processEvents(QEventLoop::AllEvents);
    const bool second = dispatcher->processEvents(QEventLoop::AllEvents);
    return first || second;
}

}  // namespace

void JumpingTickSource::advance(std::int64_t ms) {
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
        if (++busyPasses_ > MaxBusyPasses) advance(1);
        return;
    }
    busyPasses_ = 0;
    ++jumps_;
    advance(std::max<std::int64_t>(std::min(untilDeadline, pollInterval).count(), 1));
}

}  // namespace korvalen
