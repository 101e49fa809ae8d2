#pragma once

#include <cstdint>

namespace korvalen {

class TickSource;

// Time-outs and delays are counted in ticks of 55 ms of a wrapping 32-bit millisecond clock.
inline constexpr std::int32_t TickMilliseconds = 55;
inline constexpr std::int32_t MaxTimerTicks = 39'045'157;  // just under 2^31 ms
// Distinct tick values of one clock cycle: 0 .. 78'090'314, the last one shorter than the rest.
inline constexpr std::int64_t TicksPerClockCycle = (std::int64_t{1} << 32) / TickMilliseconds + 1;

struct TickTimer {
    std::int32_t startTick = 0;
    std::int32_t expireTick = 0;
};

// A timer is started and asked on the same clock.
std::int32_t currentTick(TickSource& clock);
void startTickTimer(TickSource& clock, TickTimer& timer, std::int32_t ticks);
bool tickTimerExpired(TickSource& clock, const TickTimer& timer);

// Milliseconds until tickTimerExpired turns true (0 when it already is), for idling in waits.
std::int64_t millisecondsUntilExpiry(TickSource& clock, const TickTimer& timer);

}  // namespace korvalen
