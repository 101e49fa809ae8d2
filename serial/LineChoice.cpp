/*
 * Turns a user's choice of line into a COM number and a port object.
 */
#include "serial/LineChoice.h"

#include "serial/ComPort.h"
#include "serial/PortNames.h"
#include "serial/SerialPortFactory.h"

namespace korvalen {

std::int32_t comNumberOf(const LineChoice& choice) {
    return comNumberOfName(choice.port).value_or(0);
}

SerialPort* makeChosenPort(const LineChoice& choice, QObject* parent) {
    SerialPort* port = createSerialPort(parent);
    // The port is returned without its number, which comNumberOf gives; a name set here would
    // override that number.
    if (comNumberOfName(choice.port)) return port;
    if (auto* comPort = qobject_cast<ComPort*>(port))
        comPort->setPortName(choice.location.isEmpty() ? choice.port : choice.location);
    return port;
}

}  // namespace korvalen
