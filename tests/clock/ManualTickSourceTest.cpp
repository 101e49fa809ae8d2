// The test clock: what is pending runs at once and leaves the clock alone; only a pass with
// nothing to do moves it, straight to where the wait would next look.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "clock/TickTimer.h"
#include "clock/Wait.h"
#include "tests/support/ManualTickSource.h"

using namespace korvalen;

namespace {

constexpr std::uint32_t StartMs = 1000 * 55 + 10;  // 10 ms into tick 1000

class ManualTickSourceTest : public ::testing::Test {
  protected:
    ManualTickSource clock_{StartMs};
};

// A queued call that starts a zero-interval timer that queues the call ending the wait: three
// rounds of events, none of which may cost time on the clock.
TEST_F(ManualTickSourceTest, PendingEventsRunWithoutMovingTheClock) {
    bool done = false;
    QTimer zeroTimer;
    zeroTimer.setSingleShot(true);
    zeroTimer.setInterval(0);
    QObject::connect(&zeroTimer, &QTimer::timeout, [&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { done = true; }, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { zeroTimer.start(); }, Qt::QueuedConnection);
    TickTimer timer;
    startTickTimer(clock_, timer, 18);
    EXPECT_TRUE(waitUntil(
        clock_, timer, [&] { return done; }, ConditionSource::Events));
    EXPECT_EQ(clock_.milliseconds(), StartMs);
    EXPECT_EQ(clock_.jumps(), 0);
}

// Nothing pending: one idle pass, straight to the deadline. A real timer that is not yet due is
// not waited for.
TEST_F(ManualTickSourceTest, NothingPendingGoesStraightToTheDeadline) {
    bool fired = false;
    QTimer::singleShot(10'000, [&] { fired = true; });
    waitTicks(clock_, 18);
    EXPECT_EQ(clock_.milliseconds(), 1019u * 55);
    EXPECT_EQ(clock_.jumps(), 1);
    EXPECT_FALSE(fired);
}

// A wait on a modem line is woken at every poll interval: 4 ms while it is young.
TEST_F(ManualTickSourceTest, ALineWaitMovesByThePollInterval) {
    int looks = 0;
    TickTimer timer;
    startTickTimer(clock_, timer, 18);
    EXPECT_TRUE(waitUntil(clock_, timer, [&] { return ++looks == 3; }));
    EXPECT_EQ(clock_.milliseconds(), StartMs + 2 * 4);
    EXPECT_EQ(clock_.jumps(), 2);
}

// A timer that fires again at every pass must not hold the clock for ever.
TEST_F(ManualTickSourceTest, EventsThatNeverStopStillLetTheWaitEnd) {
    QTimer busy;
    busy.setInterval(0);
    int fired = 0;
    QObject::connect(&busy, &QTimer::timeout, [&] { ++fired; });
    busy.start();
    waitTicks(clock_, 2);
    EXPECT_EQ(currentTick(clock_), 1003);
    EXPECT_GT(fired, ManualTickSource::MaxBusyPasses);
}

}  // namespace
