/*
 * Stands in front of a line object that is made at each open and forwards the serial calls to it.
 * Opening resolves the name, picks the line's class, copies the settings over and passes the
 * line's signals on. With no line held, queries answer false or 0, control calls do nothing and a
 * write throws.
 */
#include "serial/ComPort.h"

#include "serial/PortNames.h"
#include "serial/QtSerialLine.h"
#include "serial/Rfc2217Line.h"

namespace korvalen {

ComPort::ComPort(QObject* parent) : SerialPort(parent) {}

ComPort::~ComPort() = default;

QString ComPort::portName() const {
    return portName_.isEmpty() ? resolvePortName(portNumber()) : portName_;
}

std::unique_ptr<SerialPort> ComPort::makeLine(const QString& name) {
    if (isRfc2217Address(name)) return std::make_unique<Rfc2217Line>(name);
    return std::make_unique<QtSerialLine>(name);
}

void ComPort::open() {
    if (isOpen()) return;
    // A network line's open processes events; a handler in there must not replace the line.
    if (opening_) throw SerialPortError("the port is being opened");
    const QString name = portName();
    // Only a number outside 1 to 255 with no explicit name gets here, for instance COM0.
    if (name.isEmpty()) {
        const QString reason = QStringLiteral("COM%1 is not a port: the ports are COM%2 to COM%3")
                                   .arg(portNumber())
                                   .arg(FirstComNumber)
                                   .arg(LastComNumber);
        setLastOpenError(reason);
        throw SerialPortError(reason.toStdString());
    }
    opening_ = true;
    // A line that closed by itself, as after a lost device, is still held until this assignment
    // frees it.
    line_ = makeLine(name);
    // The settings go in before the open because the line applies its own copy while opening.
    line_->setPortNumber(portNumber());
    line_->setBaudRate(baudRate());
    line_->setDataBits(dataBits());
    line_->setStopBits(stopBits());
    line_->setParity(parity());
    connect(line_.get(), &SerialPort::dataAvailable, this, &SerialPort::dataAvailable);
    connect(line_.get(), &SerialPort::lineLost, this, &SerialPort::lineLost);
    try {
        line_->open();
        opening_ = false;
        setLastOpenError({});
    } catch (const SerialPortError& error) {
        // Cleared before the line is freed, so that a failed open leaves the port ready for
        // another try.
        opening_ = false;
        setLastOpenError(QString::fromUtf8(error.what()));
        line_.reset();
        throw;
    }
}

void ComPort::close() {
    if (line_) line_->close();
    // While the line's open is on the stack, closing it ends that open, which frees the line.
    if (!opening_) line_.reset();
}

bool ComPort::isOpen() const {
    // Holding a line is not enough: it may still be opening, or have lost its device.
    return line_ && line_->isOpen();
}
void ComPort::setRts(bool on) {
    if (line_) line_->setRts(on);
}
void ComPort::setDtr(bool on) {
    if (line_) line_->setDtr(on);
}
bool ComPort::cts() const {
    return line_ && line_->cts();
}
bool ComPort::dsr() const {
    return line_ && line_->dsr();
}
int ComPort::bytesWaiting() const {
    return line_ ? line_->bytesWaiting() : 0;
}
std::uint8_t ComPort::readByte() {
    return line_ ? line_->readByte() : 0;
}

void ComPort::write(const QByteArray& bytes) {
    if (!line_) throw SerialPortError("port is not open");
    line_->write(bytes);
}

void ComPort::setReadThreshold(int bytes) {
    // A threshold given while no line is held is dropped, not kept for the next open.
    if (line_) line_->setReadThreshold(bytes);
}

}  // namespace korvalen
