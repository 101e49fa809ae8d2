#pragma once

#include <QSerialPort>

#include "serial/LowLatency.h"
#include "serial/ReceivedBytes.h"
#include "serial/SerialPort.h"

namespace korvalen {

// A local serial device (/dev/ttyUSB0, COM3) through QSerialPort. Opening it asks the driver
// for low-latency mode, so that a USB adapter passes on the printer's answers without holding
// them back; closing it turns off what that request turned on.
class QtSerialLine final : public SerialPort {
    Q_OBJECT

  public:
    explicit QtSerialLine(const QString& deviceName, QObject* parent = nullptr);
    ~QtSerialLine() override;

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

    // What the driver made of the low-latency request at the last open.
    LowLatency lowLatency() const { return lowLatency_.outcome; }

  private:
    void readArrived();
    void applySettings();
    bool signal(QSerialPort::PinoutSignal pin) const;

    QString deviceName_;        // as given, for the reasons we report
    mutable QSerialPort port_;  // reading the modem lines is a non-const call
    ReceivedBytes received_;
    bool announcePending_ = false;
    LowLatencyRequest lowLatency_;
};

}  // namespace korvalen
