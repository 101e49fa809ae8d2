#pragma once

#include <QString>
#include <optional>

namespace korvalen {

// Where COM<n> leads: the variable KORVALEN_COM<n> when it is set (a device path or an
// rfc2217://HOST:PORT address), else the platform's own name for the n-th serial port.
QString resolvePortName(int portNumber);

// The n of a port named as the program names ports, "COM<n>" or "COM<n>:" (any case), n from 1
// to 255; nullopt for any other name.
std::optional<int> comNumberOfName(const QString& name);

// True for a system device name that one of COM1 to COM255 opens without a variable: COM<n> on
// Windows, ttyS<n-1> elsewhere.
bool isComPortName(const QString& systemName);

// True for an rfc2217://HOST:PORT address.
bool isRfc2217Address(const QString& name);

}  // namespace korvalen
