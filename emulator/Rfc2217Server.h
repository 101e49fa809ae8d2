#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <cstdint>
#include <memory>

#include "serial/Rfc2217Protocol.h"

class QTcpSocket;

namespace korvalen::emu {

// The printer's end of a network serial port: a Telnet COM Port Control server (RFC 2217) on
// 127.0.0.1 for one client at a time. It agrees on binary mode and the COM port option,
// confirms the line settings the client sets, passes RTS and DTR on, notifies CTS and DSR as
// the client's mask asks, and carries data both ways with 0xFF doubled on the wire. A client
// that leaves drops RTS and DTR, as a pulled cable would.
class Rfc2217Server final : public QObject {
    Q_OBJECT

  public:
    explicit Rfc2217Server(QObject* parent = nullptr);
    ~Rfc2217Server() override;

    // Listens on 127.0.0.1:port, 0 for a free port; false with errorString() when it cannot.
    bool listen(quint16 port = 0);
    // Stops listening and drops the client.
    void close();
    quint16 port() const { return server_.serverPort(); }
    // rfc2217://127.0.0.1:PORT, the name a client opens.
    QString address() const;
    QString errorString() const { return server_.errorString(); }

    bool hasClient() const { return client_ != nullptr; }
    // Ends the client's connection from this end.
    void dropClient();

    // Data to the host; dropped while no client is in, held while the client has suspended it.
    void sendToHost(const QByteArray& bytes);
    // The modem inputs the host sees.
    void setCts(bool on);
    void setDsr(bool on);
    bool cts() const { return cts_; }
    bool dsr() const { return dsr_; }

    // What the host has set (the defaults until it does: 9600 8N1, RTS and DTR off).
    bool rts() const { return rts_; }
    bool dtr() const { return dtr_; }
    int baudRate() const { return int(baudRate_); }
    int dataBits() const { return dataSize_; }
    std::uint8_t parityCode() const { return parity_; }      // RFC 2217 numbering, 1 = none
    std::uint8_t stopSizeCode() const { return stopSize_; }  // 1 = one, 2 = two, 3 = 1.5
    std::uint8_t modemStateMask() const { return modemStateMask_; }

  signals:
    void clientConnected();
    void clientDisconnected();
    void bytesFromHost(const QByteArray& bytes);
    void rtsChanged(bool on);
    void dtrChanged(bool on);
    void baudRateChanged(int baud);

  private:
    void accept();
    void readable();
    void disconnected();
    void take(const Rfc2217::TelnetEvent& event);
    void takeComPort(const QByteArray& block);
    void takeControl(std::uint8_t value);
    void reply(Rfc2217::Command command, const QByteArray& value);
    void send(const QByteArray& raw);
    void notifyModemState(std::uint8_t changed, bool always);
    bool comPortAgreed() const;
    void setRts(bool on);
    void setDtr(bool on);
    void releaseClient();

    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    // Our calls into the client socket on the stack; outlives this object (see releaseClient()).
    std::shared_ptr<int> clientInUse_ = std::make_shared<int>(0);
    Rfc2217::TelnetReader reader_;
    Rfc2217::TelnetOptions options_{{}, {}};
    bool comPortAnnounced_ = false;
    bool suspended_ = false;  // the client asked us to hold data for it
    QByteArray held_;

    bool cts_ = false;
    bool dsr_ = false;
    bool rts_ = false;
    bool dtr_ = false;
    bool break_ = false;
    std::uint32_t baudRate_ = 9600;
    int dataSize_ = 8;
    std::uint8_t parity_ = Rfc2217::ParityNone;
    std::uint8_t stopSize_ = Rfc2217::StopSizeOne;
    std::uint8_t modemStateMask_ = 0xFF;
    std::uint8_t lineStateMask_ = 0;
};

}  // namespace korvalen::emu
