#pragma once

#include "casio/CasioDriver.h"

namespace korvalen {

// The tests' one way into a driver's state: set up a printer's state without a printer, and look
// at what an operation left behind.
struct CasioDriverTestSeam {
    static DeviceState& deviceState(CasioDriver& driver) { return driver.state_; }
    using PrinterState = CasioDriver::PrinterState;
    static PrinterState& state(CasioDriver& driver) { return driver.casio_; }
    static FrameReceiver& receiver(CasioDriver& driver) { return driver.receiver_; }
    static IntervalTimer* cutTimer(const CasioDriver& driver) { return driver.cutTimer_; }
    // As while a frame sent waits for its answer.
    static void setAwaitingAnswer(CasioDriver& driver, bool on) { driver.awaitingAnswer_ = on; }
    static void parseResponseStatus(CasioDriver& driver, std::int32_t kind, std::int32_t headLength,
                                    const QByteArray& command) {
        driver.parseResponseStatus(kind, headLength, command);
    }
    static bool readLastZRecord(CasioDriver& driver) { return driver.readLastZRecord(); }
    static bool readDaySignatureCount(CasioDriver& driver) {
        return driver.readDaySignatureCount();
    }
    static bool executeCommand(CasioDriver& driver, const QByteArray& command,
                               const QByteArray& data) {
        return driver.executeCommand(command, data);
    }
};

inline DeviceState& deviceState(CasioDriver& driver) {
    return CasioDriverTestSeam::deviceState(driver);
}
inline CasioDriverTestSeam::PrinterState& driverState(CasioDriver& driver) {
    return CasioDriverTestSeam::state(driver);
}

}  // namespace korvalen
