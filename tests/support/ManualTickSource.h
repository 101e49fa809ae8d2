#pragma once

#include <chrono>
#include <cstdint>

#include "common/TickSource.h"

// A clock that tests drive. Installed with the Installed helper below, it replaces the system
// clock for every wait. When a wait idles and no event arrives for a short real while, the clock
// jumps straight to the wait's deadline, so time-outs and retries run at once; while events keep
// coming (answers, timers) it creeps forward one millisecond per pass.
class ManualTickSource final : public TickSource {
  public:
    explicit ManualTickSource(std::uint32_t startMs = 1'000'000) : FNow(startMs) {}

    std::uint32_t Milliseconds() override { return FNow; }
    void IdleFor(std::chrono::milliseconds untilDeadline,
                 std::chrono::milliseconds pollInterval) override;

    void Set(std::uint32_t ms) { FNow = ms; }
    void Advance(std::int64_t ms) { FNow = static_cast<std::uint32_t>(FNow + ms); }

    // Real time an idle pass may block before the clock jumps to the deadline.
    void SetQuietPeriod(std::chrono::milliseconds quiet) { FQuiet = quiet; }

    // Number of idle passes that jumped to a deadline.
    int Jumps() const { return FJumps; }

  private:
    std::uint32_t FNow;
    std::chrono::milliseconds FQuiet{30};
    int FJumps = 0;
};

// Installs a source for the life of a test and puts the system clock back afterwards.
class InstalledTickSource {
  public:
    explicit InstalledTickSource(TickSource& source) { SetTickSource(&source); }
    ~InstalledTickSource() { SetTickSource(nullptr); }
    InstalledTickSource(const InstalledTickSource&) = delete;
    InstalledTickSource& operator=(const InstalledTickSource&) = delete;
};
