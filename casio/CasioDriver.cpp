#include "casio/CasioDriver.h"

#include <QtGlobal>
#include <algorithm>
#include <exception>

#include "clock/TickTimer.h"
#include "clock/Wait.h"
#include "common/StopRequest.h"
#include "serial/SerialPort.h"
#include "serial/SerialPortFactory.h"

namespace korvalen {

namespace {

// A port the system refuses is tried twice, 9 ticks (about 0.5 s) apart, for one that was busy
// only for a moment.
constexpr int OpenAttempts = 2;
constexpr int OpenRetryWaitTicks = 9;
// 36 ticks, about 2 s: the printer is given time to settle after its port opens (DTR raised)
// before it is asked for its identity.
constexpr int SettleWaitTicks = 36;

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
    if (port) {
        port->setParent(this);
        port_ = port;
    } else {
        port_ = createSerialPort(this);
    }
    line_ = new CasioLine(*port_, this);
    QObject::connect(line_, &CasioLine::readProgress, this, &CasioDriver::readProgress);
}

// The port and the line are children: freeing the driver frees them, which closes the port. The
// line goes first, while the port it listens to is still there.
CasioDriver::~CasioDriver() {
    delete line_;
    if (port_) disconnect(port_, nullptr, this, nullptr);
}

void CasioDriver::setClock(TickSource& clock) {
    clock_ = &clock;
    port_->setClock(clock);
    line_->setClock(clock);
}

void CasioDriver::setStopRequest(const StopRequest* stop) {
    stop_ = stop;
    line_->setStopRequest(stop);
}

void CasioDriver::setRecorder(ExchangeRecorder* recorder) {
    line_->setRecorder(recorder);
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

}  // namespace korvalen
