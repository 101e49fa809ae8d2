// How often a wait looks at a modem line: at once while an answer is due, seldom once it is
// late, and never for a wait that only events can end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "clock/TickSource.h"
#include "clock/Wait.h"

using namespace korvalen;

namespace {

// A clock that moves only by what each idle pass asks for, and records those asks.
class RecordingTickSource final : public TickSource {
  public:
    std::uint32_t milliseconds() override { return now_; }
    void idleFor(std::chrono::milliseconds untilDeadline,
                 std::chrono::milliseconds pollInterval) override {
        polls.push_back(int(pollInterval.count()));
        now_ +=
            std::uint32_t(std::max<std::int64_t>(1, std::min(untilDeadline, pollInterval).count()));
    }
    std::vector<int> polls;

  private:
    std::uint32_t now_ = 55 * 1000;
};

TEST(LinePoll, LooksEvery4MsAtFirstAndEvery16MsOnceTheLineIsLate) {
    RecordingTickSource clock;
    TickTimer timer;
    startTickTimer(clock, timer, 18);  // about a second
    EXPECT_FALSE(waitUntil(clock, timer, [] { return false; }));
    ASSERT_GT(clock.polls.size(), 100u);
    const auto fast = std::count(clock.polls.begin(), clock.polls.end(), 4);
    EXPECT_EQ(fast, 63) << "4 ms looks for the first 250 ms";
    for (std::size_t i = std::size_t(fast); i + 1 < clock.polls.size(); ++i)
        EXPECT_EQ(clock.polls[i], 16) << "look " << i;
}

TEST(LinePoll, WaitsThatOnlyEventsEndDoNotPoll) {
    RecordingTickSource clock;
    TickTimer timer;
    startTickTimer(clock, timer, 18);
    EXPECT_FALSE(waitUntil(
        clock, timer, [] { return false; }, ConditionSource::Events));
    waitTicks(clock, 3);
    for (const int poll : clock.polls) EXPECT_GT(poll, 16) << "sleeps to the deadline";
}

}  // namespace
