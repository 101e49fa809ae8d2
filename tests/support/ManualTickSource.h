#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "common/TickSource.h"

class QObject;

using namespace korvalen;

// A clock that tests drive, handed to the devices, ports and waits under test in place of the
// system clock. Time costs no real time: an idle pass of a wait handles the events pending at
// that moment (queued calls, zero-interval timers, sockets that are ready) without blocking, and
// leaves the clock where it is; only a pass that found nothing to do moves it, straight to the
// wait's deadline, or by the poll interval of a wait that looks at a modem line. So answers come
// in no time on the clock, and time-outs, repeats and pauses end on the ticks they would end on
// with the system clock, at once and the same way every run.
//
// The clock belongs to the thread whose waits use it.
class ManualTickSource final : public TickSource {
  public:
    explicit ManualTickSource(std::uint32_t startMs = 1'000'000);
    ~ManualTickSource() override;
    ManualTickSource(const ManualTickSource&) = delete;
    ManualTickSource& operator=(const ManualTickSource&) = delete;

    std::uint32_t milliseconds() override { return now_; }
    void idleFor(std::chrono::milliseconds untilDeadline,
                 std::chrono::milliseconds pollInterval) override;

    void set(std::uint32_t ms) { now_ = ms; }
    void advance(std::int64_t ms) { now_ = static_cast<std::uint32_t>(now_ + ms); }

    // Number of idle passes that found nothing to do and moved the clock.
    int jumps() const { return jumps_; }

    // Busy passes in a row within one wait after which each further one moves the clock by a
    // millisecond: events that never stop coming (a timer that always fires again) must not
    // hold the clock for good.
    static constexpr int MaxBusyPasses = 1000;

  private:
    // Handles the events pending now without blocking; true when there was any.
    bool handlePendingEvents();

    std::uint32_t now_;
    int jumps_ = 0;
    // The deadline of the wait the last pass idled for, and its busy passes in a row.
    std::uint32_t busyDeadline_ = 0;
    int busyPasses_ = 0;
    std::unique_ptr<QObject> eventCounter_;
};
