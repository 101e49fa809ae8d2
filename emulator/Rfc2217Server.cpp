#include "emulator/Rfc2217Server.h"

#include <QPointer>
#include <QTcpSocket>
#include <utility>

#include "serial/CallInProgress.h"

namespace R = Rfc2217;

namespace {

QByteArray OneByte(int value) {
    return QByteArray(1, char(value));
}

// A UART's receive buffer is finite too: data held for a suspended client beyond this is lost.
constexpr qsizetype MaxHeldBytes = 64 * 1024;

}  // namespace

Rfc2217Server::Rfc2217Server(QObject* parent) : QObject(parent) {
    connect(&FServer, &QTcpServer::newConnection, this, &Rfc2217Server::Accept);
}

Rfc2217Server::~Rfc2217Server() {
    ReleaseClient();
}

bool Rfc2217Server::listen(quint16 port) {
    return FServer.listen(QHostAddress::LocalHost, port);
}

void Rfc2217Server::close() {
    FServer.close();
    dropClient();
}

QString Rfc2217Server::address() const {
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(FServer.serverPort());
}

void Rfc2217Server::Accept() {
    while (QTcpSocket* next = FServer.nextPendingConnection()) {
        next->setParent(nullptr);
        if (FClient) {  // the port is taken, as a real port server's would be
            next->abort();
            delete next;
            continue;
        }
        FClient = next;
        FClient->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(FClient, &QTcpSocket::readyRead, this, &Rfc2217Server::Readable);
        connect(FClient, &QTcpSocket::disconnected, this, &Rfc2217Server::Disconnected);
        connect(FClient, &QAbstractSocket::errorOccurred, this, &Rfc2217Server::Disconnected);
        FReader = {};
        FOptions = R::TelnetOptions({R::OptionBinary, R::OptionSuppressGoAhead, R::OptionComPort},
                                    {R::OptionBinary, R::OptionSuppressGoAhead, R::OptionComPort});
        FComPortAnnounced = false;
        FSuspended = false;
        FHeld.clear();
        FModemStateMask = 0xFF;
        FLineStateMask = 0;
        // The client asks for the COM port option; binary mode we ask for ourselves.
        Send(FOptions.RequestLocal(R::OptionBinary) + FOptions.RequestRemote(R::OptionBinary));
        emit clientConnected();
        return;
    }
}

void Rfc2217Server::Readable() {
    CallInProgress use(FClientInUse);
    QPointer<Rfc2217Server> self(this);
    QTcpSocket* client = FClient;
    while (client && client->bytesAvailable() > 0) {
        for (const R::TelnetEvent& event : FReader.Feed(client->readAll())) {
            // A handler may drop the client or free the server: stop at once then.
            if (!self || FClient != client) return;
            if (event.kind == R::TelnetEvent::Kind::Data)
                emit bytesFromHost(event.bytes);
            else
                Take(event);
        }
        if (!self || FClient != client) return;
    }
}

void Rfc2217Server::Disconnected() {
    CallInProgress use(FClientInUse);
    dropClient();
}

void Rfc2217Server::dropClient() {
    if (!FClient) return;
    ReleaseClient();
    QPointer<Rfc2217Server> self(this);
    SetRts(false);
    if (self) SetDtr(false);
    if (self) emit clientDisconnected();
}

void Rfc2217Server::ReleaseClient() {
    if (!FClient) return;
    QTcpSocket* client = std::exchange(FClient, nullptr);
    client->disconnect(this);
    client->abort();
    // A socket whose own call or signal is on the stack is freed once that has returned.
    if (*FClientInUse > 0)
        client->deleteLater();
    else
        delete client;
    FSuspended = false;
    FHeld.clear();
}

bool Rfc2217Server::ComPortAgreed() const {
    return FOptions.RemoteOn(R::OptionComPort) || FOptions.LocalOn(R::OptionComPort);
}

void Rfc2217Server::Take(const R::TelnetEvent& event) {
    if (event.kind == R::TelnetEvent::Kind::Negotiation) {
        Send(FOptions.Receive(event.verb, event.option));
        // A client that has just taken up the option learns the modem lines at once.
        if (FClient && !FComPortAnnounced && ComPortAgreed()) {
            FComPortAnnounced = true;
            NotifyModemState(0, true);
        }
    } else if (event.kind == R::TelnetEvent::Kind::Subnegotiation &&
               event.option == R::OptionComPort) {
        TakeComPort(event.bytes);
    }
}

void Rfc2217Server::TakeComPort(const QByteArray& block) {
    if (block.isEmpty()) return;
    const auto command = static_cast<R::Command>(static_cast<std::uint8_t>(block[0]));
    const QByteArray value = block.mid(1);
    const int byte = value.isEmpty() ? -1 : int(static_cast<std::uint8_t>(value[0]));
    switch (command) {
        case R::Command::SetBaudRate: {
            // 0 asks for the current speed; anything else sets it.
            const std::uint32_t baud = R::BaudRateOf(value);
            const bool changed = baud != 0 && baud != FBaudRate;
            if (changed) FBaudRate = baud;
            Reply(command, R::BaudRateValue(FBaudRate));
            if (changed) emit baudRateChanged(int(FBaudRate));
            return;
        }
        case R::Command::SetDataSize:
            if (byte >= 5 && byte <= 8) FDataSize = byte;
            Reply(command, OneByte(FDataSize));
            return;
        case R::Command::SetParity:
            if (byte >= 1 && byte <= 5) FParity = std::uint8_t(byte);
            Reply(command, OneByte(FParity));
            return;
        case R::Command::SetStopSize:
            if (byte >= 1 && byte <= 3) FStopSize = std::uint8_t(byte);
            Reply(command, OneByte(FStopSize));
            return;
        case R::Command::SetControl:
            if (byte >= 0) TakeControl(std::uint8_t(byte));
            return;
        case R::Command::NotifyModemState:  // a client asking for the current state
            NotifyModemState(0, true);
            return;
        case R::Command::FlowControlSuspend:
            FSuspended = true;
            return;
        case R::Command::FlowControlResume:
            FSuspended = false;
            if (!FHeld.isEmpty()) Send(R::EscapeData(std::exchange(FHeld, {})));
            return;
        case R::Command::SetLineStateMask:
            if (byte < 0) return;
            FLineStateMask = std::uint8_t(byte);
            Reply(command, OneByte(byte));
            return;
        case R::Command::SetModemStateMask:
            if (byte < 0) return;
            FModemStateMask = std::uint8_t(byte);
            Reply(command, OneByte(byte));
            return;
        case R::Command::PurgeData:
            if (byte < 1 || byte > 3) return;
            if (byte != 2) FHeld.clear();  // 1 and 3 purge what waits for the client
            Reply(command, OneByte(byte));
            return;
        case R::Command::NotifyLineState:  // the server's to send; nothing to report here
            return;
    }
}

void Rfc2217Server::TakeControl(std::uint8_t value) {
    switch (value) {
        case 0:  // which flow control: none, and the emulated line offers no other
        case 1:
        case 2:
        case 3:
        case 17:
        case 18:
        case 19:
            Reply(R::Command::SetControl, OneByte(R::ControlNoFlowControl));
            return;
        case 4:
            Reply(R::Command::SetControl, OneByte(FBreak ? 5 : 6));
            return;
        case 5:
        case 6:
            FBreak = value == 5;
            Reply(R::Command::SetControl, OneByte(value));
            return;
        case 7:
            Reply(R::Command::SetControl, OneByte(FDtr ? R::ControlDtrOn : R::ControlDtrOff));
            return;
        case R::ControlDtrOn:
        case R::ControlDtrOff:
            Reply(R::Command::SetControl, OneByte(value));
            SetDtr(value == R::ControlDtrOn);
            return;
        case 10:
            Reply(R::Command::SetControl, OneByte(FRts ? R::ControlRtsOn : R::ControlRtsOff));
            return;
        case R::ControlRtsOn:
        case R::ControlRtsOff:
            Reply(R::Command::SetControl, OneByte(value));
            SetRts(value == R::ControlRtsOn);
            return;
        case 13:  // inbound flow control: none as well
        case 14:
        case 15:
        case 16:
            Reply(R::Command::SetControl, OneByte(14));
            return;
        default:
            return;
    }
}

void Rfc2217Server::Reply(R::Command command, const QByteArray& value) {
    Send(R::ComPortCommand(static_cast<std::uint8_t>(command) + R::ServerReply, value));
}

void Rfc2217Server::Send(const QByteArray& raw) {
    if (!FClient || raw.isEmpty()) return;
    CallInProgress use(FClientInUse);
    QTcpSocket* client = FClient;
    client->write(raw);
    if (FClient == client) client->flush();
}

// `changed` holds the delta bits of the lines that changed; a change is reported when the
// client's mask takes the line or its delta, `always` reports the state regardless.
void Rfc2217Server::NotifyModemState(std::uint8_t changed, bool always) {
    if (!FClient || !ComPortAgreed()) return;
    if (!always) {
        std::uint8_t touched = 0;
        if (changed & R::ModemDeltaCts) touched |= R::ModemCts | R::ModemDeltaCts;
        if (changed & R::ModemDeltaDsr) touched |= R::ModemDsr | R::ModemDeltaDsr;
        if ((touched & FModemStateMask) == 0) return;
    }
    const std::uint8_t state =
        (FCts ? R::ModemCts : 0) | (FDsr ? R::ModemDsr : 0) | (changed & 0x0F);
    Reply(R::Command::NotifyModemState, OneByte(state & FModemStateMask));
}

void Rfc2217Server::sendToHost(const QByteArray& bytes) {
    if (!FClient || bytes.isEmpty()) return;
    if (FSuspended) {
        FHeld += bytes.left(MaxHeldBytes - FHeld.size());
        return;
    }
    Send(R::EscapeData(bytes));
}

void Rfc2217Server::setCts(bool on) {
    if (FCts == on) return;
    FCts = on;
    NotifyModemState(R::ModemDeltaCts, false);
}

void Rfc2217Server::setDsr(bool on) {
    if (FDsr == on) return;
    FDsr = on;
    NotifyModemState(R::ModemDeltaDsr, false);
}

void Rfc2217Server::SetRts(bool on) {
    if (FRts == on) return;
    FRts = on;
    emit rtsChanged(on);
}

void Rfc2217Server::SetDtr(bool on) {
    if (FDtr == on) return;
    FDtr = on;
    emit dtrChanged(on);
}
