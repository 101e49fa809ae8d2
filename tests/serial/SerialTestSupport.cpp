#include "tests/serial/SerialTestSupport.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "common/TickSource.h"
#include "common/Wait.h"
#include "serial/SerialPort.h"

namespace R = Rfc2217;

bool WaitReal(const std::function<bool()>& done, std::chrono::milliseconds longest) {
    const auto deadline = std::chrono::steady_clock::now() + longest;
    for (;;) {
        ProcessPendingEvents();
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        BlockForEvents(std::min(left, std::chrono::milliseconds(10)));
    }
}

quint16 FreeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

std::optional<std::string> OpenFailure(SerialPort& port) {
    try {
        port.open();
    } catch (const SerialPortError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<QByteArray>& value)
    : FName(name) {
    if (qEnvironmentVariableIsSet(name)) FOld = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (FOld)
        qputenv(FName.constData(), *FOld);
    else
        qunsetenv(FName.constData());
}

ScriptedTelnetPeer::ScriptedTelnetPeer(Script script) : FScript(std::move(script)) {
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, &ScriptedTelnetPeer::Accept);
}

QString ScriptedTelnetPeer::Address() const {
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(FServer.serverPort());
}

void ScriptedTelnetPeer::Accept() {
    QTcpSocket* next = FServer.nextPendingConnection();
    if (!next) return;
    if (FClient) {  // one client at a time, like a real port server
        next->abort();
        next->deleteLater();
        return;
    }
    FClient = next;
    FClient->setParent(this);
    FClient->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(FClient, &QTcpSocket::readyRead, this, &ScriptedTelnetPeer::Readable);
    if (!FScript.greeting.isEmpty()) Send(FScript.greeting);
}

void ScriptedTelnetPeer::Readable() {
    const QByteArray chunk = FClient->readAll();
    FReceived += chunk;
    for (const R::TelnetEvent& event : FReader.Feed(chunk)) {
        FEvents.push_back(event);
        if (FScript.answer) Answer(event);
    }
}

void ScriptedTelnetPeer::Answer(const R::TelnetEvent& event) {
    if (event.kind == R::TelnetEvent::Kind::Negotiation) {
        const bool known = event.option == R::OptionBinary ||
                           event.option == R::OptionSuppressGoAhead ||
                           (event.option == R::OptionComPort && FScript.acceptComPort);
        if (event.verb == R::WILL) Send(R::Negotiation(known ? R::DO : R::DONT, event.option));
        if (event.verb == R::DO) Send(R::Negotiation(known ? R::WILL : R::WONT, event.option));
        return;
    }
    if (event.kind != R::TelnetEvent::Kind::Subnegotiation || event.option != R::OptionComPort ||
        event.bytes.isEmpty() || !FScript.confirmSettings)
        return;
    const auto command = static_cast<std::uint8_t>(event.bytes[0]);
    const std::uint8_t reply = command + R::ServerReply;
    if (command == static_cast<std::uint8_t>(R::Command::NotifyModemState)) {
        Send(R::ComPortCommand(reply, QByteArray(1, char(FScript.modemState))));
        return;
    }
    const auto replaced = FScript.replies.find(command);
    Send(R::ComPortCommand(
        reply, replaced != FScript.replies.end() ? replaced->second : event.bytes.mid(1)));
}

void ScriptedTelnetPeer::Send(const QByteArray& raw) {
    if (!FClient) return;
    FClient->write(raw);
    FClient->flush();
}

void ScriptedTelnetPeer::SendByteByByte(const QByteArray& raw) {
    for (const char byte : raw) {
        Send(QByteArray(1, byte));
        for (int pass = 0; pass < 3; ++pass) BlockForEvents(std::chrono::milliseconds(2));
    }
}

void ScriptedTelnetPeer::Drop() {
    if (FClient) FClient->close();
}

bool PySerialServer::Installed() {
    return QFileInfo::exists(QString::fromLatin1(Script));
}

PySerialServer::~PySerialServer() {
    Kill();
}

bool PySerialServer::Start(QString* why) {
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
        FPort = FreeLoopbackPort();
        FLog.clear();
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(python, {QString::fromLatin1(Script), QStringLiteral("-p"),
                                QString::number(FPort), QStringLiteral("loop://")});
        const QByteArray ready = "TCP/IP port: " + QByteArray::number(FPort);
        WaitReal(
            [&] {
                FLog += FProcess.readAll();
                return FLog.contains(ready) || FProcess.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(30));
        if (FLog.contains(ready) && FProcess.state() == QProcess::Running) return true;
        Kill();
    }
    *why = QStringLiteral("the server did not start: %1").arg(QString::fromLocal8Bit(FLog));
    return false;
}

void PySerialServer::Kill() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.kill();
    FProcess.waitForFinished(10'000);
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values) bytes.append(char(value));
    return bytes;
}

QByteArray ReadAll(SerialPort& port) {
    QByteArray bytes;
    while (port.bytesWaiting() > 0) bytes.append(char(port.readByte()));
    return bytes;
}
