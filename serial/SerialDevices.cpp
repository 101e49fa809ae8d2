#include "serial/SerialDevices.h"

#include <QSerialPortInfo>
#include <algorithm>

#include "serial/PortNames.h"

namespace korvalen {

namespace {

SerialDeviceLister& installedLister() {
    static SerialDeviceLister lister;
    return lister;
}

std::vector<SerialDeviceInfo> systemDevices() {
    std::vector<SerialDeviceInfo> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices.push_back(
            {info.portName(), info.systemLocation(), info.manufacturer(), info.description()});
    return devices;
}

}  // namespace

std::vector<SerialDeviceInfo> reportedSerialDevices() {
    std::vector<SerialDeviceInfo> devices =
        installedLister() ? installedLister()() : systemDevices();
    std::erase_if(devices, [](const SerialDeviceInfo& device) { return device.name.isEmpty(); });
    std::sort(devices.begin(), devices.end(),
              [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return a.name < b.name; });
    return devices;
}

std::vector<SerialDeviceInfo> serialDevices() {
    std::vector<SerialDeviceInfo> devices = reportedSerialDevices();
    std::erase_if(devices,
                  [](const SerialDeviceInfo& device) { return isComPortName(device.name); });
    return devices;
}

void setSerialDeviceLister(SerialDeviceLister lister) {
    installedLister() = std::move(lister);
}

}  // namespace korvalen
