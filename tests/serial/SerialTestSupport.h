#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serial/Rfc2217Protocol.h"

using namespace korvalen;

namespace korvalen {
class SerialPort;
}

// The bytes of the given values, 0 to 255.
QByteArray bytes(std::initializer_list<int> values);

// Every byte the port has received and not yet handed out.
QByteArray readAll(SerialPort& port);

// Processes events on the real clock until `done` holds or `longest` has passed; true when `done`
// ended it. For waits on a real peer; the limit only keeps a broken run from hanging.
bool waitReal(const std::function<bool()>& done,
              std::chrono::milliseconds longest = std::chrono::seconds(10));

// A loopback TCP port that nothing listens on at the moment of asking.
quint16 freeLoopbackPort();

// The message of the SerialPortError that port.open() throws, or nothing when it opens.
std::optional<std::string> openFailure(SerialPort& port);

// Sets (or, given nothing, unsets) an environment variable for the life of the object and puts
// the old state back.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::optional<QByteArray>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    QByteArray name_;
    std::optional<QByteArray> old_;
};

// What a ScriptedTelnetPeer does.
struct TelnetPeerScript {
    bool answer = true;           // false: takes the connection and never says a word
    bool acceptComPort = true;    // false: answers WILL COM-PORT-OPTION with DONT
    bool confirmSettings = true;  // false: never answers a COM port command
    QByteArray greeting;          // sent as soon as the client is in
    std::map<std::uint8_t, QByteArray> replies;  // reply value per command instead of an echo
    std::uint8_t modemState = Rfc2217::ModemCts | Rfc2217::ModemDsr;
};

// A network port server that a test scripts: it listens on a free loopback port, takes one
// client, records every byte the client sends and answers as told, byte-exact.
class ScriptedTelnetPeer final : public QObject {
    Q_OBJECT

  public:
    using Script = TelnetPeerScript;

    explicit ScriptedTelnetPeer(Script script = {});

    QString address() const;
    bool hasClient() const { return client_ != nullptr; }
    // Everything the client sent, as it came.
    const QByteArray& received() const { return received_; }
    // The same, cut into Telnet events.
    const std::vector<Rfc2217::TelnetEvent>& events() const { return events_; }
    Script& rules() { return script_; }

    void send(const QByteArray& raw);
    // One byte per write, each given time to arrive on its own.
    void sendByteByByte(const QByteArray& raw);
    // Closes the client's connection from this end.
    void drop();

  private:
    void accept();
    void readable();
    void answer(const Rfc2217::TelnetEvent& event);

    Script script_;
    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    Rfc2217::TelnetReader reader_;
    QByteArray received_;
    std::vector<Rfc2217::TelnetEvent> events_;
};

// pyserial's RFC 2217 port manager in front of its loop:// port (data echoes back, RTS shows as
// CTS, DTR as DSR), run by tests/serial/rfc2217_peer.py as a child process on a free loopback
// port. Only this process is started and stopped.
class PySerialServer {
  public:
    static constexpr const char* Script = KORVALEN_SOURCE_DIR "/tests/serial/rfc2217_peer.py";

    PySerialServer() = default;
    ~PySerialServer();
    PySerialServer(const PySerialServer&) = delete;
    PySerialServer& operator=(const PySerialServer&) = delete;

    // Starts the server and waits until it listens; false with the reason in `why` otherwise.
    bool start(QString* why);
    // Ends the server at once, as a crash or a pulled cable would.
    void kill();
    QString address() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port_); }

  private:
    QProcess process_;
    QByteArray log_;
    quint16 port_ = 0;
};
