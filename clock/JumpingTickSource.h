#pragma once

#include <chrono>
#include <cstdint>

#include "clock/TickSource.h"

namespace korvalen {

// The clock of a read whose printer answers inside the program (an image's printer): nothing
// travels on a line, so waiting can only be for work still queued here. A wait's idle pass
// handles the events pending at that moment without blocking and leaves the clock where it is;
// a pass that found nothing to do moves the clock straight to the wait's deadline. Settles,
// pauses and the answer waits of unanswered frames cost no real time: a read's cost is its
// frames. The clock belongs to the thread whose waits use it. The tests' clock is this one, set
// and moved by hand.
class JumpingTickSource : public TickSource {
  public:
    explicit JumpingTickSource(std::uint32_t startMs = 0) : now_(startMs) {}

    std::uint32_t milliseconds() override { return now_; }
    void idleFor(std::chrono::milliseconds untilDeadline,
                 std::chrono::milliseconds pollInterval) override;

    // Idle passes that found nothing to do and moved the clock, and the time they skipped.
    std::int64_t jumps() const { return jumps_; }
    std::int64_t skippedMs() const { return skippedMs_; }

    // Busy passes in a row within one wait after which each further one moves the clock by a
    // millisecond: events that never stop coming must not hold the clock for good.
    static constexpr int MaxBusyPasses = 1000;

  protected:
    // Handles the events pending on this thread without blocking; true when there was work.
    virtual bool handlePendingEvents();
    void setMilliseconds(std::uint32_t ms) { now_ = ms; }

  private:
    void skip(std::int64_t ms);

    std::uint32_t now_;
    std::int64_t jumps_ = 0;
    std::int64_t skippedMs_ = 0;
    std::uint32_t busyDeadline_ = 0;
    int busyPasses_ = 0;
};

}  // namespace korvalen
