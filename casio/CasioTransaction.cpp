// How errors travel through the driver and the read:
// - Results. A transaction returns false when the line was not claimed, a frame went unanswered
//   or a stop was requested; the printer's own answer (its status and error code) stays in the
//   device state. The fiscal-memory reads turn both into a value: the records, or a
//   DeviceFailure (lastFailure: stopped, the printer's error, or no readable answer).
// - Device messages. What the printer reports of itself (paper end, a Z report due, a status
//   flag that rose) is shown through DeviceMessages as its answer is read.
// - Notes. A field of a fiscal-memory record that does not convert reads as 0 and comes back as a
//   note with the records; it is never shown from here.
// - What the user is told of a read is decided once, by readFailureMessage, for the window and
//   korvalen-read alike.
// - Exceptions. Only the port throws: SerialPortError once a write is refused because its line
//   is gone. The transaction lets go of the line and passes it on; the device's thread and
//   korvalen-read catch it at their edge and report the line as lost. Nothing else here throws.
#include <QScopeGuard>
#include <algorithm>
#include <exception>
#include <utility>

#include "casio/CasioDriver.h"
#include "casio/CasioFrames.h"
#include "casio/CasioStatusTexts.h"
#include "common/CasioLink.h"
#include "device/ExchangeRecorder.h"
#include "common/TickTimer.h"
#include "common/Wait.h"
#include "serial/SerialPort.h"

namespace korvalen {

namespace {

// Control fields of the frames of a transaction.
const QByteArray SingleFrameControl = controlField(LinkControl::SingleCommand);
const QByteArray BlockCommandControl = controlField(LinkControl::BlockCommand);
const QByteArray FirstBlockControl = controlField(LinkControl::FirstBlock);
const QByteArray NextBlockControl = controlField(LinkControl::NextBlock);
const QByteArray EndOfDataControl = controlField(LinkControl::EndOfData);
const QByteArray ClosingControl = controlField(LinkControl::Closing);
const QByteArray PollControl = controlField(LinkControl::Poll);

// One tick (55 to 110 ms, up to the next tick boundary but one) with RTS off before the line is
// claimed, so that the printer sees the last transaction's release before the next claim.
constexpr int PauseTicks = 1;

}  // namespace

bool CasioDriver::sendFrame(Transaction& transaction, const QByteArray& control,
                            const QByteArray& commandText, const QByteArray& data,
                            int& headLength) {
    const QByteArray frame =
        buildFrame(control, commandText, data, transaction.sequence, headLength);
    transaction.headLength = headLength;
    receiver_.awaitSequence(transaction.sequence);

    bool answered = false;
    int attempt = 0;
    do {
        receiver_.forgetAnswer();
        receiver_.discardPending();
        // Every byte is announced again: what is left of a damaged answer must not hold it back.
        port_->setReadThreshold(1);
        port_->write(frame);
        TickTimer timer;
        startTickTimer(clock(), timer, AnswerWaitTicks);
        {
            const bool wasAwaiting = std::exchange(awaitingAnswer_, true);
            const auto restore = qScopeGuard([&] { awaitingAnswer_ = wasAwaiting; });
            waitUntil(
                clock(), timer, [this] { return receiver_.answerReceived() || stopRequested(); },
                ConditionSource::Events);
        }
        answered = receiver_.answerReceived();
        ++attempt;
    } while (!answered && attempt <= MaxRetries && !stopRequested());

    if (answered) {
        // A damaged frame cut behind the answer in the same burst is not the answer.
        casio_.lastFrame = receiver_.answer();
        state_.lastCommTime = now();
        if (recorder_) recorder_->onExchange(frame, casio_.lastFrame, attempt);
    }
    return answered;
}

bool CasioDriver::pollBlocks(Transaction& transaction) {
    // A peer that never sends the end mark must not keep the read going, nor its memory growing:
    // no more data than the read can hold, and no longer than every block of it could take with
    // all its repeats.
    const qint64 limit = casio_.readLimit > 0 ? casio_.readLimit : DefaultReadLimit;
    const qint64 blocks = (limit + LinkBlockSize - 1) / LinkBlockSize + 2;
    TickTimer deadline;
    startTickTimer(
        clock(), deadline,
        std::int32_t(std::min<qint64>(blocks * (MaxRetries + 1) * AnswerWaitTicks, MaxTimerTicks)));
    int headLength = 0;
    for (;;) {
        if (tickTimerExpired(clock(), deadline) || stopRequested()) return false;
        if (!sendFrame(transaction, PollControl, {}, {}, headLength)) return false;
        const QByteArray answer = casio_.lastFrame;
        if (answer.size() <= PollEndMarkIndex) return false;
        if (pollAnswerEnds(answer)) return true;
        casio_.responseData.append(pollAnswerData(answer));
        if (casio_.responseData.size() > limit) return false;
        emit readProgress(casio_.responseData.size(), casio_.expectedReadSize);
    }
}

bool CasioDriver::executeCommand(const QByteArray& cmd, const QByteArray& dataToSend) {
    // A stopped operation starts no transaction: the line stays let go.
    if (cmd.isEmpty() || stopRequested()) return false;
    const QByteArray& command = cmd;
    const QByteArray& data = dataToSend;
    const CommandClass commandClass = commandClassOf(command);
    Transaction transaction;
    if (recorder_) recorder_->onTransaction(command, data);

    // Lets go of the line; a wait for CTS to drop that runs out is no error. The modem state comes
    // among the data bytes, so the line claim and the release have every byte announced.
    const auto release = [this] {
        port_->setReadThreshold(1);
        port_->setRts(false);
        TickTimer timer;
        startTickTimer(clock(), timer, ReleaseWaitTicks);
        waitUntil(clock(), timer, [this] { return !port_->cts(); });
    };

    // Everything after the line claim; false as soon as a frame goes unanswered.
    const auto run = [&]() -> bool {
        waitTicks(clock(), PauseTicks);
        port_->setReadThreshold(1);
        port_->setRts(true);
        TickTimer lineTimer;
        startTickTimer(clock(), lineTimer, LineWaitTicks);
        waitUntil(clock(), lineTimer, [this] { return port_->cts() || stopRequested(); });
        if (!port_->cts() || stopRequested()) return false;

        int headLength = 0;
        if (!sendFrame(transaction, {}, {}, {}, headLength)) return false;

        switch (commandClass) {
            case CommandClass::SingleFrame:
                if (!sendFrame(transaction, SingleFrameControl, "w" + command, data, headLength))
                    return false;
                // Answered is success; what the printer reported stays in the device error.
                parseResponseStatus(1, headLength, command);
                return true;

            case CommandClass::BlockWrite: {
                if (!sendFrame(transaction, BlockCommandControl, "w" + command, {}, headLength))
                    return false;
                parseResponseStatus(1, headLength, command);
                if (casio_.deviceError != 0) return false;
                for (qsizetype pos = 0; pos < data.size(); pos += LinkBlockSize) {
                    QByteArray block = data.mid(pos, LinkBlockSize);
                    block.append(LinkBlockSize - block.size(), char(0x00));
                    const QByteArray& control = pos == 0 ? FirstBlockControl : NextBlockControl;
                    if (!sendFrame(transaction, control, "w" + block, {}, headLength)) return false;
                }
                if (!sendFrame(transaction, EndOfDataControl, "w", {}, headLength)) return false;
                return sendFrame(transaction, ClosingControl, QByteArray("w\0", 2), {}, headLength);
            }

            case CommandClass::BlockRead: {
                if (!sendFrame(transaction, BlockCommandControl, "r" + command, data, headLength))
                    return false;
                // A refused read has nothing to poll: the end mark that follows would pass for
                // an empty fiscal memory. An accepted one leaves the last status as it was. The
                // code is read whole: one past a byte's range (256, 768) is a refusal too.
                if (isErrorAnswer(casio_.lastFrame, headLength)) {
                    parseResponseStatus(1, headLength, command);
                    if (errorAnswerCode(casio_.lastFrame, headLength) != NoRecordsInPeriod)
                        return false;
                }
                casio_.responseData.clear();
                if (!pollBlocks(transaction)) return false;
                return sendFrame(transaction, ClosingControl, QByteArray("r\0", 2), {}, headLength);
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

}  // namespace korvalen
