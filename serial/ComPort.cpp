#include "serial/ComPort.h"

#include "serial/PortNames.h"
#include "serial/QtSerialLine.h"
#include "serial/Rfc2217Line.h"

ComPort::ComPort(QObject* parent) : SerialPort(parent) {}

ComPort::~ComPort() = default;

QString ComPort::portName() const {
    return FPortName.isEmpty() ? ResolvePortName(portNumber()) : FPortName;
}

std::unique_ptr<SerialPort> ComPort::MakeLine(const QString& name) {
    if (IsRfc2217Address(name)) return std::make_unique<Rfc2217Line>(name);
    return std::make_unique<QtSerialLine>(name);
}

void ComPort::open() {
    if (isOpen()) return;
    // A network line's open processes events; a handler in there must not replace the line.
    if (FOpening) throw SerialPortError("the port is being opened");
    FOpening = true;
    FLine = MakeLine(portName());
    FLine->setPortNumber(portNumber());
    FLine->setBaudRate(baudRate());
    FLine->setDataBits(dataBits());
    FLine->setStopBits(stopBits());
    FLine->setParity(parity());
    connect(FLine.get(), &SerialPort::dataAvailable, this, &SerialPort::dataAvailable);
    connect(FLine.get(), &SerialPort::lineLost, this, &SerialPort::lineLost);
    try {
        FLine->open();
        FOpening = false;
        setLastOpenError({});
    } catch (const SerialPortError& error) {
        FOpening = false;
        setLastOpenError(QString::fromUtf8(error.what()));
        FLine.reset();
        throw;
    }
}

void ComPort::close() {
    if (FLine) FLine->close();
    // While the line's open is on the stack, closing it ends that open, which frees the line.
    if (!FOpening) FLine.reset();
}

bool ComPort::isOpen() const {
    return FLine && FLine->isOpen();
}
void ComPort::setRts(bool on) {
    if (FLine) FLine->setRts(on);
}
void ComPort::setDtr(bool on) {
    if (FLine) FLine->setDtr(on);
}
bool ComPort::cts() const {
    return FLine && FLine->cts();
}
bool ComPort::dsr() const {
    return FLine && FLine->dsr();
}
int ComPort::bytesWaiting() const {
    return FLine ? FLine->bytesWaiting() : 0;
}
std::uint8_t ComPort::readByte() {
    return FLine ? FLine->readByte() : 0;
}

void ComPort::write(const QByteArray& bytes) {
    if (!FLine) throw SerialPortError("port is not open");
    FLine->write(bytes);
}
