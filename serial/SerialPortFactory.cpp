#include "serial/SerialPortFactory.h"

#include "serial/ComPort.h"

namespace korvalen {

namespace {
SerialPortMaker& installedMaker() {
    static SerialPortMaker maker;
    return maker;
}
}  // namespace

SerialPort* createSerialPort(QObject* parent) {
    if (installedMaker()) return installedMaker()(parent);
    return new ComPort(parent);
}

void setSerialPortMaker(SerialPortMaker maker) {
    installedMaker() = std::move(maker);
}

}  // namespace korvalen
