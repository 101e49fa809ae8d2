/*
 * Checks countdown timers on a clock of 55 ms ticks, and the waits built on them. The timer tests
 * set the clock by hand, so they can look at either side of a tick boundary or of the 32-bit wrap;
 * the wait tests let the wait move it. A timer started in tick t with length n has run out once
 * tick t + n + 1 begins.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "clock/TickTimer.h"
#include "clock/Wait.h"
#include "tests/support/ManualTickSource.h"

using namespace korvalen;

namespace {

// First millisecond of a tick: 1000 gives 55000. The 64-bit product is narrowed at the end, so a
// tick past the 32-bit range would wrap.
constexpr std::uint32_t msOfTick(std::int64_t tick) {
    return std::uint32_t(tick * 55);
}

class TickTimerTest : public ::testing::Test {
  protected:
    ManualTickSource clock_{msOfTick(1000)};
};

TEST_F(TickTimerTest, RunsOutInTheTickAfterItsExpireTick) {
    TickTimer timer;
    startTickTimer(clock_, timer, 3);
    EXPECT_EQ(timer.startTick, 1000);
    EXPECT_EQ(timer.expireTick, 1003);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(tickTimerExpired(clock_, timer)) << "same tick, asked again";
    // 55219, the last millisecond of tick 1003; 55220 begins the tick that ends the timer.
    clock_.set(msOfTick(1003) + 54);
    EXPECT_FALSE(tickTimerExpired(clock_, timer)) << "still inside ExpireTick";
    clock_.set(msOfTick(1004));
    EXPECT_TRUE(tickTimerExpired(clock_, timer));
}

TEST_F(TickTimerTest, LengthIsCappedAtMaxTimerTicks) {
    TickTimer timer;
    startTickTimer(clock_, timer, MaxTimerTicks + 1);
    EXPECT_EQ(timer.expireTick - timer.startTick, MaxTimerTicks);
    startTickTimer(clock_, timer, -5);
    EXPECT_EQ(timer.expireTick - timer.startTick, -5) << "zero and negative lengths stay";
}

struct WrapCase {
    const char* legend;
    std::int64_t startTick;  // tick at which the timer starts
    std::int32_t length;
};

class TickTimerWrapTest : public ::testing::TestWithParam<WrapCase> {};

// Across the wrap of the 32-bit millisecond clock a timer runs out after the same number of
// ticks as anywhere else: the wrap neither ends it early nor prolongs it.
TEST_P(TickTimerWrapTest, RunsOutAfterItsLengthAcrossTheWrap) {
    const WrapCase& c = GetParam();
    ManualTickSource clock(msOfTick(c.startTick));
    TickTimer timer;
    startTickTimer(clock, timer, c.length);
    const std::int64_t lastTick = TicksPerClockCycle - 1;
    std::int64_t ticksSeen = 0;
    std::int64_t tick = c.startTick;
    while (!tickTimerExpired(clock, timer)) {
        ++tick;
        ++ticksSeen;
        // The tick count starts again at 0 together with the millisecond clock.
        if (tick > lastTick) tick = 0;
        clock.set(msOfTick(tick));
        // Also ends the loop should the timer never run out.
        ASSERT_LE(ticksSeen, c.length + 1) << c.legend;
    }
    EXPECT_EQ(ticksSeen, c.length + 1) << c.legend;
}

// With N ticks in a cycle, a start at N - 19 with length 18 expires at N - 1, the last tick, and
// so runs out in tick 0; a start at N - 5 runs out in tick 14 of the next cycle.
INSTANTIATE_TEST_SUITE_P(
    Wrap, TickTimerWrapTest,
    ::testing::Values(WrapCase{"starts in the last tick", TicksPerClockCycle - 1, 18},
                      WrapCase{"ends exactly at the wrap", TicksPerClockCycle - 19, 18},
                      WrapCase{"ends just after the wrap", TicksPerClockCycle - 5, 18},
                      WrapCase{"long timer over the wrap", TicksPerClockCycle - 100, 180},
                      WrapCase{"far from the wrap", 5000, 54}));

TEST_F(TickTimerTest, MillisecondsUntilExpiryReachesTheNextTickBoundary) {
    TickTimer timer;
    clock_.set(msOfTick(1000) + 10);
    // 45 ms are left of tick 1000, and ticks 1001 and 1002 follow whole: 45 + 110 = 155 ms.
    startTickTimer(clock_, timer, 2);
    // Runs out at the start of tick 1003.
    EXPECT_EQ(millisecondsUntilExpiry(clock_, timer), msOfTick(1003) - (msOfTick(1000) + 10));
    clock_.set(msOfTick(1003));
    EXPECT_EQ(millisecondsUntilExpiry(clock_, timer), 0);
}

TEST_F(TickTimerTest, WaitTicksProcessesEventsAtLeastOnceEvenForNegativeLengths) {
    for (int ticks : {-3, 0}) {
        bool ran = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
        const std::uint32_t before = clock_.milliseconds();
        waitTicks(clock_, ticks);
        EXPECT_TRUE(ran) << ticks;
        // The length -3 has run out from the start; 0 lasts until the next tick, at most 55 ms
        // away.
        EXPECT_LE(clock_.milliseconds() - before, 55u) << "returns by the next tick boundary";
    }
}

TEST_F(TickTimerTest, WaitTicksLastsItsLength) {
    clock_.set(msOfTick(2000));
    waitTicks(clock_, 9);
    EXPECT_EQ(currentTick(clock_), 2010);
}

TEST_F(TickTimerTest, WaitUntilStopsOnTheConditionAfterAPassOfEvents) {
    TickTimer timer;
    startTickTimer(clock_, timer, 180);
    bool flag = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { flag = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil(clock_, timer, [&] { return flag; }));
    // Time is left on the timer, so the true came from the condition.
    EXPECT_FALSE(tickTimerExpired(clock_, timer));
}

}  // namespace
