#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "serial/SerialDevices.h"

namespace korvalen {

// Where COM<n> leads, as looked at when the port list is made.
struct ComTarget {
    int number = 0;
    QString target;       // the device path or rfc2217:// address it opens
    bool mapped = false;  // set by the user (a variable) instead of the platform's own name
    bool missing = false; // a device path with nothing there now

    bool operator==(const ComTarget&) const = default;
};

// One line of the port list. The list shows first the ports that exist (the adapters, named with
// what the system reports of them, then the other serial ports), then, under a separator, the
// COM numbers, which lead to mapped and network ports as well as to the built-in ones.
struct PortEntry {
    enum class Kind { Adapter, SerialPort, Separator, ComPort };

    Kind kind = Kind::ComPort;
    QString name;  // what the entry is known and remembered by: ttyUSB0, COM3:; empty for the separator
    QString text;  // what the list shows
    SerialDeviceInfo device;  // a device entry's system report (a gone one's, as last reported)
    ComTarget com;            // where a COM entry leads
    bool gone = false;        // a device the system no longer reports, kept for it is chosen
    bool missing = false;     // a COM number whose device is not there

    bool operator==(const PortEntry&) const = default;
};

// The port list's entries for the devices the system reports and where each COM number leads.
// `chosenDevice` is the chosen entry when it is a device: it stays, marked as gone when the
// system no longer reports it, in the place it had.
std::vector<PortEntry> portEntries(const std::vector<SerialDeviceInfo>& reported,
                                   const std::optional<SerialDeviceInfo>& chosenDevice,
                                   const std::vector<ComTarget>& comTargets);

// The entry the window starts on: a COM number the user mapped (the lowest), for that is where
// the user said the printer is; then `remembered` (empty when there is none to use); then
// `firstEntry`, the list's first.
QString startPortName(const std::vector<ComTarget>& comTargets, const QString& remembered,
                      const QString& firstEntry);

// Where COM1 to COM255 lead now.
std::vector<ComTarget> comTargets();

// The text of a device that the system no longer reports, and of a COM number whose device is
// not there.
QString goneDeviceText(const QString& name);
QString missingComText(int number, const QString& target);

}  // namespace korvalen
