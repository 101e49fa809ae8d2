#pragma once

#include <QString>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "clock/TickTimer.h"
#include "serial/ReceivedBytes.h"
#include "serial/Rfc2217Protocol.h"
#include "serial/SerialPort.h"

class QTcpSocket;

namespace korvalen {

// A serial port on a network port server, reached as rfc2217://HOST:PORT (Telnet COM Port
// Control, RFC 2217). open() connects, agrees on binary mode and the COM port option and has the
// server confirm the line settings, processing events all the while; the modem inputs follow the
// server's notifications. A dropped connection turns the port closed and raises lineLost.
// What the server sends is taken in pieces of bounded size, a bounded number per turn of the event
// loop, so a server that floods the line (data, notifications, requests) costs bounded memory and
// leaves the driver's waits and timers their turn; data found between notifications is announced
// at the end of each turn. Between two writes at most ReceivedBytes::MaxWaiting bytes of data are
// handed on; the rest of a flood is dropped.
class Rfc2217Line final : public SerialPort, private Rfc2217::TelnetSink {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds DefaultOpenTimeout{5000};

    explicit Rfc2217Line(const QString& address, QObject* parent = nullptr);
    ~Rfc2217Line() override;

    // The longest open() may take to connect, negotiate and have the settings confirmed.
    void setOpenTimeout(std::chrono::milliseconds timeout) { openTimeout_ = timeout; }

    void open() override;
    void close() override;
    bool isOpen() const override { return state_ == State::Open; }
    void setRts(bool on) override;
    void setDtr(bool on) override;
    bool cts() const override { return isOpen() && cts_; }
    bool dsr() const override { return isOpen() && dsr_; }
    int bytesWaiting() const override { return received_.waiting(); }
    std::uint8_t readByte() override;
    void write(const QByteArray& bytes) override;
    // Kept by the socket as its low-water mark: the process is not woken for fewer bytes.
    void setReadThreshold(int bytes) override;

  private:
    enum class State { Closed, Connecting, Negotiating, Configuring, Open };

    void connected();
    void readable();
    void failed(const QString& reason);
    void data(QByteArrayView bytes) override;
    void negotiation(std::uint8_t verb, std::uint8_t option) override;
    void subnegotiation(std::uint8_t option, QByteArrayView bytes) override;
    void sendAnswers();
    bool send(const QByteArray& raw);
    void sendControl(std::uint8_t value);
    void releaseSocket();
    void awaitOpenStep(const TickTimer& timer, std::uint64_t attempt,
                       const std::function<bool()>& reached, const QString& timeoutReason);
    void checkConfirmedSettings();
    // A time-out is thrown as SerialPortTimedOut, so that the caller does not wait it out twice.
    enum class OpenFailure { Refused, TimedOut };
    [[noreturn]] void failOpen(const QString& reason, OpenFailure failure = OpenFailure::Refused);
    QString portReason(const QString& what) const;
    QString timeoutText() const;

    QString address_;
    std::chrono::milliseconds openTimeout_ = DefaultOpenTimeout;
    State state_ = State::Closed;
    QTcpSocket* socket_ = nullptr;
    // How many of our calls into the socket are on the stack; the count outlives this object
    // so a handler that frees the port mid-call leaves the socket to be freed later.
    std::shared_ptr<int> socketInUse_ = std::make_shared<int>(0);
    std::uint64_t attempt_ = 0;  // bumped by every open and close, so a stale open notices
    QString failure_;            // why the connection ended
    Rfc2217::TelnetReader reader_;
    Rfc2217::TelnetOptions options_{{}, {}};
    std::map<std::uint8_t, QByteArray> serverReplies_;  // last server reply per command
    ReceivedBytes received_;
    QByteArray pieceData_;           // the data of the piece being taken
    qsizetype dataSinceWrite_ = 0;   // data handed on since our last write
    QByteArray answers_;             // what the piece's option requests are owed, sent after it
    std::bitset<4 * 256> answered_;  // each answer once per piece, however often it is asked for
    bool readingOnLater_ = false;    // the socket's next pieces are queued for the next turn
    bool cts_ = false;
    bool dsr_ = false;
    int readThreshold_ = 1;  // the low-water mark the socket has now
};

}  // namespace korvalen
