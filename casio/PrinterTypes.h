#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QObject;

namespace korvalen {

class DeviceMessages;
class SerialPort;
class SignatureDevice;

// The printer types the program reads, in the order of the window's type list.
enum class PrinterType : int {
    CasioFp500 = 0,  // also the FP-600
    CasioFp700 = 1,
};

inline constexpr int PrinterTypeCount = 2;

// The name the window's type list shows ("Casio FP500 / FP600", "Casio FP700").
QString printerTypeName(PrinterType type);

// The key korvalen-read takes for a type ("fp500", "fp700"), and back; FP-600 is read as FP-500.
QByteArray printerTypeKey(PrinterType type);
std::optional<PrinterType> printerTypeFromKey(const QByteArray& key);

// Makes the driver of `type`, its creation handler run. The driver owns `port` when given;
// otherwise it makes the program's serial port.
SignatureDevice* createDriver(PrinterType type, QObject* owner, DeviceMessages* messages,
                              SerialPort* port = nullptr);

}  // namespace korvalen
