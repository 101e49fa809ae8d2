#include "serial/SerialPortFactory.h"

#include "serial/ComPort.h"

namespace {
SerialPortMaker& InstalledMaker() {
    static SerialPortMaker maker;
    return maker;
}
}  // namespace

SerialPort* CreateSerialPort(QObject* parent) {
    if (InstalledMaker()) return InstalledMaker()(parent);
    return new ComPort(parent);
}

void SetSerialPortMaker(SerialPortMaker maker) {
    InstalledMaker() = std::move(maker);
}
