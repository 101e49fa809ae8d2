#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "casio/CasioDriver.h"
#include "casio/CasioLine.h"
#include "clock/Wait.h"
#include "common/DateTime.h"
#include "tests/casio/PrinterFrames.h"
#include "tests/support/ManualTickSource.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;

// A driver on a scripted port, with a clock that runs time-outs at once and captured messages.
class CasioTest : public ::testing::Test {
  protected:
    CasioTest() { device_->setClock(clock_); }
    ~CasioTest() override {
        delete device_;
        setNowSource({});
    }

    // Opens the line behind the driver's back, with CTS answering RTS.
    void openLine() {
        port_->open();
        port_->setCtsFollowsRts(true);
        port_->clearEvents();
    }

    // Lets the receive path take what the port has delivered.
    void settle() { waitTicks(clock_, 2); }

    std::uint32_t ms() { return clock_.milliseconds(); }
    std::int64_t ticksSince(std::uint32_t startMs) {
        return std::int64_t(std::uint32_t(ms() - startMs)) / TickMilliseconds;
    }

    ManualTickSource clock_;
    MessageCapture messages_;
    ScriptedSerialPort* port_ = new ScriptedSerialPort;
    CasioDriver* device_ = new CasioDriver(nullptr, &messages_, port_);
};

// The line alone on a scripted port of its own, with a clock that runs time-outs at once.
class LineTest : public ::testing::Test {
  protected:
    LineTest() { line_.setClock(clock_); }
    ~LineTest() override { setNowSource({}); }

    // Opens the port, with CTS answering RTS.
    void openLine() {
        port_->open();
        port_->setCtsFollowsRts(true);
        port_->clearEvents();
    }

    TransactionResult run(const QByteArray& command, const QByteArray& data = {},
                          BlockReadSize size = {}) {
        return line_.run(command, data, size);
    }

    // Lets the receive path take what the port has delivered.
    void settle() { waitTicks(clock_, 2); }

    std::uint32_t ms() { return clock_.milliseconds(); }
    std::int64_t ticksSince(std::uint32_t startMs) {
        return std::int64_t(std::uint32_t(ms() - startMs)) / TickMilliseconds;
    }

    ManualTickSource clock_;
    std::unique_ptr<ScriptedSerialPort> port_ = std::make_unique<ScriptedSerialPort>();
    CasioLine line_{*port_};
};

inline DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return encodeDateTime({year, month, day, hour, minute, second, 0}).value();
}
