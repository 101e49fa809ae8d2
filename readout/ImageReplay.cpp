#include "readout/ImageReplay.h"

#include <QDateTime>
#include <exception>
#include <memory>

#include "device/DeviceMessages.h"
#include "device/SignatureDevice.h"
#include "image/ImagePort.h"
#include "readout/ZTable.h"

namespace korvalen {

PrinterType imagePrinterType(const FiscalMemoryImage& image) {
    return printerTypeFromKey(image.header.printerType).value_or(PrinterType::CasioFp500);
}

DateTime imageReadEnd(const FiscalMemoryImage& image) {
    const QDateTime end = QDateTime::fromString(image.header.endLocal, Qt::ISODateWithMs);
    if (!end.isValid()) return 0;
    return encodeDateTime({end.date().year(), end.date().month(), end.date().day(),
                           end.time().hour(), end.time().minute(), end.time().second(), 0})
        .value_or(0);
}

ReadResult replayImage(const FiscalMemoryImage& image, ZTable& table, DeviceMessages* messages,
                       QString* failure) {
    SilentDeviceMessages silent;
    auto* port = new ImagePort(image);
    std::unique_ptr<SignatureDevice> device(
        createDriver(imagePrinterType(image), nullptr, messages ? messages : &silent, port));
    const auto fail = [&](ReadResult result, const QString& text) {
        if (failure) *failure = text;
        return result;
    };
    ReadResult result = ReadResult::CommunicationProblem;
    try {
        if (device->connectDevice() != GuardResult::Done)
            return fail(ReadResult::PortNotOpened,
                        QStringLiteral("the image's printer could not be connected"));
        result = runFiscalMemoryRead(*device, table);
    } catch (const ZTableError& error) {
        return fail(
            ReadResult::CommunicationProblem,
            QStringLiteral("the image's answers do not fill the table: %1").arg(error.message()));
    } catch (const std::exception& error) {
        return fail(ReadResult::CommunicationProblem,
                    QStringLiteral("the image's answers could not be read: %1")
                        .arg(QString::fromUtf8(error.what())));
    }
    switch (result) {
        case ReadResult::Done:
            break;
        case ReadResult::PortNotOpened:
        case ReadResult::WrongPort:
            return fail(result, QStringLiteral("the image's answers do not make a read: the "
                                               "fiscal-memory port check fails"));
        case ReadResult::PrinterError:
            return fail(result, QStringLiteral("the image's answers end the read with the "
                                               "printer's error %1")
                                    .arg(printerErrorText(*device)));
        case ReadResult::OtherPrinterType:
            return fail(result, QStringLiteral("the image's answers are of another printer type "
                                               "than its header names"));
        case ReadResult::CommunicationProblem:
            return fail(result, QStringLiteral("the image's answers do not decode into a read "
                                               "(%1 frames without a recorded answer)")
                                    .arg(port->unknownFrames()));
    }
    if (device->serialNumber() != image.header.serialNumber ||
        device->lastZ() != image.header.lastZ)
        return fail(ReadResult::CommunicationProblem,
                    QStringLiteral("the image's answers name another printer than its header "
                                   "(serial number %1, last Z %2)")
                        .arg(QString::fromLatin1(device->serialNumber()))
                        .arg(device->lastZ()));
    return ReadResult::Done;
}

}  // namespace korvalen
