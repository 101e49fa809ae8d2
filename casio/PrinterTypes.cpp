#include "casio/PrinterTypes.h"

#include "casio/CasioFp500Driver.h"
#include "casio/CasioFp700Driver.h"

namespace korvalen {

QString printerTypeName(PrinterType type) {
    return type == PrinterType::CasioFp700 ? QStringLiteral("Casio FP700")
                                           : QStringLiteral("Casio FP500 / FP600");
}

QByteArray printerTypeKey(PrinterType type) {
    return type == PrinterType::CasioFp700 ? QByteArrayLiteral("fp700") : QByteArrayLiteral("fp500");
}

std::optional<PrinterType> printerTypeFromKey(const QByteArray& key) {
    if (key == "fp500" || key == "fp600") return PrinterType::CasioFp500;
    if (key == "fp700") return PrinterType::CasioFp700;
    return std::nullopt;
}

SignatureDevice* createDriver(PrinterType type, QObject* owner, DeviceMessages* messages,
                              SerialPort* port) {
    if (type == PrinterType::CasioFp700)
        return SignatureDevice::createDevice<CasioFp700Driver>(owner, messages, port);
    return SignatureDevice::createDevice<CasioFp500Driver>(owner, messages, port);
}

}  // namespace korvalen
