#include "serial/Rfc2217Line.h"

#include <sys/socket.h>

#include <QPointer>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "clock/Wait.h"
#include "serial/CallInProgress.h"

namespace korvalen {

namespace R = Rfc2217;

namespace {

std::uint8_t parityValue(Parity parity) {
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

QByteArray oneByte(std::uint8_t value) {
    return QByteArray(1, char(value));
}

// Far below the socket's receive buffer, which caps the mark at half its size.
constexpr int MaxReadThreshold = 1024;

// What one turn of the event loop takes from the socket: PiecesPerTurn pieces of ReadPiece bytes.
constexpr qint64 ReadPiece = 4096;
constexpr int PiecesPerTurn = 16;
// Qt's buffer in front of the socket: what it does not hold waits in the system's buffers, and a
// peer that sends faster than we read is held back by the connection itself.
constexpr qint64 SocketReadBuffer = 64 * 1024;
// Data the line hands on between two of our writes. What the printer sends is an answer to what
// was written, at most a frame, so more than the bytes waiting may hold is a flood: dropped until
// the next write, so that however fast a server floods, a reader that keeps every byte until its
// next write never holds more.
constexpr qsizetype MaxDataBetweenWrites = ReceivedBytes::MaxWaiting;
// Answers to the peer's option requests that may wait unsent: a peer that keeps asking and never
// reads gets no more, instead of a queue that grows with its requests.
constexpr qint64 MaxUnsentAnswers = 64 * 1024;

constexpr std::uint8_t replyCode(R::Command command) {
    return static_cast<std::uint8_t>(command) + R::ServerReply;
}

}  // namespace

Rfc2217Line::Rfc2217Line(const QString& address, QObject* parent)
    : SerialPort(parent), address_(address) {}

Rfc2217Line::~Rfc2217Line() {
    releaseSocket();
}

QString Rfc2217Line::portReason(const QString& what) const {
    return QStringLiteral("%1: %2").arg(address_, what);
}

QString Rfc2217Line::timeoutText() const {
    return QStringLiteral("%1 s").arg(QString::number(openTimeout_.count() / 1000.0, 'g', 3));
}

void Rfc2217Line::open() {
    if (state_ == State::Open) return;
    if (state_ != State::Closed)
        throw SerialPortError(portReason("the port is being opened").toStdString());

    const QUrl url(address_, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("rfc2217") || url.host().isEmpty() ||
        url.port() <= 0 || !(url.path().isEmpty() || url.path() == QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        failOpen(portReason("not a network port address of the form rfc2217://HOST:PORT"));
    if (baudRate() <= 0)
        failOpen(portReason(QStringLiteral("%1 bit/s cannot be set").arg(baudRate())));
    if (dataBits() < 5 || dataBits() > 8)
        failOpen(portReason(QStringLiteral("%1 data bits cannot be set").arg(dataBits())));
    if (stopBits() != 1 && stopBits() != 2)
        failOpen(portReason(QStringLiteral("%1 stop bits cannot be set").arg(stopBits())));

    const std::uint64_t attempt = ++attempt_;
    received_.clear();
    cts_ = false;
    dsr_ = false;
    failure_.clear();
    reader_ = {};
    dataSinceWrite_ = 0;
    answers_.clear();
    answered_.reset();
    options_ = R::TelnetOptions({R::OptionBinary, R::OptionSuppressGoAhead, R::OptionComPort},
                                {R::OptionBinary, R::OptionSuppressGoAhead, R::OptionComPort});
    serverReplies_.clear();
    readThreshold_ = 1;

    socket_ = new QTcpSocket;
    QTcpSocket* socket = socket_;
    socket->setReadBufferSize(SocketReadBuffer);
    connect(socket, &QTcpSocket::readyRead, this, &Rfc2217Line::readable);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
        CallInProgress use(socketInUse_);
        failed(socket->errorString());
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        CallInProgress use(socketInUse_);
        failed(QStringLiteral("the server closed the connection"));
    });
    state_ = State::Connecting;

    TickTimer timer;
    const auto ticks = (openTimeout_.count() + TickMilliseconds - 1) / TickMilliseconds;
    startTickTimer(clock(), timer, std::int32_t(std::clamp<std::int64_t>(ticks, 1, MaxTimerTicks)));
    {
        CallInProgress use(socketInUse_);
        socket->connectToHost(url.host(), quint16(url.port()));
    }
    awaitOpenStep(
        timer, attempt, [this] { return socket_->state() == QAbstractSocket::ConnectedState; },
        portReason(QStringLiteral("no connection within %1").arg(timeoutText())));

    // Every write goes out at once: the driver times its handshake in milliseconds.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    state_ = State::Negotiating;
    send(options_.requestLocal(R::OptionComPort) + options_.requestLocal(R::OptionBinary) +
         options_.requestRemote(R::OptionBinary));
    awaitOpenStep(
        timer, attempt,
        [this] {
            return options_.localOn(R::OptionComPort) || options_.localRefused(R::OptionComPort);
        },
        portReason(QStringLiteral("the server did not take up the COM port option within %1")
                       .arg(timeoutText())));
    if (!options_.localOn(R::OptionComPort))
        failOpen(portReason("the server refuses the COM port option"));

    // The modem state is asked for before the settings, so its answer is in when they are.
    state_ = State::Configuring;
    send(R::comPortCommand(
             R::Command::SetModemStateMask,
             oneByte(R::ModemCts | R::ModemDsr | R::ModemDeltaCts | R::ModemDeltaDsr)) +
         R::comPortCommand(R::Command::NotifyModemState) +
         R::comPortCommand(R::Command::SetControl, oneByte(R::ControlNoFlowControl)) +
         R::comPortCommand(R::Command::SetBaudRate, R::baudRateValue(std::uint32_t(baudRate()))) +
         R::comPortCommand(R::Command::SetDataSize, oneByte(std::uint8_t(dataBits()))) +
         R::comPortCommand(R::Command::SetParity, oneByte(parityValue(parity()))) +
         R::comPortCommand(R::Command::SetStopSize,
                           oneByte(stopBits() == 2 ? R::StopSizeTwo : R::StopSizeOne)));
    awaitOpenStep(
        timer, attempt,
        [this] {
            for (const R::Command command : {R::Command::SetBaudRate, R::Command::SetDataSize,
                                             R::Command::SetParity, R::Command::SetStopSize})
                if (!serverReplies_.contains(replyCode(command))) return false;
            return true;
        },
        portReason(QStringLiteral("the server did not confirm the line settings within %1")
                       .arg(timeoutText())));
    checkConfirmedSettings();

    state_ = State::Open;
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

void Rfc2217Line::awaitOpenStep(const TickTimer& timer, std::uint64_t attempt,
                                const std::function<bool()>& reached,
                                const QString& timeoutReason) {
    QPointer<Rfc2217Line> self(this);
    const bool ended = waitUntil(clock(), timer, [&] {
        return !self || attempt_ != attempt || state_ == State::Closed || reached();
    });
    if (!self) throw SerialPortError("the network port was freed while it was being opened");
    if (attempt_ != attempt)
        throw SerialPortError(
            portReason("the port was closed while it was being opened").toStdString());
    if (state_ == State::Closed) failOpen(failure_);
    if (!ended) failOpen(timeoutReason, OpenFailure::TimedOut);
}

void Rfc2217Line::checkConfirmedSettings() {
    const auto reply = [this](R::Command command) { return serverReplies_[replyCode(command)]; };
    const auto byteOf = [](const QByteArray& value) {
        return value.size() == 1 ? int(std::uint8_t(value[0])) : -1;
    };
    const std::uint32_t baud = R::baudRateOf(reply(R::Command::SetBaudRate));
    if (baud != std::uint32_t(baudRate()))
        failOpen(portReason(
            QStringLiteral("the server keeps %1 bit/s instead of %2").arg(baud).arg(baudRate())));
    const int dataSize = byteOf(reply(R::Command::SetDataSize));
    if (dataSize != dataBits())
        failOpen(portReason(QStringLiteral("the server keeps %1 data bits instead of %2")
                                .arg(dataSize)
                                .arg(dataBits())));
    if (byteOf(reply(R::Command::SetParity)) != parityValue(parity()))
        failOpen(portReason("the server does not take the parity"));
    const int stopSize = byteOf(reply(R::Command::SetStopSize));
    if (stopSize != (stopBits() == 2 ? R::StopSizeTwo : R::StopSizeOne))
        failOpen(
            portReason(QStringLiteral("the server does not take %1 stop bits").arg(stopBits())));
}

void Rfc2217Line::failOpen(const QString& reason, OpenFailure failure) {
    releaseSocket();
    state_ = State::Closed;
    cts_ = false;
    dsr_ = false;
    setLastOpenError(reason);
    if (failure == OpenFailure::TimedOut) throw SerialPortTimedOut(reason.toStdString());
    throw SerialPortError(reason.toStdString());
}

void Rfc2217Line::close() {
    ++attempt_;
    releaseSocket();
    state_ = State::Closed;
    cts_ = false;
    dsr_ = false;
    failure_.clear();
}

void Rfc2217Line::releaseSocket() {
    if (!socket_) return;
    QTcpSocket* socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort();
    // A socket whose own call or signal is on the stack is freed once that has returned.
    if (*socketInUse_ > 0)
        socket->deleteLater();
    else
        delete socket;
}

void Rfc2217Line::failed(const QString& reason) {
    if (!socket_) return;
    const bool wasOpen = state_ == State::Open;
    failure_ = portReason(reason);
    releaseSocket();
    state_ = State::Closed;
    cts_ = false;
    dsr_ = false;
    if (wasOpen)
        QMetaObject::invokeMethod(
            this, [this, lost = failure_] { emit lineLost(lost); }, Qt::QueuedConnection);
}

bool Rfc2217Line::send(const QByteArray& raw) {
    if (!socket_) return false;
    if (raw.isEmpty()) return true;
    CallInProgress use(socketInUse_);
    QTcpSocket* socket = socket_;
    if (socket->write(raw) != raw.size()) {
        failed(socket->errorString());
        return false;
    }
    socket->flush();
    return socket_ == socket;
}

void Rfc2217Line::readable() {
    CallInProgress use(socketInUse_);
    char piece[ReadPiece];
    bool arrived = false;
    for (int taken = 0; taken < PiecesPerTurn && socket_; ++taken) {
        const qint64 count = socket_->read(piece, ReadPiece);
        if (count <= 0) break;
        pieceData_.resize(0);
        reader_.feed(QByteArrayView(piece, count), *this);
        if (!pieceData_.isEmpty()) {
            received_.append(pieceData_);
            arrived = true;
        }
        sendAnswers();
    }
    // The rest waits for the next turn; the socket announces nothing it already holds.
    if (socket_ && socket_->bytesAvailable() > 0 && !readingOnLater_) {
        readingOnLater_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                readingOnLater_ = false;
                readable();
            },
            Qt::QueuedConnection);
    }
    // Last: a handler may close or free this port.
    if (arrived && state_ == State::Open) emit dataAvailable(bytesWaiting());
}

void Rfc2217Line::data(QByteArrayView bytes) {
    const qsizetype room = MaxDataBetweenWrites - dataSinceWrite_;
    if (room <= 0) return;
    bytes = bytes.first(std::min(bytes.size(), room));
    dataSinceWrite_ += bytes.size();
    pieceData_.append(bytes);
}

void Rfc2217Line::negotiation(std::uint8_t verb, std::uint8_t option) {
    const QByteArray answer = options_.receive(verb, option);
    if (answer.size() != 3) return;
    const std::size_t key = std::size_t(std::uint8_t(answer[1]) - R::WILL) * 256 + option;
    if (answered_.test(key)) return;
    answered_.set(key);
    answers_ += answer;
}

void Rfc2217Line::sendAnswers() {
    if (answers_.isEmpty()) return;
    // A peer that keeps asking and does not read gets no more answers than a socket's worth.
    if (socket_ && socket_->bytesToWrite() <= MaxUnsentAnswers) send(answers_);
    answers_.resize(0);
    answered_.reset();
}

void Rfc2217Line::subnegotiation(std::uint8_t option, QByteArrayView block) {
    if (option != R::OptionComPort || block.isEmpty()) return;
    const auto command = static_cast<std::uint8_t>(block[0]);
    const QByteArrayView value = block.sliced(1);
    if (command == replyCode(R::Command::NotifyModemState)) {
        if (value.isEmpty()) return;
        const auto state = static_cast<std::uint8_t>(value[0]);
        cts_ = (state & R::ModemCts) != 0;
        dsr_ = (state & R::ModemDsr) != 0;
    } else if (command > R::ServerReply) {
        serverReplies_[command] = value.toByteArray();
    }
}

void Rfc2217Line::sendControl(std::uint8_t value) {
    if (state_ != State::Open) return;
    // Asking for the modem state straight after shows a peer's answer to RTS or DTR at once,
    // even on a server that looks at its lines only now and then.
    send(R::comPortCommand(R::Command::SetControl, oneByte(value)) +
         R::comPortCommand(R::Command::NotifyModemState));
}

void Rfc2217Line::setRts(bool on) {
    sendControl(on ? R::ControlRtsOn : R::ControlRtsOff);
}

void Rfc2217Line::setDtr(bool on) {
    sendControl(on ? R::ControlDtrOn : R::ControlDtrOff);
}

std::uint8_t Rfc2217Line::readByte() {
    return received_.take();
}

void Rfc2217Line::setReadThreshold(int bytes) {
    // Raw bytes are never fewer than the data they carry (IAC is doubled, notifications add),
    // so the mark never holds back bytes the reader could use; a closed connection still wakes.
    bytes = std::clamp(bytes, 1, MaxReadThreshold);
    if (!socket_ || state_ != State::Open || bytes == readThreshold_) return;
    const int descriptor = int(socket_->socketDescriptor());
    if (descriptor < 0) return;
    if (::setsockopt(descriptor, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0)
        readThreshold_ = bytes;
}

void Rfc2217Line::write(const QByteArray& bytes) {
    if (state_ != State::Open) {
        const QString reason = failure_.isEmpty() ? portReason("the port is not open") : failure_;
        throw SerialPortError(reason.toStdString());
    }
    dataSinceWrite_ = 0;
    if (!send(R::escapeData(bytes))) throw SerialPortError(failure_.toStdString());
}

}  // namespace korvalen
