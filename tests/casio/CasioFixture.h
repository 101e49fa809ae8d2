#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "casio/TCasioFP500DM.h"
#include "common/DateTime.h"
#include "common/Wait.h"
#include "tests/casio/PrinterFrames.h"
#include "tests/support/ManualTickSource.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ScriptedSerialPort.h"

// A driver on a scripted port, with a clock that runs time-outs at once and captured messages.
class CasioTest : public ::testing::Test {
  protected:
    ~CasioTest() override {
        delete device;
        SetNowSource({});
    }

    // Opens the line behind the driver's back, with CTS answering RTS.
    void OpenLine() {
        port->open();
        port->SetCtsFollowsRts(true);
        port->ClearEvents();
    }

    // Lets the receive path take what the port has delivered.
    static void Settle() { WaitTicks(2); }

    std::uint32_t Ms() { return clock.Milliseconds(); }
    std::int64_t TicksSince(std::uint32_t startMs) {
        return std::int64_t(std::uint32_t(Ms() - startMs)) / TickMilliseconds;
    }

    ManualTickSource clock;
    InstalledTickSource installedClock{clock};
    MessageCapture messages;
    ScriptedSerialPort* port = new ScriptedSerialPort;
    TCasioFP500DM* device = TDigitalSignDM::CreateDevice<TCasioFP500DM>(nullptr, &messages, port);
};

inline TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return EncodeDateTime({year, month, day, hour, minute, second, 0}).value();
}
