#include "serial/QtSerialLine.h"

#include <utility>

namespace korvalen {

QtSerialLine::QtSerialLine(const QString& deviceName, QObject* parent)
    : SerialPort(parent), deviceName_(deviceName) {
    port_.setPortName(deviceName);
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialLine::readArrived);
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A hung-up or vanished device reads as end of file for ever, which QSerialPort reports
        // as a read error on every pass of the event loop: both mean the line is gone.
        if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) ||
            !port_.isOpen())
            return;
        const QString reason =
            error == QSerialPort::ReadError
                ? QStringLiteral("%1: the device can no longer be read (hung up or removed)")
                      .arg(deviceName_)
                : QStringLiteral("%1: %2").arg(deviceName_, port_.errorString());
        port_.close();
        // Told from a posted event: a handler may free this line, and the port with it.
        QMetaObject::invokeMethod(
            this, [this, reason] { emit lineLost(reason); }, Qt::QueuedConnection);
    });
}

QtSerialLine::~QtSerialLine() {
    close();
}

void QtSerialLine::applySettings() {
    port_.setBaudRate(baudRate());
    port_.setDataBits(static_cast<QSerialPort::DataBits>(dataBits()));
    port_.setStopBits(stopBits() == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    switch (parity()) {
        case Parity::None:
            port_.setParity(QSerialPort::NoParity);
            break;
        case Parity::Odd:
            port_.setParity(QSerialPort::OddParity);
            break;
        case Parity::Even:
            port_.setParity(QSerialPort::EvenParity);
            break;
    }
    port_.setFlowControl(QSerialPort::NoFlowControl);
}

void QtSerialLine::open() {
    applySettings();
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString reason = QStringLiteral("%1: %2").arg(deviceName_, port_.errorString());
        setLastOpenError(reason);
        throw SerialPortError(reason.toStdString());
    }
    applySettings();
    lowLatency_ = requestLowLatency(port_.handle());
    setLastOpenError({});
}

void QtSerialLine::close() {
    if (!port_.isOpen()) return;
    if (std::exchange(lowLatency_.changed, false)) releaseLowLatency(port_.handle());
    port_.close();
}

bool QtSerialLine::isOpen() const {
    return port_.isOpen();
}

void QtSerialLine::setRts(bool on) {
    if (port_.isOpen()) port_.setRequestToSend(on);
}

void QtSerialLine::setDtr(bool on) {
    if (port_.isOpen()) port_.setDataTerminalReady(on);
}

bool QtSerialLine::signal(QSerialPort::PinoutSignal pin) const {
    if (!port_.isOpen()) return false;
    return port_.pinoutSignals().testFlag(pin);
}

bool QtSerialLine::cts() const {
    return signal(QSerialPort::ClearToSendSignal);
}
bool QtSerialLine::dsr() const {
    return signal(QSerialPort::DataSetReadySignal);
}

int QtSerialLine::bytesWaiting() const {
    return received_.waiting();
}

std::uint8_t QtSerialLine::readByte() {
    return received_.take();
}

void QtSerialLine::write(const QByteArray& bytes) {
    if (!port_.isOpen()) throw SerialPortError("port is not open");
    if (port_.write(bytes) != bytes.size())
        throw SerialPortError(port_.errorString().toStdString());
}

void QtSerialLine::readArrived() {
    const QByteArray chunk = port_.readAll();
    if (chunk.isEmpty()) return;
    received_.append(chunk);
    // Announced from a posted event, not from inside QSerialPort's own signal, so a handler may
    // close or free this line; one announcement covers every chunk that came before it.
    if (announcePending_) return;
    announcePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            announcePending_ = false;
            if (port_.isOpen() && bytesWaiting() > 0) emit dataAvailable(bytesWaiting());
        },
        Qt::QueuedConnection);
}

}  // namespace korvalen
