#pragma once

#include "casio/CasioFp500Driver.h"

// The driver made for the FP-700's model, with the constructor the test templates expect.
class Fp700Driver : public korvalen::CasioFp500Driver {
  public:
    explicit Fp700Driver(QObject* owner, korvalen::DeviceMessages* messages = nullptr,
                         korvalen::SerialPort* port = nullptr)
        : CasioFp500Driver(owner, messages, port, korvalen::PrinterType::CasioFp700) {}
};
