#include "clock/Wait.h"

#include <QCoreApplication>
#include <chrono>

#include "clock/TickSource.h"

namespace korvalen {

namespace {
// Modem lines are read, not signalled, so a wait for one looks this often while an answer is
// due soon, and less often once the line has kept it waiting: every look wakes the process, and
// a line that never comes must not keep the machine busy.
constexpr std::chrono::milliseconds LinePollInterval{4};
constexpr std::chrono::milliseconds SlowLinePollInterval{16};
constexpr std::uint32_t FastLinePollMilliseconds = 250;
}  // namespace

void processPendingEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitUntil(TickSource& clock, const TickTimer& timer, const std::function<bool()>& done,
               ConditionSource source) {
    const bool polls = done && source == ConditionSource::LinePolls;
    const std::uint32_t startMs = clock.milliseconds();
    for (;;) {
        processPendingEvents();
        if (done && done()) return true;
        if (tickTimerExpired(clock, timer)) return false;
        const std::chrono::milliseconds untilDeadline{millisecondsUntilExpiry(clock, timer)};
        // Only a modem line changes without an event; other waits sleep to the next event.
        const std::uint32_t waitedMs = clock.milliseconds() - startMs;
        const auto poll =
            waitedMs < FastLinePollMilliseconds ? LinePollInterval : SlowLinePollInterval;
        clock.idleFor(untilDeadline, polls ? poll : untilDeadline);
    }
}

void waitTicks(TickSource& clock, std::int32_t ticks) {
    TickTimer timer;
    startTickTimer(clock, timer, ticks);
    waitUntil(clock, timer, {});
}

}  // namespace korvalen
