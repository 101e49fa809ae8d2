#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <cstdint>
#include <memory>

#include "serial/Rfc2217Protocol.h"

class QTcpSocket;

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
    quint16 port() const { return FServer.serverPort(); }
    // rfc2217://127.0.0.1:PORT, the name a client opens.
    QString address() const;
    QString errorString() const { return FServer.errorString(); }

    bool hasClient() const { return FClient != nullptr; }
    // Ends the client's connection from this end.
    void dropClient();

    // Data to the host; dropped while no client is in, held while the client has suspended it.
    void sendToHost(const QByteArray& bytes);
    // The modem inputs the host sees.
    void setCts(bool on);
    void setDsr(bool on);
    bool cts() const { return FCts; }
    bool dsr() const { return FDsr; }

    // What the host has set (the defaults until it does: 9600 8N1, RTS and DTR off).
    bool rts() const { return FRts; }
    bool dtr() const { return FDtr; }
    int baudRate() const { return int(FBaudRate); }
    int dataBits() const { return FDataSize; }
    std::uint8_t parityCode() const { return FParity; }      // RFC 2217 numbering, 1 = none
    std::uint8_t stopSizeCode() const { return FStopSize; }  // 1 = one, 2 = two, 3 = 1.5
    std::uint8_t modemStateMask() const { return FModemStateMask; }

  signals:
    void clientConnected();
    void clientDisconnected();
    void bytesFromHost(const QByteArray& bytes);
    void rtsChanged(bool on);
    void dtrChanged(bool on);
    void baudRateChanged(int baud);

  private:
    void Accept();
    void Readable();
    void Disconnected();
    void Take(const Rfc2217::TelnetEvent& event);
    void TakeComPort(const QByteArray& block);
    void TakeControl(std::uint8_t value);
    void Reply(Rfc2217::Command command, const QByteArray& value);
    void Send(const QByteArray& raw);
    void NotifyModemState(std::uint8_t changed, bool always);
    bool ComPortAgreed() const;
    void SetRts(bool on);
    void SetDtr(bool on);
    void ReleaseClient();

    QTcpServer FServer;
    QTcpSocket* FClient = nullptr;
    // Our calls into the client socket on the stack; outlives this object (see ReleaseClient).
    std::shared_ptr<int> FClientInUse = std::make_shared<int>(0);
    Rfc2217::TelnetReader FReader;
    Rfc2217::TelnetOptions FOptions{{}, {}};
    bool FComPortAnnounced = false;
    bool FSuspended = false;  // the client asked us to hold data for it
    QByteArray FHeld;

    bool FCts = false;
    bool FDsr = false;
    bool FRts = false;
    bool FDtr = false;
    bool FBreak = false;
    std::uint32_t FBaudRate = 9600;
    int FDataSize = 8;
    std::uint8_t FParity = Rfc2217::ParityNone;
    std::uint8_t FStopSize = Rfc2217::StopSizeOne;
    std::uint8_t FModemStateMask = 0xFF;
    std::uint8_t FLineStateMask = 0;
};
