#pragma once

#include <QtGlobal>

namespace korvalen {

// What became of asking a local serial device's driver to hand on received bytes at once.
enum class LowLatency {
    NotAsked,  // no device open yet
    Refused,   // the driver has no such mode or would not set it (a pseudo-terminal, Windows)
    Granted,   // on now; `changed` tells whether this request turned it on
};

struct LowLatencyRequest {
    LowLatency outcome = LowLatency::NotAsked;
    bool changed = false;  // it was off before: ours to turn off again
};

// USB-serial adapters hold received bytes back for a while (FTDI chips up to 16 ms) before they
// pass them to the host; a driver in low-latency mode makes that 1 ms. `handle` is the open
// device's native handle. Never fails: a refusal only leaves the adapter as it was.
LowLatencyRequest requestLowLatency(qintptr handle);

// Turns the mode off again on a device that this program turned it on for.
void releaseLowLatency(qintptr handle);

}  // namespace korvalen
