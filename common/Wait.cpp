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

bool WaitUntil(const TickTimer& timer, const std::function<bool()>& done, ConditionSource source) {
    const bool polls = done && source == ConditionSource::LinePolls;
    for (;;) {
        ProcessPendingEvents();
        if (done && done()) return true;
        if (TickTimerExpired(timer)) return false;
        const std::chrono::milliseconds untilDeadline{MillisecondsUntilExpiry(timer)};
        // Only a modem line changes without an event; other waits sleep to the next event.
        CurrentTickSource().IdleFor(untilDeadline, polls ? LinePollInterval : untilDeadline);
    }
}

void WaitTicks(std::int32_t ticks) {
    TickTimer timer;
    StartTickTimer(timer, ticks);
    WaitUntil(timer, {});
}
