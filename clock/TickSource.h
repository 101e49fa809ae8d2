#pragma once

#include <chrono>
#include <cstdint>

namespace korvalen {

// Where a wait gets its time from and how it sits idle between passes of event processing.
// Whatever waits is handed its clock: the program gives every device the system clock, tests a
// clock they drive themselves. A clock belongs to the thread whose waits use it.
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

// The monotonic system clock. It keeps no state of its own, so every thread may share it.
TickSource& systemTickSource();

// Blocks in the Qt event loop until an event is processed or `longest` has passed.
void blockForEvents(std::chrono::milliseconds longest);

}  // namespace korvalen
