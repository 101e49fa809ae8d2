#include "common/TickTimer.h"

#include "common/TickSource.h"

namespace {

// Ticks since the timer started; a clock that wrapped since then continues past its last tick
// instead of restarting at zero, so the wrap neither ends nor prolongs a running timer.
std::int64_t TicksSinceStart(const TickTimer& timer, std::int32_t now) {
    if (now >= timer.StartTick) return std::int64_t{now} - timer.StartTick;
    return TicksPerClockCycle - timer.StartTick + now;
}

}  // namespace

std::int32_t CurrentTick() {
    return static_cast<std::int32_t>(CurrentTickSource().Milliseconds() / TickMilliseconds);
}

void StartTickTimer(TickTimer& timer, std::int32_t ticks) {
    if (ticks > MaxTimerTicks) ticks = MaxTimerTicks;
    timer.StartTick = CurrentTick();
    timer.ExpireTick = timer.StartTick + ticks;
}

bool TickTimerExpired(const TickTimer& timer) {
    const std::int32_t now = CurrentTick();
    if (now > timer.ExpireTick) return true;
    if (now >= timer.StartTick) return false;
    const std::int64_t length = std::int64_t{timer.ExpireTick} - timer.StartTick;
    return TicksSinceStart(timer, now) > length;
}

std::int64_t MillisecondsUntilExpiry(const TickTimer& timer) {
    if (TickTimerExpired(timer)) return 0;
    const std::uint32_t nowMs = CurrentTickSource().Milliseconds();
    const std::int32_t now = static_cast<std::int32_t>(nowMs / TickMilliseconds);
    const std::int64_t length = std::int64_t{timer.ExpireTick} - timer.StartTick;
    const std::int64_t ticksLeft = length + 1 - TicksSinceStart(timer, now);
    const std::int64_t intoTick = nowMs % TickMilliseconds;
    const std::int64_t left = ticksLeft * TickMilliseconds - intoTick;
    return left > 0 ? left : 1;
}
