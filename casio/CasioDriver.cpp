#include "casio/CasioDriver.h"

#include <QtGlobal>
#include <algorithm>
#include <exception>

#include "common/StopRequest.h"
#include "common/TickTimer.h"
#include "common/Wait.h"
#include "serial/SerialPort.h"
#include "serial/SerialPortFactory.h"

namespace korvalen {

namespace {

// The frame cutter runs at the first timer event after the burst that completes a frame: a zero
// interval fires as soon as the pending events are handled, without the millisecond a timer would
// add to every answer.
constexpr int ProcessTimerIntervalMs = 0;
// A port the system refuses is tried twice, 9 ticks (about 0.5 s) apart, for one that was busy
// only for a moment.
constexpr int OpenAttempts = 2;
constexpr int OpenRetryWaitTicks = 9;
// 36 ticks, about 2 s: the printer is given time to settle after its port opens (DTR raised)
// before it is asked for its identity.
constexpr int SettleWaitTicks = 36;

// The data-available count is a 16-bit value to the handler; a larger burst is handed over in
// pieces so that no byte stays behind unread.
constexpr int MaxTriggerCount = 0xFFFF;

}  // namespace

CasioDriver::CasioDriver(QObject* owner, DeviceMessages* messages, SerialPort* port,
                         PrinterType type)
    : QObject(owner), model_(&casioModel(type)) {
    setMessages(messages);
    state_.comNumber = 1;
    state_.baud = 38400;
    state_.parity = "N";
    state_.dataBits = 8;
    state_.stopBits = 1;
    cutTimer_ = new IntervalTimer(this, ProcessTimerIntervalMs);
    QObject::connect(cutTimer_, &IntervalTimer::timeout, this, &CasioDriver::onCutTimer);

    if (port) {
        port->setParent(this);
        port_ = port;
    } else {
        port_ = createSerialPort(this);
    }
    QObject::connect(port_, &SerialPort::dataAvailable, this, [this](int count) {
        SerialPort* source = port_;
        do {
            const int piece = std::clamp(count, 0, MaxTriggerCount);
            onBytesAvailable(source, static_cast<std::uint16_t>(piece));
            count -= piece;
        } while (count > 0);
    });
}

// The port and the timer are children: freeing the driver frees them, which closes the port.
CasioDriver::~CasioDriver() {
    if (cutTimer_) cutTimer_->setEnabled(false);
    if (port_) disconnect(port_, nullptr, this, nullptr);
}

void CasioDriver::setClock(TickSource& clock) {
    clock_ = &clock;
    port_->setClock(clock);
}

bool CasioDriver::openPort() {
    bool result = false;
    port_->setPortNumber(static_cast<std::uint16_t>(state_.comNumber));
    port_->setBaudRate(state_.baud);
    port_->setDataBits(state_.dataBits);
    port_->setStopBits(state_.stopBits);
    // Any other letter leaves the port's parity as it is.
    if (!state_.parity.isEmpty()) {
        switch (QChar::toUpper(static_cast<unsigned char>(state_.parity[0]))) {
            case 'E':
                port_->setParity(Parity::Even);
                break;
            case 'N':
                port_->setParity(Parity::None);
                break;
            case 'O':
                port_->setParity(Parity::Odd);
                break;
            default:
                break;
        }
    }

    int attempt = 1;
    do {
        bool raised = false;
        bool timedOut = false;
        try {
            port_->open();
        } catch (const SerialPortTimedOut&) {
            // Waited out in full: a second attempt would double the time the reason names.
            raised = timedOut = true;
        } catch (const std::exception&) {
            // The port keeps its reason (lastOpenError) for the window to read.
            raised = true;
        }
        if (raised) {
            state_.connectionState = ConnectionState::PortNotOpened;
            if (timedOut) break;
            waitTicks(clock(), OpenRetryWaitTicks);
        } else if (port_->isOpen()) {
            state_.connectionState = ConnectionState::Ready;
            result = true;
            port_->setRts(false);
            port_->setDtr(true);
        }
        ++attempt;
    } while (!result && attempt <= OpenAttempts);
    return result;
}

void CasioDriver::initializeDevice() {
    TickTimer settle;
    startTickTimer(clock(), settle, SettleWaitTicks);
    waitUntil(
        clock(), settle, [this] { return stopRequested(); }, ConditionSource::Events);
    processPendingEvents();
    state_.lastZ = -1;
    // The status command is sent only to a printer that told its identity.
    const bool answered = readSerialNumber() && readStatus();
    if (!answered)
        state_.connectionState = ConnectionState::NotInitialised;
    else
        casio_.signCountAtZ = state_.daySignatures;
}

Connection CasioDriver::connect() {
    Connection connection;
    connection.lineOpen = openPort();
    if (!connection.lineOpen) {
        connection.lineError = lineError();
        return connection;
    }
    initializeDevice();
    connection.answered =
        state_.connectionState == ConnectionState::Ready && !state_.serialNumber.isEmpty();
    connection.printer = {state_.serialNumber, state_.lastZ};
    connection.answeredModel = answeredModel_;
    connection.printerError = state_.lastError;
    connection.printerErrorText = state_.lastErrorText;
    return connection;
}

bool CasioDriver::stopRequested() const {
    return stop_ && stop_->requested();
}

bool CasioDriver::lineOpen() const {
    return port_->isOpen();
}

QString CasioDriver::lineError() const {
    return port_->lastOpenError();
}

void CasioDriver::closePort() {
    try {
        port_->close();
    } catch (const std::exception&) {
        // A port that fails to close is as good as closed to us.
    }
}

void CasioDriver::onBytesAvailable(SerialPort* source, std::uint16_t count) {
    // A count larger than what waits would otherwise read bytes that never came.
    for (int i = 0; i < count && source->bytesWaiting() > 0; ++i)
        receiver_.append(char(source->readByte()));
    // The line hands an answer on in pieces every few milliseconds; waking and running the
    // cutter for a piece that cannot end the frame is work for nothing.
    const qsizetype missing = receiver_.bytesMissing();
    const qsizetype threshold = awaitingAnswer_ ? missing : 1;
    source->setReadThreshold(int(std::clamp<qsizetype>(threshold, 1, MaxTriggerCount)));
    if (missing == 0) cutTimer_->setEnabled(true);
}

void CasioDriver::onCutTimer() {
    cutTimer_->setEnabled(false);
    receiver_.cutFrames();
}

}  // namespace korvalen
