#include "clock/TickTimer.h"

#include "clock/TickSource.h"

namespace korvalen {

namespace {

// Ticks since the timer started; a clock that wrapped since then continues past its last tick
// instead of restarting at zero, so the wrap neither ends nor prolongs a running timer.
std::int64_t ticksSinceStart(const TickTimer& timer, std::int32_t now) {
    if (now >= timer.startTick) return std::int64_t{now} - timer.startTick;
    return TicksPerClockCycle - timer.startTick + now;
}

}  // namespace

std::int32_t currentTick(TickSource& clock) {
    return static_cast<std::int32_t>(clock.milliseconds() / TickMilliseconds);
}

void startTickTimer(TickSource& clock, TickTimer& timer, std::int32_t ticks) {
    if (ticks > MaxTimerTicks) ticks = MaxTimerTicks;
    timer.startTick = currentTick(clock);
    timer.expireTick = timer.startTick + ticks;
}

bool tickTimerExpired(TickSource& clock, const TickTimer& timer) {
    const std::int32_t now = currentTick(clock);
    if (now > timer.expireTick) return true;
    if (now >= timer.startTick) return false;
    const std::int64_t length = std::int64_t{timer.expireTick} - timer.startTick;
    return ticksSinceStart(timer, now) > length;
}

std::int64_t millisecondsUntilExpiry(TickSource& clock, const TickTimer& timer) {
    if (tickTimerExpired(clock, timer)) return 0;
    const std::uint32_t nowMs = clock.milliseconds();
    const std::int32_t now = static_cast<std::int32_t>(nowMs / TickMilliseconds);
    const std::int64_t length = std::int64_t{timer.expireTick} - timer.startTick;
    const std::int64_t ticksLeft = length + 1 - ticksSinceStart(timer, now);
    const std::int64_t intoTick = nowMs % TickMilliseconds;
    const std::int64_t left = ticksLeft * TickMilliseconds - intoTick;
    return left > 0 ? left : 1;
}

}  // namespace korvalen
