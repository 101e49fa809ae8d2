#pragma once

#include <chrono>
#include <cstdint>

namespace korvalen {

// Where the waits get their time from and how they sit idle between passes of event processing.
// The program uses the monotonic system clock; tests install a source they drive themselves.
class TickSource {
  public:
    virtual ~TickSource() = default;

    // Milliseconds since an arbitrary start, wrapping at 2^32 like a 32-bit system tick count.
    virtual std::uint32_t milliseconds() = 0;

    // Blocks in the event loop until an event arrives or `untilDeadline` has passed. Sources that
    // must notice a change nobody signals (a modem line) are woken after `pollInterval` as well.
    virtual void idleFor(std::chrono::milliseconds untilDeadline,
                         std::chrono::milliseconds pollInterval) = 0;
};

// The source in use; the system clock unless a test installed another one.
TickSource& currentTickSource();

// Installs `source` (not owned) for the waits; nullptr puts the system clock back.
void setTickSource(TickSource* source);

// Blocks in the Qt event loop until an event is processed or `longest` has passed.
void blockForEvents(std::chrono::milliseconds longest);

}  // namespace korvalen
