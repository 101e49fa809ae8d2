#include "casio/TCasioFP500DM.h"

#include <QtGlobal>
#include <algorithm>
#include <exception>

#include "common/Wait.h"
#include "serial/SerialPort.h"
#include "serial/SerialPortFactory.h"

namespace {

// The frame cutter runs at the first timer event after a burst of received data: a zero interval
// fires as soon as the pending events are handled, without the millisecond a timer would add to
// every answer.
constexpr int ProcessTimerIntervalMs = 0;
constexpr int OpenAttempts = 2;
constexpr int OpenRetryWaitTicks = 9;
constexpr int SettleWaitTicks = 36;  // about two seconds for the printer to settle

// The data-available count is a 16-bit value to the handler; a larger burst is handed over in
// pieces so that no byte stays behind unread.
constexpr int MaxTriggerCount = 0xFFFF;

}  // namespace

TCasioFP500DM::TCasioFP500DM(QObject* owner, DeviceMessages* messages, SerialPort* port)
    : TDigitalSignDM(owner, messages) {
    ProcessTimer = new TIntervalTimer(this, ProcessTimerIntervalMs);
    connect(ProcessTimer, &TIntervalTimer::timeout, this, &TCasioFP500DM::ProcessTimerTimer);

    if (port) {
        port->setParent(this);
        ComPort = port;
    } else {
        ComPort = CreateSerialPort(this);
    }
    connect(ComPort, &SerialPort::dataAvailable, this, [this](int count) {
        SerialPort* source = ComPort;
        do {
            const int piece = std::clamp(count, 0, MaxTriggerCount);
            ComPortTriggerAvail(source, static_cast<std::uint16_t>(piece));
            count -= piece;
        } while (count > 0);
    });
}

// The port and the timer are children: freeing the driver frees them, which closes the port.
TCasioFP500DM::~TCasioFP500DM() {
    if (ProcessTimer) ProcessTimer->setEnabled(false);
    if (ComPort) disconnect(ComPort, nullptr, this, nullptr);
}

void TCasioFP500DM::DataModuleCreate() {
    TDigitalSignDM::DataModuleCreate();
}

void TCasioFP500DM::SetDefaults() {
    TDigitalSignDM::SetDefaults();
    FComNumber = 1;
    FBaud = 38400;
    FParity = "N";
    FDataBits = 8;
    FStopBits = 1;
}

bool TCasioFP500DM::OpenPort() {
    bool result = false;
    ComPort->setPortNumber(static_cast<std::uint16_t>(FComNumber));
    ComPort->setBaudRate(FBaud);
    ComPort->setDataBits(FDataBits);
    ComPort->setStopBits(FStopBits);
    // Any other letter leaves the port's parity as it is.
    if (!FParity.isEmpty()) {
        switch (QChar::toUpper(static_cast<unsigned char>(FParity[0]))) {
            case 'E':
                ComPort->setParity(Parity::Even);
                break;
            case 'N':
                ComPort->setParity(Parity::None);
                break;
            case 'O':
                ComPort->setParity(Parity::Odd);
                break;
            default:
                break;
        }
    }

    int attempt = 1;
    do {
        bool raised = false;
        try {
            ComPort->open();
        } catch (const std::exception&) {
            // The port keeps its reason (lastOpenError) for the window to read.
            raised = true;
        }
        if (raised) {
            FConnectionState = csPortNotOpened;
            WaitTicks(OpenRetryWaitTicks);
        } else if (ComPort->isOpen()) {
            FConnectionState = csReady;
            result = true;
            ComPort->setRts(false);
            ComPort->setDtr(true);
        }
        ++attempt;
    } while (!result && attempt <= OpenAttempts);
    return result;
}

bool TCasioFP500DM::InitializeDevice() {
    WaitTicks(SettleWaitTicks);
    ProcessPendingEvents();
    FLastZ = -1;
    // The status command is sent only to a printer that told its identity.
    const bool answered = ReadSerialNumber() && ReadStatus();
    if (!answered)
        FConnectionState = csNotInitialised;
    else
        FSignCountAtZ = FDaySignatures;
    return true;
}

bool TCasioFP500DM::CheckConnection() {
    if (!ComPort->dsr()) return false;
    FLastCommTime = Now();
    // 4 is never assigned; it counts as a device that still needs initialising.
    if (FConnectionState == csNotInitialised || FConnectionState == 4)
        return ReadSerialNumber() && ReadStatus();
    ParseResponseStatus(0, 0, "-");
    return true;
}

bool TCasioFP500DM::ClosePort() {
    try {
        ComPort->close();
    } catch (const std::exception&) {
        // A port that fails to close is as good as closed to us.
    }
    return true;
}
