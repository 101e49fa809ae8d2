#pragma once

#include <memory>

#include "serial/SerialPort.h"

namespace korvalen {

// The program's serial port: at open it resolves COM<n> (or an explicit name) and opens the
// matching line, a local device through QSerialPort or a network port through RFC 2217.
class ComPort final : public SerialPort {
    Q_OBJECT

  public:
    explicit ComPort(QObject* parent = nullptr);
    ~ComPort() override;

    // An explicit device path or rfc2217:// address that replaces COM<n>; empty uses COM<n>.
    void setPortName(const QString& name) { portName_ = name; }
    QString portName() const;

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
    void setReadThreshold(int bytes) override;

  private:
    std::unique_ptr<SerialPort> makeLine(const QString& name);

    QString portName_;
    std::unique_ptr<SerialPort> line_;
    bool opening_ = false;
};

}  // namespace korvalen
