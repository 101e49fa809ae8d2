#pragma once

#include "casio/CasioDriver.h"

// The driver made for the FP-700's model, with the constructor the test templates expect.
class Fp700Driver : public korvalen::CasioDriver {
  public:
    explicit Fp700Driver(QObject* owner, korvalen::DeviceMessages* messages = nullptr,
                         korvalen::SerialPort* port = nullptr)
        : CasioDriver(owner, messages, port, korvalen::PrinterType::CasioFp700) {}
};
