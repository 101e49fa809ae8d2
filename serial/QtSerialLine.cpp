#include "serial/QtSerialLine.h"

QtSerialLine::QtSerialLine(const QString& deviceName, QObject* parent)
    : SerialPort(parent), FDeviceName(deviceName) {
    FPort.setPortName(deviceName);
    connect(&FPort, &QSerialPort::readyRead, this, &QtSerialLine::ReadArrived);
    connect(&FPort, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A hung-up or vanished device reads as end of file for ever, which QSerialPort reports
        // as a read error on every pass of the event loop: both mean the line is gone.
        if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) ||
            !FPort.isOpen())
            return;
        const QString reason =
            error == QSerialPort::ReadError
                ? QStringLiteral("%1: the device can no longer be read (hung up or removed)")
                      .arg(FDeviceName)
                : QStringLiteral("%1: %2").arg(FDeviceName, FPort.errorString());
        FPort.close();
        // Told from a posted event: a handler may free this line, and FPort with it.
        QMetaObject::invokeMethod(
            this, [this, reason] { emit lineLost(reason); }, Qt::QueuedConnection);
    });
}

void QtSerialLine::ApplySettings() {
    FPort.setBaudRate(baudRate());
    FPort.setDataBits(static_cast<QSerialPort::DataBits>(dataBits()));
    FPort.setStopBits(stopBits() == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    switch (parity()) {
        case Parity::None:
            FPort.setParity(QSerialPort::NoParity);
            break;
        case Parity::Odd:
            FPort.setParity(QSerialPort::OddParity);
            break;
        case Parity::Even:
            FPort.setParity(QSerialPort::EvenParity);
            break;
    }
    FPort.setFlowControl(QSerialPort::NoFlowControl);
}

void QtSerialLine::open() {
    ApplySettings();
    if (!FPort.open(QIODevice::ReadWrite)) {
        const QString reason = QStringLiteral("%1: %2").arg(FDeviceName, FPort.errorString());
        setLastOpenError(reason);
        throw SerialPortError(reason.toStdString());
    }
    ApplySettings();
    setLastOpenError({});
}

void QtSerialLine::close() {
    if (FPort.isOpen()) FPort.close();
}

bool QtSerialLine::isOpen() const {
    return FPort.isOpen();
}

void QtSerialLine::setRts(bool on) {
    if (FPort.isOpen()) FPort.setRequestToSend(on);
}

void QtSerialLine::setDtr(bool on) {
    if (FPort.isOpen()) FPort.setDataTerminalReady(on);
}

bool QtSerialLine::Signal(QSerialPort::PinoutSignal pin) const {
    if (!FPort.isOpen()) return false;
    return FPort.pinoutSignals().testFlag(pin);
}

bool QtSerialLine::cts() const {
    return Signal(QSerialPort::ClearToSendSignal);
}
bool QtSerialLine::dsr() const {
    return Signal(QSerialPort::DataSetReadySignal);
}

int QtSerialLine::bytesWaiting() const {
    return FReceived.Waiting();
}

std::uint8_t QtSerialLine::readByte() {
    return FReceived.Take();
}

void QtSerialLine::write(const QByteArray& bytes) {
    if (!FPort.isOpen()) throw SerialPortError("port is not open");
    if (FPort.write(bytes) != bytes.size())
        throw SerialPortError(FPort.errorString().toStdString());
}

void QtSerialLine::ReadArrived() {
    const QByteArray chunk = FPort.readAll();
    if (chunk.isEmpty()) return;
    FReceived.Append(chunk);
    // Announced from a posted event, not from inside QSerialPort's own signal, so a handler may
    // close or free this line; one announcement covers every chunk that came before it.
    if (FAnnouncePending) return;
    FAnnouncePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FAnnouncePending = false;
            if (FPort.isOpen() && bytesWaiting() > 0) emit dataAvailable(bytesWaiting());
        },
        Qt::QueuedConnection);
}
