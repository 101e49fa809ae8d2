/*
 * Follows one device's serial port at a time: watch() first drops the old port's connections and
 * loss, then takes the SerialPort found among the device's children.
 */
#include "readout/LineWatch.h"

#include "device/SignatureDevice.h"
#include "serial/SerialPort.h"

namespace korvalen {

void LineWatch::watch(SignatureDevice* device) {
    if (port_) disconnect(port_, nullptr, this, nullptr);
    forget();
    port_ = device ? device->findChild<SerialPort*>() : nullptr;
    if (!port_) return;
    connect(port_, &SerialPort::lineLost, this, [this](const QString& reason) {
        reason_ = reason;
        lost_ = true;
        emit lineLost(reason);
    });
}

}  // namespace korvalen
