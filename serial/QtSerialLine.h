#pragma once

#include <QSerialPort>

#include "serial/ReceivedBytes.h"
#include "serial/SerialPort.h"

namespace korvalen {

// A local serial device (/dev/ttyUSB0, COM3) through QSerialPort.
class QtSerialLine final : public SerialPort {
    Q_OBJECT

  public:
    explicit QtSerialLine(const QString& deviceName, QObject* parent = nullptr);

    void open() override;
    void close() override;
    bool isOpen() const override;
    void setRts(bool on) override;
    void setDtr(bool on) override;
    bool cts() const override;
    bool dsr() const override;
    int bytesWaiting() const override;
    std::uint8_t readByte() override;
    void write(const QByteArray& bytes) override;

  private:
    void readArrived();
    void applySettings();
    bool signal(QSerialPort::PinoutSignal pin) const;

    QString deviceName_;        // as given, for the reasons we report
    mutable QSerialPort port_;  // reading the modem lines is a non-const call
    ReceivedBytes received_;
    bool announcePending_ = false;
};

}  // namespace korvalen
