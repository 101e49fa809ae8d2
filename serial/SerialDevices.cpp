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

std::vector<SerialDeviceInfo> serialDevices() {
    std::vector<SerialDeviceInfo> devices =
        installedLister() ? installedLister()() : systemDevices();
    std::erase_if(devices, [](const SerialDeviceInfo& device) {
        return device.name.isEmpty() || isComPortName(device.name);
    });
    std::sort(devices.begin(), devices.end(),
              [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return a.name < b.name; });
    return devices;
}

void setSerialDeviceLister(SerialDeviceLister lister) {
    installedLister() = std::move(lister);
}

}  // namespace korvalen
