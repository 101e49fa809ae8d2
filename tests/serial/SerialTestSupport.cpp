/*
 * Gives serial tests a real peer on loopback TCP, either a Telnet server inside the test or a
 * Python server run as a child process. In the first, a connection goes through accept(), and each
 * chunk the client sends is recorded in readable(), cut into events and, if the script allows,
 * replied to by answer() through send(). These steps are signal handlers, so they run only while
 * the test processes events, as waitReal() does. The child process is tried on a fresh port each
 * time, and counts as started once its output names that port.
 */
#include "tests/serial/SerialTestSupport.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "clock/TickSource.h"
#include "clock/Wait.h"
#include "serial/SerialPort.h"

using namespace korvalen;

namespace R = Rfc2217;

// Events are processed and `done` is asked before the time is looked at, so even a `longest` of
// zero gives the condition one chance.
bool waitReal(const std::function<bool()>& done, std::chrono::milliseconds longest) {
    const auto deadline = std::chrono::steady_clock::now() + longest;
    for (;;) {
        processPendingEvents();
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // The 10 ms cap makes sure that a condition no event announces is asked again soon; with 3
        // ms left the cap is 3 ms.
        blockForEvents(std::min(left, std::chrono::milliseconds(10)));
    }
}

// Port 0 lets the system choose the number. The probe stops listening when it goes out of scope,
// which frees the port for the caller to bind.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Only a SerialPortError becomes a value; another exception type passes through to the test.
std::optional<std::string> openFailure(SerialPort& port) {
    try {
        port.open();
    } catch (const SerialPortError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<QByteArray>& value)
    : name_(name) {
    // old_ stays empty for a variable that was not set, so the destructor can tell that from one
    // set to an empty string. Objects for the same name must end in reverse order to bring back
    // the first state.
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (old_)
        qputenv(name_.constData(), *old_);
    else
        qunsetenv(name_.constData());
}

ScriptedTelnetPeer::ScriptedTelnetPeer(Script script) : script_(std::move(script)) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedTelnetPeer::accept);
}

QString ScriptedTelnetPeer::address() const {
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(server_.serverPort());
}

void ScriptedTelnetPeer::accept() {
    QTcpSocket* next = server_.nextPendingConnection();
    if (!next) return;
    if (client_) {  // one client at a time, like a real port server
        next->abort();
        next->deleteLater();
        return;
    }
    client_ = next;
    // A pending connection starts as a child of server_; from here on the peer owns it.
    client_->setParent(this);
    // Turns off the gathering of small writes, which would otherwise join the single bytes of
    // sendByteByByte().
    client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(client_, &QTcpSocket::readyRead, this, &ScriptedTelnetPeer::readable);
    if (!script_.greeting.isEmpty()) send(script_.greeting);
}

void ScriptedTelnetPeer::readable() {
    const QByteArray chunk = client_->readAll();
    received_ += chunk;
    for (const R::TelnetEvent& event : reader_.feed(chunk)) {
        // Recorded before the script is asked, so a peer told to stay silent still shows what the
        // client sent.
        events_.push_back(event);
        if (script_.answer) answer(event);
    }
}

void ScriptedTelnetPeer::answer(const R::TelnetEvent& event) {
    if (event.kind == R::TelnetEvent::Kind::Negotiation) {
        // A known option is agreed to and another refused: WILL gets DO or DONT, DO gets WILL or
        // WONT. WONT and DONT get no reply, so the two ends cannot answer each other forever.
        const bool known = event.option == R::OptionBinary ||
                           event.option == R::OptionSuppressGoAhead ||
                           (event.option == R::OptionComPort && script_.acceptComPort);
        if (event.verb == R::WILL) send(R::negotiation(known ? R::DO : R::DONT, event.option));
        if (event.verb == R::DO) send(R::negotiation(known ? R::WILL : R::WONT, event.option));
        return;
    }
    // The empty check must come before bytes[0] is read as the command.
    if (event.kind != R::TelnetEvent::Kind::Subnegotiation || event.option != R::OptionComPort ||
        event.bytes.isEmpty() || !script_.confirmSettings)
        return;
    const auto command = static_cast<std::uint8_t>(event.bytes[0]);
    const std::uint8_t reply = command + R::ServerReply;
    // The client's own value is not echoed here but replaced by the script's modem state;
    // `replies` is not consulted for this command.
    if (command == static_cast<std::uint8_t>(R::Command::NotifyModemState)) {
        send(R::comPortCommand(reply, QByteArray(1, char(script_.modemState))));
        return;
    }
    // Without an entry the value behind the command byte goes back unchanged, which confirms the
    // setting. An entry replaces only that value, so a test can have the peer report a setting
    // other than the one requested.
    const auto replaced = script_.replies.find(command);
    send(R::comPortCommand(
        reply, replaced != script_.replies.end() ? replaced->second : event.bytes.mid(1)));
}

void ScriptedTelnetPeer::send(const QByteArray& raw) {
    if (!client_) return;
    client_->write(raw);
    client_->flush();
}

void ScriptedTelnetPeer::sendByteByByte(const QByteArray& raw) {
    for (const char byte : raw) {
        send(QByteArray(1, byte));
        for (int pass = 0; pass < 3; ++pass) blockForEvents(std::chrono::milliseconds(2));
    }
}

// close() still sends what is already written before it disconnects, unlike the abort() used on a
// surplus client.
void ScriptedTelnetPeer::drop() {
    if (client_) client_->close();
}

PySerialServer::~PySerialServer() {
    kill();
}

// `why` must not be null: it is written on failure, and left alone on success.
bool PySerialServer::start(QString* why) {
    // The script imports the distribution's pyserial, which only the system's python3 sees.
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        *why = QStringLiteral("python3 is not installed");
        return false;
    }
    // Another program may take the free port before the server binds it: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freeLoopbackPort();
        log_.clear();
        // Python's error output lands in log_ too, and so in the reason given through `why`.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(python, {QString::fromLatin1(Script), QStringLiteral("-p"),
                                QString::number(port_), QStringLiteral("loop://")});
        const QByteArray ready = "TCP/IP port: " + QByteArray::number(port_);
        waitReal(
            [&] {
                log_ += process_.readAll();
                return log_.contains(ready) || process_.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(30));
        // The wait also ends when the process exits, so a failed bind need not cost the 30
        // seconds. Both checks are needed, as a server may print its line and then die.
        if (log_.contains(ready) && process_.state() == QProcess::Running) return true;
        kill();
    }
    *why = QStringLiteral("the server did not start: %1").arg(QString::fromUtf8(log_));
    return false;
}

void PySerialServer::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    // Waiting for the end lets start() use the same QProcess again, which refuses to start while a
    // child is running.
    process_.waitForFinished(10'000);
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values) bytes.append(char(value));
    return bytes;
}

// Takes only what is waiting now; bytes still on their way must be waited for first.
QByteArray readAll(SerialPort& port) {
    QByteArray bytes;
    while (port.bytesWaiting() > 0) bytes.append(char(port.readByte()));
    return bytes;
}
