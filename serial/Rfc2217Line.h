#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "common/TickTimer.h"
#include "serial/ReceivedBytes.h"
#include "serial/Rfc2217Protocol.h"
#include "serial/SerialPort.h"

class QTcpSocket;

// A serial port on a network port server, reached as rfc2217://HOST:PORT (Telnet COM Port
// Control, RFC 2217). open() connects, agrees on binary mode and the COM port option and has the
// server confirm the line settings, processing events all the while; the modem inputs follow the
// server's notifications. A dropped connection turns the port closed and raises lineLost.
class Rfc2217Line final : public SerialPort {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds DefaultOpenTimeout{5000};

    explicit Rfc2217Line(const QString& address, QObject* parent = nullptr);
    ~Rfc2217Line() override;

    // The longest open() may take to connect, negotiate and have the settings confirmed.
    void setOpenTimeout(std::chrono::milliseconds timeout) { FOpenTimeout = timeout; }

    void open() override;
    void close() override;
    bool isOpen() const override { return FState == State::Open; }
    void setRts(bool on) override;
    void setDtr(bool on) override;
    bool cts() const override { return isOpen() && FCts; }
    bool dsr() const override { return isOpen() && FDsr; }
    int bytesWaiting() const override { return FReceived.Waiting(); }
    std::uint8_t readByte() override;
    void write(const QByteArray& bytes) override;

  private:
    enum class State { Closed, Connecting, Negotiating, Configuring, Open };

    void Connected();
    void Readable();
    void Failed(const QString& reason);
    void Take(const Rfc2217::TelnetEvent& event);
    void TakeComPort(const QByteArray& block);
    bool Send(const QByteArray& raw);
    void SendControl(std::uint8_t value);
    void ReleaseSocket();
    void AwaitOpenStep(const TickTimer& timer, std::uint64_t attempt,
                       const std::function<bool()>& reached, const QString& timeoutReason);
    void CheckConfirmedSettings();
    [[noreturn]] void FailOpen(const QString& reason);
    QString Reason(const QString& what) const;
    QString TimeoutText() const;

    QString FAddress;
    std::chrono::milliseconds FOpenTimeout = DefaultOpenTimeout;
    State FState = State::Closed;
    QTcpSocket* FSocket = nullptr;
    // How many of our calls into the socket are on the stack; the count outlives this object
    // so a handler that frees the port mid-call leaves the socket to be freed later.
    std::shared_ptr<int> FSocketInUse = std::make_shared<int>(0);
    std::uint64_t FAttempt = 0;  // bumped by every open and close, so a stale open notices
    QString FFailure;            // why the connection ended
    Rfc2217::TelnetReader FReader;
    Rfc2217::TelnetOptions FOptions{{}, {}};
    std::map<std::uint8_t, QByteArray> FServerReplies;  // last server reply per command
    ReceivedBytes FReceived;
    bool FCts = false;
    bool FDsr = false;
};
