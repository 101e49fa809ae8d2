#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace korvalen {

// A serial device the system reports (a USB adapter, a modem), beside the COM<n> names.
struct SerialDeviceInfo {
    QString name;      // the system's name for it: ttyUSB0, COM7
    QString location;  // what opens it: /dev/ttyUSB0, \\.\COM7
    QString manufacturer;
    QString description;

    bool operator==(const SerialDeviceInfo&) const = default;
};

using SerialDeviceLister = std::function<std::vector<SerialDeviceInfo>()>;

// The devices the system reports now, by name, without those that COM<n> already names. Tests
// install a lister of their own.
std::vector<SerialDeviceInfo> serialDevices();
// Every device the system reports now, by name, the built-in ports that COM<n> names among them.
std::vector<SerialDeviceInfo> reportedSerialDevices();
void setSerialDeviceLister(SerialDeviceLister lister);  // empty puts the system's back

}  // namespace korvalen
