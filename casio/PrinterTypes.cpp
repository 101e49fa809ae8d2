#include "casio/PrinterTypes.h"

#include "casio/CasioFp500Driver.h"
#include "casio/CasioFp700Driver.h"

namespace korvalen {

QString printerTypeName(PrinterType type) {
    return type == PrinterType::CasioFp700 ? QStringLiteral("Casio FP700")
                                           : QStringLiteral("Casio FP500 / FP600");
}

SignatureDevice* createDriver(PrinterType type, QObject* owner, DeviceMessages* messages,
                              SerialPort* port) {
    if (type == PrinterType::CasioFp700)
        return SignatureDevice::createDevice<CasioFp700Driver>(owner, messages, port);
    return SignatureDevice::createDevice<CasioFp500Driver>(owner, messages, port);
}

}  // namespace korvalen
