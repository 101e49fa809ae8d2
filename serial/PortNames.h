#pragma once

#include <QString>
#include <optional>

namespace korvalen {

inline constexpr int FirstComNumber = 1;
inline constexpr int LastComNumber = 255;

// Where COM<n> leads: the variable KORVALEN_COM<n> when it is set (a device path or an
// rfc2217://HOST:PORT address), else the platform's own name for the n-th serial port. Empty for
// an n outside 1 to 255, whatever the environment says: no such port exists.
QString resolvePortName(int portNumber);

// True when KORVALEN_COM<n> sends COM<n> elsewhere than the platform's own port.
bool isComPortRedirected(int portNumber);

// The n of a port named as the program names ports, "COM<n>" or "COM<n>:" (any case), n from 1
// to 255; nullopt for any other name.
std::optional<int> comNumberOfName(const QString& name);

// True for a name written as the program writes ports, "COM" and a whole number with or without a
// sign and a colon (any case), whether the number is in range or not: never a file's name.
bool looksLikeComName(const QString& name);

// True for a system device name that one of COM1 to COM255 opens without a variable: COM<n> on
// Windows, ttyS<n-1> elsewhere.
bool isComPortName(const QString& systemName);

// True for an rfc2217://HOST:PORT address.
bool isRfc2217Address(const QString& name);

}  // namespace korvalen
