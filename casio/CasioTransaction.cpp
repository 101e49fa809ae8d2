#include <exception>

#include "casio/TCasioFP500DM.h"
#include "common/TickTimer.h"
#include "common/Wait.h"
#include "serial/SerialPort.h"

namespace {

QByteArray Bytes(std::initializer_list<unsigned char> bytes) {
    QByteArray result;
    result.reserve(qsizetype(bytes.size()));
    for (unsigned char byte : bytes) result.append(char(byte));
    return result;
}

// Control fields of the frames of a transaction.
const QByteArray SingleFrameControl = Bytes({0x00, 0x01, 0x00, 0x01});
const QByteArray BlockCommandControl = Bytes({0x00, 0x02, 0x00, 0x81});
const QByteArray FirstBlockControl = Bytes({0x04, 0x01, 0x03, 0x00, 0x01});
const QByteArray NextBlockControl = Bytes({0x04, 0x01, 0x03, 0x00, 0x00});
const QByteArray EndOfDataControl = Bytes({0x04, 0x00, 0x03, 0x00, 0x80});
const QByteArray ClosingControl = Bytes({0x05, 0x00, 0x04, 0x00, 0x81});
const QByteArray PollControl = Bytes({0x03, 0x00, 0x03, 0x00, 0x81});

constexpr int PauseTicks = 1;
constexpr qsizetype EndMarkIndex = 12;    // byte 13 of a poll answer
constexpr qsizetype BlockDataIndex = 14;  // byte 15: the block's data, up to the checksum
constexpr char EndMark = char(0x80);

}  // namespace

CommandClass CommandClassOf(const QByteArray& command) {
    if (command.isEmpty()) return CommandClass::None;
    switch (command[0]) {
        case 'B':
        case 'F':
        case 'K':
        case 'M':
        case 'S':
        case 'T':
        case 'U':
        case 'X':
        case 'Y':
        case 'Z':
            return CommandClass::SingleFrame;
        case 'H':
            return CommandClass::BlockWrite;
        case 'I':
        case 'L':
        case 'N':
            return CommandClass::BlockRead;
        default:
            return CommandClass::None;
    }
}

bool TCasioFP500DM::SendFrame(Transaction& transaction, const QByteArray& ControlField,
                              const QByteArray& CommandText, const QByteArray& Data,
                              int& HeadLength) {
    const QByteArray frame =
        BuildFrame(ControlField, CommandText, Data, transaction.Sequence, HeadLength);
    transaction.HeadLength = HeadLength;

    bool answered = false;
    int attempt = 0;
    do {
        FFrameReceived = false;
        ComPort->write(frame);
        TickTimer timer;
        StartTickTimer(timer, AnswerWaitTicks);
        WaitUntil(
            timer, [this] { return FFrameReceived; }, ConditionSource::Events);
        answered = FFrameReceived;
        ++attempt;
    } while (!answered && attempt <= MaxRetries);

    if (answered) {
        // A damaged frame cut behind the answer in the same burst is not the answer.
        FLastFrame = FAnswerFrame;
        FLastCommTime = Now();
    }
    return answered;
}

bool TCasioFP500DM::ExecuteCommand(const QByteArray& Cmd, const QByteArray& Data) {
    if (Cmd.isEmpty()) return false;
    // Own copies: the waits run handlers that may change what the caller's references point at.
    const QByteArray command = Cmd;
    const QByteArray data = Data;
    const CommandClass commandClass = CommandClassOf(command);
    Transaction transaction;

    // Lets go of the line; a wait for CTS to drop that runs out is no error.
    const auto release = [this] {
        ComPort->setRts(false);
        TickTimer timer;
        StartTickTimer(timer, ReleaseWaitTicks);
        WaitUntil(timer, [this] { return !ComPort->cts(); });
    };

    // Everything after the line claim; false as soon as a frame goes unanswered.
    const auto run = [&]() -> bool {
        WaitTicks(PauseTicks);
        ComPort->setRts(true);
        TickTimer lineTimer;
        StartTickTimer(lineTimer, LineWaitTicks);
        WaitUntil(lineTimer, [this] { return ComPort->cts(); });
        if (!ComPort->cts()) return false;

        int headLength = 0;
        if (!SendFrame(transaction, {}, {}, {}, headLength)) return false;

        switch (commandClass) {
            case CommandClass::SingleFrame:
                if (!SendFrame(transaction, SingleFrameControl, "w" + command, data, headLength))
                    return false;
                // Answered is success; what the printer reported stays in FDeviceError.
                ParseResponseStatus(1, headLength, command);
                return true;

            case CommandClass::BlockWrite: {
                if (!SendFrame(transaction, BlockCommandControl, "w" + command, {}, headLength))
                    return false;
                ParseResponseStatus(1, headLength, command);
                if (FDeviceError != 0) return false;
                for (qsizetype pos = 0; pos < data.size(); pos += BlockSize) {
                    QByteArray block = data.mid(pos, BlockSize);
                    block.append(BlockSize - block.size(), char(0x00));
                    const QByteArray& control = pos == 0 ? FirstBlockControl : NextBlockControl;
                    if (!SendFrame(transaction, control, "w" + block, {}, headLength)) return false;
                }
                if (!SendFrame(transaction, EndOfDataControl, "w", {}, headLength)) return false;
                return SendFrame(transaction, ClosingControl, QByteArray("w\0", 2), {}, headLength);
            }

            case CommandClass::BlockRead: {
                if (!SendFrame(transaction, BlockCommandControl, "r" + command, data, headLength))
                    return false;
                FResponseData.clear();
                for (;;) {
                    if (!SendFrame(transaction, PollControl, {}, {}, headLength)) return false;
                    const QByteArray answer = FLastFrame;
                    if (answer.size() <= EndMarkIndex) return false;
                    if (answer[EndMarkIndex] == EndMark) break;
                    if (answer.size() > BlockDataIndex + 1)
                        FResponseData.append(
                            answer.mid(BlockDataIndex, answer.size() - BlockDataIndex - 1));
                    emit ReadProgress(FResponseData.size(), FExpectedReadSize);
                }
                return SendFrame(transaction, ClosingControl, QByteArray("r\0", 2), {}, headLength);
            }

            case CommandClass::None:
                return false;
        }
        return false;
    };

    bool result = false;
    try {
        result = run();
    } catch (...) {
        // The line is let go before the port's failure reaches the caller.
        try {
            release();
        } catch (...) {
        }
        throw;
    }
    release();
    return result;
}
