#pragma once

#include <cstdint>
#include <memory>

#include "clock/JumpingTickSource.h"

class QObject;

using namespace korvalen;

// A clock that tests drive, handed to the devices, ports and waits under test in place of the
// system clock: the product's jumping clock, started where a test wants and set or moved by hand.
// Time costs no real time: an idle pass of a wait handles the events pending at that moment
// (queued calls, zero-interval timers, sockets that are ready) without blocking, and leaves the
// clock where it is; only a pass that found nothing to do moves it, straight to the wait's
// deadline, or by the poll interval of a wait that looks at a modem line. So answers come in no
// time on the clock, and time-outs, repeats and pauses end on the ticks they would end on with
// the system clock, at once and the same way every run.
//
// The clock belongs to the thread whose waits use it.
class ManualTickSource final : public JumpingTickSource {
  public:
    explicit ManualTickSource(std::uint32_t startMs = 1'000'000);
    ~ManualTickSource() override;
    ManualTickSource(const ManualTickSource&) = delete;
    ManualTickSource& operator=(const ManualTickSource&) = delete;

    void set(std::uint32_t ms) { setMilliseconds(ms); }
    void advance(std::int64_t ms) {
        setMilliseconds(static_cast<std::uint32_t>(milliseconds() + ms));
    }

  protected:
    // One pass, busy when an event was delivered: in the application's thread a dispatcher may
    // call a pass busy that only met a deferred deletion it has to keep for later.
    bool handlePendingEvents() override;

  private:
    std::unique_ptr<QObject> eventCounter_;
};
