#include "common/Wait.h"

#include <QCoreApplication>
#include <chrono>

#include "common/TickSource.h"

namespace {
// Modem lines are read, not signalled, so a wait for one looks this often.
constexpr std::chrono::milliseconds LinePollInterval{4};
}  // namespace

void ProcessPendingEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitUntil(const TickTimer& timer, const std::function<bool()>& done) {
    for (;;) {
        ProcessPendingEvents();
        if (done && done()) return true;
        if (TickTimerExpired(timer)) return false;
        const std::chrono::milliseconds untilDeadline{MillisecondsUntilExpiry(timer)};
        // Only a condition can change without an event; a plain delay sleeps to its deadline.
        CurrentTickSource().IdleFor(untilDeadline, done ? LinePollInterval : untilDeadline);
    }
}

void WaitTicks(std::int32_t ticks) {
    TickTimer timer;
    StartTickTimer(timer, ticks);
    WaitUntil(timer, {});
}
