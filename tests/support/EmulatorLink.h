#pragma once

#include <QPointer>
#include <functional>
#include <vector>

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

    // Holds up the first host frame that `matches` on its way, as a slow network would, until
    // the host has sent it `copies` times. Then the printer gets the first copy and answers it;
    // the answers to the other copies come late, when the host has sent its next frame, and
    // that frame is lost once on its way, so that they are all the host hears for a while.
    void holdFrame(std::function<bool(const QByteArray& frame)> matches, int copies) {
        holdMatches_ = std::move(matches);
        holdCopies_ = copies;
    }

    // Carries the engine's modem lines over to the port now (after a power or fault change).
    void syncLines();

  private:
    void deliver();

    QPointer<ScriptedSerialPort> port_;
    CasioEmulator& engine_;
    int burstSize_ = 0;
    std::function<bool(const QByteArray&)> holdMatches_;
    int holdCopies_ = 0;
    std::vector<QByteArray> held_;
    std::vector<QByteArray> late_;
};
