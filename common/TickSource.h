#pragma once

#include <chrono>
#include <cstdint>

// Where the waits get their time from and how they sit idle between passes of event processing.
// The program uses the monotonic system clock; tests install a source they drive themselves.
class TickSource {
  public:
    virtual ~TickSource() = default;

    // Milliseconds since an arbitrary start, wrapping at 2^32 like a 32-bit system tick count.
    virtual std::uint32_t Milliseconds() = 0;

    // Blocks in the event loop until an event arrives or `untilDeadline` has passed. Sources that
    // must notice a change nobody signals (a modem line) are woken after `pollInterval` as well.
    virtual void IdleFor(std::chrono::milliseconds untilDeadline,
                         std::chrono::milliseconds pollInterval) = 0;
};

// The source in use; the system clock unless a test installed another one.
TickSource& CurrentTickSource();

// Installs `source` (not owned) for the waits; nullptr puts the system clock back.
void SetTickSource(TickSource* source);

// Blocks in the Qt event loop until an event is processed or `longest` has passed.
void BlockForEvents(std::chrono::milliseconds longest);
