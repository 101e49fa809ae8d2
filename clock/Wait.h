#pragma once

#include <cstdint>
#include <functional>

#include "clock/TickTimer.h"

namespace korvalen {

class TickSource;

// Every wait processes pending events of its own thread, so any handler of that thread can run
// inside it: on the device's thread, only those of the device, its port and its timers.

// Dispatches the events waiting in the queue once and returns when it is empty.
void processPendingEvents();

// What can make a waited-for condition true between two passes of event processing.
enum class ConditionSource {
    Events,     // only event handlers change it (a received frame): idle until the next event
    LinePolls,  // a modem line read from the port, which may change without any event
};

// Processes events until `timer` (started on `clock`) runs out or `done` holds; true when `done`
// ended the wait. Events are processed at least once; `done` and the expiry are looked at after
// each pass. Between passes the wait idles on `clock`.
bool waitUntil(TickSource& clock, const TickTimer& timer, const std::function<bool()>& done,
               ConditionSource source = ConditionSource::LinePolls);

// Returns after `ticks` ticks of `clock` (at least one pass of event processing, even for 0 or
// less).
void waitTicks(TickSource& clock, std::int32_t ticks);

}  // namespace korvalen
