// How often a wait looks at a modem line: at once while an answer is due, seldom once it is
// late, and never for a wait that only events can end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/TickSource.h"
#include "common/Wait.h"
#include "tests/support/ManualTickSource.h"

namespace {

// A clock that moves only by what each idle pass asks for, and records those asks.
class RecordingTickSource final : public TickSource {
  public:
    std::uint32_t Milliseconds() override { return FNow; }
    void IdleFor(std::chrono::milliseconds untilDeadline,
                 std::chrono::milliseconds pollInterval) override {
        Polls.push_back(int(pollInterval.count()));
        FNow +=
            std::uint32_t(std::max<std::int64_t>(1, std::min(untilDeadline, pollInterval).count()));
    }
    std::vector<int> Polls;

  private:
    std::uint32_t FNow = 55 * 1000;
};

TEST(LinePoll, LooksEvery4MsAtFirstAndEvery16MsOnceTheLineIsLate) {
    RecordingTickSource clock;
    InstalledTickSource installed(clock);
    TickTimer timer;
    StartTickTimer(timer, 18);  // about a second
    EXPECT_FALSE(WaitUntil(timer, [] { return false; }));
    ASSERT_GT(clock.Polls.size(), 100u);
    const auto fast = std::count(clock.Polls.begin(), clock.Polls.end(), 4);
    EXPECT_EQ(fast, 63) << "4 ms looks for the first 250 ms";
    for (std::size_t i = std::size_t(fast); i + 1 < clock.Polls.size(); ++i)
        EXPECT_EQ(clock.Polls[i], 16) << "look " << i;
}

TEST(LinePoll, WaitsThatOnlyEventsEndDoNotPoll) {
    RecordingTickSource clock;
    InstalledTickSource installed(clock);
    TickTimer timer;
    StartTickTimer(timer, 18);
    EXPECT_FALSE(WaitUntil(
        timer, [] { return false; }, ConditionSource::Events));
    WaitTicks(3);
    for (const int poll : clock.Polls) EXPECT_GT(poll, 16) << "sleeps to the deadline";
}

}  // namespace
