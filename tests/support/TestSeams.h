#pragma once

#include "casio/CasioFp500Driver.h"
#include "device/SignatureDevice.h"

namespace korvalen {

// The tests' one way into a device's state: set up a printer's state without a printer, and look
// at what an operation left behind.
struct SignatureDeviceTestSeam {
    static DeviceState& state(SignatureDevice& device) { return device.state_; }
};

// The same for what a CASIO driver keeps between transactions.
struct CasioDriverTestSeam {
    using PrinterState = CasioFp500Driver::PrinterState;
    static PrinterState& state(CasioFp500Driver& driver) { return driver.casio_; }
    static FrameReceiver& receiver(CasioFp500Driver& driver) { return driver.receiver_; }
    static IntervalTimer* cutTimer(const CasioFp500Driver& driver) { return driver.cutTimer_; }
    // As while a frame sent waits for its answer.
    static void setAwaitingAnswer(CasioFp500Driver& driver, bool on) {
        driver.awaitingAnswer_ = on;
    }
    static void parseResponseStatus(CasioFp500Driver& driver, std::int32_t kind,
                                    std::int32_t headLength, const QByteArray& command) {
        driver.parseResponseStatus(kind, headLength, command);
    }
    static bool readLastZRecord(CasioFp500Driver& driver) { return driver.readLastZRecord(); }
    static bool readDaySignatureCount(CasioFp500Driver& driver) {
        return driver.readDaySignatureCount();
    }
    static bool executeCommand(CasioFp500Driver& driver, const QByteArray& command,
                               const QByteArray& data) {
        return driver.executeCommand(command, data);
    }
};

inline DeviceState& deviceState(SignatureDevice& device) {
    return SignatureDeviceTestSeam::state(device);
}
inline CasioDriverTestSeam::PrinterState& driverState(CasioFp500Driver& driver) {
    return CasioDriverTestSeam::state(driver);
}

}  // namespace korvalen
