#pragma once

#include <QPointer>

#include "emulator/CasioEmulator.h"
#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;
using namespace korvalen::emu;

// Puts an emulated printer on the other end of a scripted port: what the driver writes goes to
// the engine, the engine's answers come back as received bursts (through the event loop), RTS
// goes to the engine and its CTS and DSR come back to the port. The port may be owned and freed
// by the driver; the link then stops.
class EmulatorLink {
  public:
    EmulatorLink(ScriptedSerialPort& port, CasioEmulator& engine);
    ~EmulatorLink();
    EmulatorLink(const EmulatorLink&) = delete;
    EmulatorLink& operator=(const EmulatorLink&) = delete;

    // Answers arrive in bursts of at most `bytes` bytes, each its own data-available event;
    // 0 delivers each answer whole.
    void setBurstSize(int bytes) { burstSize_ = bytes; }

    // Carries the engine's modem lines over to the port now (after a power or fault change).
    void syncLines();

  private:
    void deliver();

    QPointer<ScriptedSerialPort> port_;
    CasioEmulator& engine_;
    int burstSize_ = 0;
};
