#include "serial/Rfc2217Line.h"

#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "common/Wait.h"
#include "serial/CallInProgress.h"

namespace R = Rfc2217;

namespace {

std::uint8_t ParityValue(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return R::ParityOdd;
        case Parity::Even:
            return R::ParityEven;
        case Parity::None:
            break;
    }
    return R::ParityNone;
}

QByteArray OneByte(std::uint8_t value) {
    return QByteArray(1, char(value));
}

constexpr std::uint8_t ReplyCode(R::Command command) {
    return static_cast<std::uint8_t>(command) + R::ServerReply;
}

}  // namespace

Rfc2217Line::Rfc2217Line(const QString& address, QObject* parent)
    : SerialPort(parent), FAddress(address) {}

Rfc2217Line::~Rfc2217Line() {
    ReleaseSocket();
}

QString Rfc2217Line::Reason(const QString& what) const {
    return QStringLiteral("%1: %2").arg(FAddress, what);
}

QString Rfc2217Line::TimeoutText() const {
    return QStringLiteral("%1 s").arg(QString::number(FOpenTimeout.count() / 1000.0, 'g', 3));
}

void Rfc2217Line::open() {
    if (FState == State::Open) return;
    if (FState != State::Closed)
        throw SerialPortError(Reason("the port is being opened").toStdString());

    const QUrl url(FAddress, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("rfc2217") || url.host().isEmpty() ||
        url.port() <= 0 || !(url.path().isEmpty() || url.path() == QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        FailOpen(Reason("not a network port address of the form rfc2217://HOST:PORT"));
    if (baudRate() <= 0) FailOpen(Reason(QStringLiteral("%1 bit/s cannot be set").arg(baudRate())));
    if (dataBits() < 5 || dataBits() > 8)
        FailOpen(Reason(QStringLiteral("%1 data bits cannot be set").arg(dataBits())));
    if (stopBits() != 1 && stopBits() != 2)
        FailOpen(Reason(QStringLiteral("%1 stop bits cannot be set").arg(stopBits())));

    const std::uint64_t attempt = ++FAttempt;
    FReceived.Clear();
    FCts = false;
    FDsr = false;
    FFailure.clear();
    FReader = {};
    FOptions = R::TelnetOptions({R::OptionBinary, R::OptionSuppressGoAhead, R::OptionComPort},
                                {R::OptionBinary, R::OptionSuppressGoAhead, R::OptionComPort});
    FServerReplies.clear();

    FSocket = new QTcpSocket;
    QTcpSocket* socket = FSocket;
    connect(socket, &QTcpSocket::readyRead, this, &Rfc2217Line::Readable);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
        CallInProgress use(FSocketInUse);
        Failed(socket->errorString());
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        CallInProgress use(FSocketInUse);
        Failed(QStringLiteral("the server closed the connection"));
    });
    FState = State::Connecting;

    TickTimer timer;
    const auto ticks = (FOpenTimeout.count() + TickMilliseconds - 1) / TickMilliseconds;
    StartTickTimer(timer, std::int32_t(std::clamp<std::int64_t>(ticks, 1, MaxTimerTicks)));
    {
        CallInProgress use(FSocketInUse);
        socket->connectToHost(url.host(), quint16(url.port()));
    }
    AwaitOpenStep(
        timer, attempt, [this] { return FSocket->state() == QAbstractSocket::ConnectedState; },
        Reason(QStringLiteral("no connection within %1").arg(TimeoutText())));

    // Every write goes out at once: the driver times its handshake in milliseconds.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FState = State::Negotiating;
    Send(FOptions.RequestLocal(R::OptionComPort) + FOptions.RequestLocal(R::OptionBinary) +
         FOptions.RequestRemote(R::OptionBinary));
    AwaitOpenStep(
        timer, attempt,
        [this] {
            return FOptions.LocalOn(R::OptionComPort) || FOptions.LocalRefused(R::OptionComPort);
        },
        Reason(QStringLiteral("the server did not take up the COM port option within %1")
                   .arg(TimeoutText())));
    if (!FOptions.LocalOn(R::OptionComPort))
        FailOpen(Reason("the server refuses the COM port option"));

    // The modem state is asked for before the settings, so its answer is in when they are.
    FState = State::Configuring;
    Send(R::ComPortCommand(
             R::Command::SetModemStateMask,
             OneByte(R::ModemCts | R::ModemDsr | R::ModemDeltaCts | R::ModemDeltaDsr)) +
         R::ComPortCommand(R::Command::NotifyModemState) +
         R::ComPortCommand(R::Command::SetControl, OneByte(R::ControlNoFlowControl)) +
         R::ComPortCommand(R::Command::SetBaudRate, R::BaudRateValue(std::uint32_t(baudRate()))) +
         R::ComPortCommand(R::Command::SetDataSize, OneByte(std::uint8_t(dataBits()))) +
         R::ComPortCommand(R::Command::SetParity, OneByte(ParityValue(parity()))) +
         R::ComPortCommand(R::Command::SetStopSize,
                           OneByte(stopBits() == 2 ? R::StopSizeTwo : R::StopSizeOne)));
    AwaitOpenStep(
        timer, attempt,
        [this] {
            for (const R::Command command : {R::Command::SetBaudRate, R::Command::SetDataSize,
                                             R::Command::SetParity, R::Command::SetStopSize})
                if (!FServerReplies.contains(ReplyCode(command))) return false;
            return true;
        },
        Reason(QStringLiteral("the server did not confirm the line settings within %1")
                   .arg(TimeoutText())));
    CheckConfirmedSettings();

    FState = State::Open;
    setLastOpenError({});
    // Bytes that came during the set-up are announced from the event loop, like any others.
    if (bytesWaiting() > 0)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isOpen() && bytesWaiting() > 0) emit dataAvailable(bytesWaiting());
            },
            Qt::QueuedConnection);
}

void Rfc2217Line::AwaitOpenStep(const TickTimer& timer, std::uint64_t attempt,
                                const std::function<bool()>& reached,
                                const QString& timeoutReason) {
    QPointer<Rfc2217Line> self(this);
    const bool ended = WaitUntil(timer, [&] {
        return !self || FAttempt != attempt || FState == State::Closed || reached();
    });
    if (!self) throw SerialPortError("the network port was freed while it was being opened");
    if (FAttempt != attempt)
        throw SerialPortError(
            Reason("the port was closed while it was being opened").toStdString());
    if (FState == State::Closed) FailOpen(FFailure);
    if (!ended) FailOpen(timeoutReason);
}

void Rfc2217Line::CheckConfirmedSettings() {
    const auto reply = [this](R::Command command) { return FServerReplies[ReplyCode(command)]; };
    const auto byteOf = [](const QByteArray& value) {
        return value.size() == 1 ? int(std::uint8_t(value[0])) : -1;
    };
    const std::uint32_t baud = R::BaudRateOf(reply(R::Command::SetBaudRate));
    if (baud != std::uint32_t(baudRate()))
        FailOpen(Reason(
            QStringLiteral("the server keeps %1 bit/s instead of %2").arg(baud).arg(baudRate())));
    const int dataSize = byteOf(reply(R::Command::SetDataSize));
    if (dataSize != dataBits())
        FailOpen(Reason(QStringLiteral("the server keeps %1 data bits instead of %2")
                            .arg(dataSize)
                            .arg(dataBits())));
    if (byteOf(reply(R::Command::SetParity)) != ParityValue(parity()))
        FailOpen(Reason("the server does not take the parity"));
    const int stopSize = byteOf(reply(R::Command::SetStopSize));
    if (stopSize != (stopBits() == 2 ? R::StopSizeTwo : R::StopSizeOne))
        FailOpen(Reason(QStringLiteral("the server does not take %1 stop bits").arg(stopBits())));
}

void Rfc2217Line::FailOpen(const QString& reason) {
    ReleaseSocket();
    FState = State::Closed;
    FCts = false;
    FDsr = false;
    setLastOpenError(reason);
    throw SerialPortError(reason.toStdString());
}

void Rfc2217Line::close() {
    ++FAttempt;
    ReleaseSocket();
    FState = State::Closed;
    FCts = false;
    FDsr = false;
    FFailure.clear();
}

void Rfc2217Line::ReleaseSocket() {
    if (!FSocket) return;
    QTcpSocket* socket = std::exchange(FSocket, nullptr);
    socket->disconnect(this);
    socket->abort();
    // A socket whose own call or signal is on the stack is freed once that has returned.
    if (*FSocketInUse > 0)
        socket->deleteLater();
    else
        delete socket;
}

void Rfc2217Line::Failed(const QString& reason) {
    if (!FSocket) return;
    const bool wasOpen = FState == State::Open;
    FFailure = Reason(reason);
    ReleaseSocket();
    FState = State::Closed;
    FCts = false;
    FDsr = false;
    if (wasOpen)
        QMetaObject::invokeMethod(
            this, [this, lost = FFailure] { emit lineLost(lost); }, Qt::QueuedConnection);
}

bool Rfc2217Line::Send(const QByteArray& raw) {
    if (!FSocket) return false;
    if (raw.isEmpty()) return true;
    CallInProgress use(FSocketInUse);
    QTcpSocket* socket = FSocket;
    if (socket->write(raw) != raw.size()) {
        Failed(socket->errorString());
        return false;
    }
    socket->flush();
    return FSocket == socket;
}

void Rfc2217Line::Readable() {
    CallInProgress use(FSocketInUse);
    bool arrived = false;
    while (FSocket && FSocket->bytesAvailable() > 0) {
        const QByteArray chunk = FSocket->readAll();
        for (const R::TelnetEvent& event : FReader.Feed(chunk)) {
            if (event.kind == R::TelnetEvent::Kind::Data) {
                FReceived.Append(event.bytes);
                arrived = true;
            } else {
                Take(event);
            }
        }
    }
    if (arrived && FState == State::Open) emit dataAvailable(bytesWaiting());
}

void Rfc2217Line::Take(const R::TelnetEvent& event) {
    if (event.kind == R::TelnetEvent::Kind::Negotiation)
        Send(FOptions.Receive(event.verb, event.option));
    else if (event.kind == R::TelnetEvent::Kind::Subnegotiation && event.option == R::OptionComPort)
        TakeComPort(event.bytes);
}

void Rfc2217Line::TakeComPort(const QByteArray& block) {
    if (block.isEmpty()) return;
    const auto command = static_cast<std::uint8_t>(block[0]);
    const QByteArray value = block.mid(1);
    if (command == ReplyCode(R::Command::NotifyModemState)) {
        if (value.isEmpty()) return;
        const auto state = static_cast<std::uint8_t>(value[0]);
        FCts = (state & R::ModemCts) != 0;
        FDsr = (state & R::ModemDsr) != 0;
    } else if (command > R::ServerReply) {
        FServerReplies[command] = value;
    }
}

void Rfc2217Line::SendControl(std::uint8_t value) {
    if (FState != State::Open) return;
    // Asking for the modem state straight after shows a peer's answer to RTS or DTR at once,
    // even on a server that looks at its lines only now and then.
    Send(R::ComPortCommand(R::Command::SetControl, OneByte(value)) +
         R::ComPortCommand(R::Command::NotifyModemState));
}

void Rfc2217Line::setRts(bool on) {
    SendControl(on ? R::ControlRtsOn : R::ControlRtsOff);
}

void Rfc2217Line::setDtr(bool on) {
    SendControl(on ? R::ControlDtrOn : R::ControlDtrOff);
}

std::uint8_t Rfc2217Line::readByte() {
    return FReceived.Take();
}

void Rfc2217Line::write(const QByteArray& bytes) {
    if (FState != State::Open) {
        const QString reason = FFailure.isEmpty() ? Reason("the port is not open") : FFailure;
        throw SerialPortError(reason.toStdString());
    }
    if (!Send(R::EscapeData(bytes))) throw SerialPortError(FFailure.toStdString());
}
