#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <stdexcept>

#include "clock/TickSource.h"

namespace korvalen {

enum class Parity { None, Odd, Even };

// Raised when a port cannot be opened or written; what() carries the system's reason.
class SerialPortError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An open that ran out of its time: tried again, it would take that long once more.
class SerialPortTimedOut : public SerialPortError {
  public:
    using SerialPortError::SerialPortError;
};

// What the driver needs of a serial port: line settings, open and close, the RTS and DTR
// outputs, the CTS and DSR inputs, a data-available signal and byte-wise reading.
// dataAvailable is always delivered from the event loop of the thread that owns the port,
// never from inside a call the driver makes.
class SerialPort : public QObject {
    Q_OBJECT

  public:
    explicit SerialPort(QObject* parent = nullptr) : QObject(parent) {}

    void setPortNumber(int number) { portNumber_ = number; }
    int portNumber() const { return portNumber_; }
    void setBaudRate(std::int32_t baud) { baudRate_ = baud; }
    std::int32_t baudRate() const { return baudRate_; }
    void setDataBits(int bits) { dataBits_ = bits; }
    int dataBits() const { return dataBits_; }
    void setStopBits(int bits) { stopBits_ = bits; }
    int stopBits() const { return stopBits_; }
    void setParity(Parity parity) { parity_ = parity; }
    Parity parity() const { return parity_; }

    // Opens the port with the settings above; throws SerialPortError with the reason on failure.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual void setRts(bool on) = 0;
    virtual void setDtr(bool on) = 0;
    // Modem inputs; off while the port is closed.
    virtual bool cts() const = 0;
    virtual bool dsr() const = 0;

    // Received bytes not yet read, and the next of them (0 when there is none).
    virtual int bytesWaiting() const = 0;
    virtual std::uint8_t readByte() = 0;
    // Queues bytes for sending; throws SerialPortError when the port refuses them.
    virtual void write(const QByteArray& bytes) = 0;
    // The reader can do nothing with fewer than `bytes` more received bytes: a line may hold back
    // dataAvailable (and its own wake-ups) until that many have come. 1, the default: every byte.
    virtual void setReadThreshold(int bytes) { Q_UNUSED(bytes); }

    // The reason the last open failed, empty after a successful open.
    QString lastOpenError() const { return lastOpenError_; }

    // The clock of the waits the port runs itself (a network line's opening): the system clock
    // unless its owner hands it another. Not owned.
    void setClock(TickSource& clock) { clock_ = &clock; }
    TickSource& clock() const { return *clock_; }

  signals:
    // `count` received bytes wait to be read.
    void dataAvailable(int count);
    // The line went away under an open port (device unplugged, connection dropped).
    void lineLost(const QString& reason);

  protected:
    void setLastOpenError(const QString& reason) { lastOpenError_ = reason; }

  private:
    int portNumber_ = 1;
    std::int32_t baudRate_ = 9600;
    int dataBits_ = 8;
    int stopBits_ = 1;
    Parity parity_ = Parity::None;
    QString lastOpenError_;
    TickSource* clock_ = &systemTickSource();
};

}  // namespace korvalen
