#pragma once

#include <QString>
#include <cstdint>

class QObject;

namespace korvalen {

class SerialPort;

// The line a user chose, as the window lists it or korvalen-read takes it.
struct LineChoice {
    QString port;      // COM<n>, a device path or rfc2217://HOST:PORT
    QString location;  // where the system opens a device it listed; empty: `port` itself
    std::int32_t baud = 38400;
};

// The n of COM<n>; 0 for a port named any other way.
std::int32_t comNumberOf(const LineChoice& choice);

// Makes the program's serial port for `choice`: COM<n> resolves by its number when it opens,
// anything else opens by its location or its name.
SerialPort* makeChosenPort(const LineChoice& choice, QObject* parent = nullptr);

}  // namespace korvalen
