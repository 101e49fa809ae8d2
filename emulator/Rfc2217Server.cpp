#include "emulator/Rfc2217Server.h"

#include <QPointer>
#include <QTcpSocket>
#include <utility>

#include "serial/CallInProgress.h"

namespace korvalen::emu {

namespace R = Rfc2217;

namespace {

QByteArray oneByte(int value) {
    return QByteArray(1, char(value));
}

// A UART's receive buffer is finite too: data held for a suspended client beyond this is lost.
constexpr qsizetype MaxHeldBytes = 64 * 1024;

}  // namespace

Rfc2217Server::Rfc2217Server(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &Rfc2217Server::accept);
}

Rfc2217Server::~Rfc2217Server() {
    releaseClient();
}

bool Rfc2217Server::listen(quint16 port) {
    return server_.listen(QHostAddress::LocalHost, port);
}

void Rfc2217Server::close() {
    server_.close();
    dropClient();
}

QString Rfc2217Server::address() const {
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(server_.serverPort());
}

void Rfc2217Server::accept() {
    while (QTcpSocket* next = server_.nextPendingConnection()) {
        next->setParent(nullptr);
        if (client_) {  // the port is taken, as a real port server's would be
            next->abort();
            delete next;
            continue;
        }
        client_ = next;
        client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(client_, &QTcpSocket::readyRead, this, &Rfc2217Server::readable);
        connect(client_, &QTcpSocket::disconnected, this, &Rfc2217Server::disconnected);
        connect(client_, &QAbstractSocket::errorOccurred, this, &Rfc2217Server::disconnected);
        reader_ = {};
        options_ = R::TelnetOptions({R::OptionBinary, R::OptionSuppressGoAhead, R::OptionComPort},
                                    {R::OptionBinary, R::OptionSuppressGoAhead, R::OptionComPort});
        comPortAnnounced_ = false;
        suspended_ = false;
        held_.clear();
        modemStateMask_ = 0xFF;
        lineStateMask_ = 0;
        // The client asks for the COM port option; binary mode we ask for ourselves.
        send(options_.requestLocal(R::OptionBinary) + options_.requestRemote(R::OptionBinary));
        emit clientConnected();
        return;
    }
}

void Rfc2217Server::readable() {
    CallInProgress use(clientInUse_);
    QPointer<Rfc2217Server> self(this);
    QTcpSocket* client = client_;
    while (client && client->bytesAvailable() > 0) {
        for (const R::TelnetEvent& event : reader_.feed(client->readAll())) {
            // A handler may drop the client or free the server: stop at once then.
            if (!self || client_ != client) return;
            if (event.kind == R::TelnetEvent::Kind::Data)
                emit bytesFromHost(event.bytes);
            else
                take(event);
        }
        if (!self || client_ != client) return;
    }
}

void Rfc2217Server::disconnected() {
    CallInProgress use(clientInUse_);
    dropClient();
}

void Rfc2217Server::dropClient() {
    if (!client_) return;
    releaseClient();
    QPointer<Rfc2217Server> self(this);
    setRts(false);
    if (self) setDtr(false);
    if (self) emit clientDisconnected();
}

void Rfc2217Server::releaseClient() {
    if (!client_) return;
    QTcpSocket* client = std::exchange(client_, nullptr);
    client->disconnect(this);
    client->abort();
    // A socket whose own call or signal is on the stack is freed once that has returned.
    if (*clientInUse_ > 0)
        client->deleteLater();
    else
        delete client;
    suspended_ = false;
    held_.clear();
}

bool Rfc2217Server::comPortAgreed() const {
    return options_.remoteOn(R::OptionComPort) || options_.localOn(R::OptionComPort);
}

void Rfc2217Server::take(const R::TelnetEvent& event) {
    if (event.kind == R::TelnetEvent::Kind::Negotiation) {
        send(options_.receive(event.verb, event.option));
        // A client that has just taken up the option learns the modem lines at once.
        if (client_ && !comPortAnnounced_ && comPortAgreed()) {
            comPortAnnounced_ = true;
            notifyModemState(0, true);
        }
    } else if (event.kind == R::TelnetEvent::Kind::Subnegotiation &&
               event.option == R::OptionComPort) {
        takeComPort(event.bytes);
    }
}

void Rfc2217Server::takeComPort(const QByteArray& block) {
    if (block.isEmpty()) return;
    const auto command = static_cast<R::Command>(static_cast<std::uint8_t>(block[0]));
    const QByteArray value = block.mid(1);
    const int byte = value.isEmpty() ? -1 : int(static_cast<std::uint8_t>(value[0]));
    switch (command) {
        case R::Command::SetBaudRate: {
            // 0 asks for the current speed; anything else sets it.
            const std::uint32_t baud = R::baudRateOf(value);
            const bool changed = baud != 0 && baud != baudRate_;
            if (changed) baudRate_ = baud;
            reply(command, R::baudRateValue(baudRate_));
            if (changed) emit baudRateChanged(int(baudRate_));
            return;
        }
        case R::Command::SetDataSize:
            if (byte >= 5 && byte <= 8) dataSize_ = byte;
            reply(command, oneByte(dataSize_));
            return;
        case R::Command::SetParity:
            if (byte >= 1 && byte <= 5) parity_ = std::uint8_t(byte);
            reply(command, oneByte(parity_));
            return;
        case R::Command::SetStopSize:
            if (byte >= 1 && byte <= 3) stopSize_ = std::uint8_t(byte);
            reply(command, oneByte(stopSize_));
            return;
        case R::Command::SetControl:
            if (byte >= 0) takeControl(std::uint8_t(byte));
            return;
        case R::Command::NotifyModemState:  // a client asking for the current state
            notifyModemState(0, true);
            return;
        case R::Command::FlowControlSuspend:
            suspended_ = true;
            return;
        case R::Command::FlowControlResume:
            suspended_ = false;
            if (!held_.isEmpty()) send(R::escapeData(std::exchange(held_, {})));
            return;
        case R::Command::SetLineStateMask:
            if (byte < 0) return;
            lineStateMask_ = std::uint8_t(byte);
            reply(command, oneByte(byte));
            return;
        case R::Command::SetModemStateMask:
            if (byte < 0) return;
            modemStateMask_ = std::uint8_t(byte);
            reply(command, oneByte(byte));
            return;
        case R::Command::PurgeData:
            if (byte < 1 || byte > 3) return;
            if (byte != 2) held_.clear();  // 1 and 3 purge what waits for the client
            reply(command, oneByte(byte));
            return;
        case R::Command::NotifyLineState:  // the server's to send; nothing to report here
            return;
    }
}

void Rfc2217Server::takeControl(std::uint8_t value) {
    switch (value) {
        case 0:  // which flow control: none, and the emulated line offers no other
        case 1:
        case 2:
        case 3:
        case 17:
        case 18:
        case 19:
            reply(R::Command::SetControl, oneByte(R::ControlNoFlowControl));
            return;
        case 4:
            reply(R::Command::SetControl, oneByte(break_ ? 5 : 6));
            return;
        case 5:
        case 6:
            break_ = value == 5;
            reply(R::Command::SetControl, oneByte(value));
            return;
        case 7:
            reply(R::Command::SetControl, oneByte(dtr_ ? R::ControlDtrOn : R::ControlDtrOff));
            return;
        case R::ControlDtrOn:
        case R::ControlDtrOff:
            reply(R::Command::SetControl, oneByte(value));
            setDtr(value == R::ControlDtrOn);
            return;
        case 10:
            reply(R::Command::SetControl, oneByte(rts_ ? R::ControlRtsOn : R::ControlRtsOff));
            return;
        case R::ControlRtsOn:
        case R::ControlRtsOff:
            reply(R::Command::SetControl, oneByte(value));
            setRts(value == R::ControlRtsOn);
            return;
        case 13:  // inbound flow control: none as well
        case 14:
        case 15:
        case 16:
            reply(R::Command::SetControl, oneByte(14));
            return;
        default:
            return;
    }
}

void Rfc2217Server::reply(R::Command command, const QByteArray& value) {
    send(R::comPortCommand(static_cast<std::uint8_t>(command) + R::ServerReply, value));
}

void Rfc2217Server::send(const QByteArray& raw) {
    if (!client_ || raw.isEmpty()) return;
    CallInProgress use(clientInUse_);
    QTcpSocket* client = client_;
    client->write(raw);
    if (client_ == client) client->flush();
}

// `changed` holds the delta bits of the lines that changed; a change is reported when the
// client's mask takes the line or its delta, `always` reports the state regardless.
void Rfc2217Server::notifyModemState(std::uint8_t changed, bool always) {
    if (!client_ || !comPortAgreed()) return;
    if (!always) {
        std::uint8_t touched = 0;
        if (changed & R::ModemDeltaCts) touched |= R::ModemCts | R::ModemDeltaCts;
        if (changed & R::ModemDeltaDsr) touched |= R::ModemDsr | R::ModemDeltaDsr;
        if ((touched & modemStateMask_) == 0) return;
    }
    const std::uint8_t state =
        (cts_ ? R::ModemCts : 0) | (dsr_ ? R::ModemDsr : 0) | (changed & 0x0F);
    reply(R::Command::NotifyModemState, oneByte(state & modemStateMask_));
}

void Rfc2217Server::sendToHost(const QByteArray& bytes) {
    if (!client_ || bytes.isEmpty()) return;
    if (suspended_) {
        held_ += bytes.left(MaxHeldBytes - held_.size());
        return;
    }
    send(R::escapeData(bytes));
}

void Rfc2217Server::setCts(bool on) {
    if (cts_ == on) return;
    cts_ = on;
    notifyModemState(R::ModemDeltaCts, false);
}

void Rfc2217Server::setDsr(bool on) {
    if (dsr_ == on) return;
    dsr_ = on;
    notifyModemState(R::ModemDeltaDsr, false);
}

void Rfc2217Server::setRts(bool on) {
    if (rts_ == on) return;
    rts_ = on;
    emit rtsChanged(on);
}

void Rfc2217Server::setDtr(bool on) {
    if (dtr_ == on) return;
    dtr_ = on;
    emit dtrChanged(on);
}

}  // namespace korvalen::emu
