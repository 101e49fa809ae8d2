#pragma once

#include <chrono>
#include <cstdint>

#include "common/TickSource.h"

using namespace korvalen;

// A clock that tests drive. Installed with the Installed helper below, it replaces the system
// clock for every wait. When a wait idles and no event arrives for a short real while, the clock
// jumps straight to the wait's deadline, so time-outs and retries run at once; while events keep
// coming (answers, timers) it creeps forward one millisecond per pass.
class ManualTickSource final : public TickSource {
  public:
    explicit ManualTickSource(std::uint32_t startMs = 1'000'000) : now_(startMs) {}

    std::uint32_t milliseconds() override { return now_; }
    void idleFor(std::chrono::milliseconds untilDeadline,
                 std::chrono::milliseconds pollInterval) override;

    void set(std::uint32_t ms) { now_ = ms; }
    void advance(std::int64_t ms) { now_ = static_cast<std::uint32_t>(now_ + ms); }

    // Real time an idle pass may block before the clock jumps to the deadline.
    void setQuietPeriod(std::chrono::milliseconds quiet) { quiet_ = quiet; }

    // Number of idle passes that jumped to a deadline.
    int jumps() const { return jumps_; }

  private:
    std::uint32_t now_;
    std::chrono::milliseconds quiet_{30};
    int jumps_ = 0;
};

// Installs a source for the life of a test and puts the system clock back afterwards.
class InstalledTickSource {
  public:
    explicit InstalledTickSource(TickSource& source) { setTickSource(&source); }
    ~InstalledTickSource() { setTickSource(nullptr); }
    InstalledTickSource(const InstalledTickSource&) = delete;
    InstalledTickSource& operator=(const InstalledTickSource&) = delete;
};
