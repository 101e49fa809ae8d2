#pragma once

#include <QString>

// Where COM<n> leads: the variable KORVALEN_COM<n> when it is set (a device path or an
// rfc2217://HOST:PORT address), else the platform's own name for the n-th serial port.
QString ResolvePortName(int portNumber);

// True for an rfc2217://HOST:PORT address.
bool IsRfc2217Address(const QString& name);
