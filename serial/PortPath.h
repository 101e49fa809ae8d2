#pragma once

#include <QString>

namespace korvalen {

// What a device name that a port opens by (a remembered one, say) names on this system.
enum class PortPathKind {
    Missing,       // nothing: an adapter unplugged, a device gone
    SerialDevice,  // a terminal device: a serial port, an adapter, a pseudo-terminal
    NotSerial,     // something else: a character device that is no terminal, a file, a folder
};

// The path a device name opens: the name itself when it is a path, else the device of that name
// (ttyUSB0 is /dev/ttyUSB0). Elsewhere than on Unix, the name as it is.
QString devicePathOf(const QString& name);

// What `path` names, looked at without opening it (opening a serial port raises its lines).
// Elsewhere than on Unix every name counts as a serial device.
PortPathKind portPathKind(const QString& path);

}  // namespace korvalen
