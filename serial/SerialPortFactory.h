#pragma once

#include <QObject>
#include <functional>

namespace korvalen {

class SerialPort;

// Makes the serial port a driver carries. The program gets a ComPort; tests and tools install
// a maker of their own (a scripted port, an emulated printer).
using SerialPortMaker = std::function<SerialPort*(QObject* parent)>;

SerialPort* createSerialPort(QObject* parent);
void setSerialPortMaker(SerialPortMaker maker);  // empty puts the ComPort back

}  // namespace korvalen
