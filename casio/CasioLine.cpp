#include "casio/CasioLine.h"

#include <QScopeGuard>
#include <algorithm>
#include <utility>

#include "casio/AnswerStatus.h"
#include "casio/CasioFrames.h"
#include "casio/CasioStatusTexts.h"
#include "clock/IntervalTimer.h"
#include "clock/TickTimer.h"
#include "clock/Wait.h"
#include "common/StopRequest.h"
#include "device/ExchangeRecorder.h"
#include "link/CasioLink.h"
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

// The frame cutter runs at the first timer event after the burst that completes a frame: a zero
// interval fires as soon as the pending events are handled, without the millisecond a timer would
// add to every answer.
constexpr int CutTimerIntervalMs = 0;

// The most bytes a read threshold asks the port to gather before it tells of them.
constexpr int MaxReadThreshold = 0xFFFF;

}  // namespace

CasioLine::CasioLine(SerialPort& port, QObject* owner) : QObject(owner), port_(port) {
    cutTimer_ = new IntervalTimer(this, CutTimerIntervalMs);
    QObject::connect(cutTimer_, &IntervalTimer::timeout, this, &CasioLine::onCutTimer);
    QObject::connect(&port_, &SerialPort::dataAvailable, this, &CasioLine::takeArrivedBytes);
}

CasioLine::~CasioLine() {
    cutTimer_->setEnabled(false);
}

bool CasioLine::stopRequested() const {
    return stop_ && stop_->requested();
}

void CasioLine::takeArrivedBytes(int count) {
    // A count larger than what waits would otherwise read bytes that never came.
    for (int i = 0; i < count && port_.bytesWaiting() > 0; ++i)
        receiver_.append(char(port_.readByte()));
    // The line hands an answer on in pieces every few milliseconds; waking and running the
    // cutter for a piece that cannot end the frame is work for nothing.
    const qsizetype missing = receiver_.bytesMissing();
    const qsizetype threshold = awaitingAnswer_ ? missing : 1;
    port_.setReadThreshold(int(std::clamp<qsizetype>(threshold, 1, MaxReadThreshold)));
    if (missing == 0) cutTimer_->setEnabled(true);
}

void CasioLine::onCutTimer() {
    cutTimer_->setEnabled(false);
    receiver_.cutFrames();
}

bool CasioLine::sendFrame(Transaction& transaction, const QByteArray& control,
                          const QByteArray& commandText, const QByteArray& data) {
    const QByteArray frame =
        buildFrame(control, commandText, data, transaction.sequence, transaction.headLength);
    receiver_.awaitSequence(transaction.sequence);

    bool answered = false;
    int attempt = 0;
    do {
        receiver_.forgetAnswer();
        receiver_.discardPending();
        // Every byte is announced again: what is left of a damaged answer must not hold it back.
        port_.setReadThreshold(1);
        port_.write(frame);
        TickTimer timer;
        startTickTimer(*clock_, timer, AnswerWaitTicks);
        {
            const bool wasAwaiting = std::exchange(awaitingAnswer_, true);
            const auto restore = qScopeGuard([&] { awaitingAnswer_ = wasAwaiting; });
            waitUntil(
                *clock_, timer, [this] { return receiver_.answerReceived() || stopRequested(); },
                ConditionSource::Events);
        }
        answered = receiver_.answerReceived();
        ++attempt;
    } while (!answered && attempt <= MaxRetries && !stopRequested());

    if (answered) {
        transaction.result.lastAnsweredAt = now();
        // A damaged frame cut behind the answer in the same burst is not the answer.
        if (recorder_) recorder_->onExchange(frame, receiver_.answer(), attempt);
    }
    return answered;
}

bool CasioLine::pollBlocks(Transaction& transaction, QByteArray& data) {
    // A peer that never sends the end mark must not keep the read going, nor its memory growing:
    // no more data than the read can hold, and no longer than every block of it could take with
    // all its repeats.
    const qint64 limit =
        transaction.readSize.limit > 0 ? transaction.readSize.limit : DefaultReadLimit;
    const qint64 blocks = (limit + LinkBlockSize - 1) / LinkBlockSize + 2;
    TickTimer deadline;
    startTickTimer(
        *clock_, deadline,
        std::int32_t(std::min<qint64>(blocks * (MaxRetries + 1) * AnswerWaitTicks, MaxTimerTicks)));
    for (;;) {
        if (tickTimerExpired(*clock_, deadline) || stopRequested()) return false;
        if (!sendFrame(transaction, PollControl, {}, {})) return false;
        const QByteArray& answer = receiver_.answer();
        if (answer.size() <= PollEndMarkIndex) return false;
        if (pollAnswerEnds(answer)) return true;
        data.append(pollAnswerData(answer));
        if (data.size() > limit) return false;
        emit readProgress(data.size(), transaction.readSize.expected);
    }
}

void CasioLine::release() {
    // The modem state comes among the data bytes, so the release has every byte announced.
    port_.setReadThreshold(1);
    port_.setRts(false);
    TickTimer timer;
    startTickTimer(*clock_, timer, ReleaseWaitTicks);
    waitUntil(*clock_, timer, [this] { return !port_.cts(); });
}

bool CasioLine::exchange(Transaction& transaction, const QByteArray& command,
                         const QByteArray& data) {
    TransactionResult& result = transaction.result;
    // The line claim has every byte announced too.
    waitTicks(*clock_, PauseTicks);
    port_.setReadThreshold(1);
    port_.setRts(true);
    TickTimer lineTimer;
    startTickTimer(*clock_, lineTimer, LineWaitTicks);
    waitUntil(*clock_, lineTimer, [this] { return port_.cts() || stopRequested(); });
    if (!port_.cts() || stopRequested()) return false;

    if (!sendFrame(transaction, {}, {}, {})) return false;

    // Sends the command frame; true when it was answered, which is then the command's answer.
    const auto sendCommand = [&](const QByteArray& control, const QByteArray& text,
                                 const QByteArray& frameData) {
        if (!sendFrame(transaction, control, text, frameData)) return false;
        result.commandAnswer = receiver_.answer();
        result.commandHeadLength = transaction.headLength;
        return true;
    };
    const auto answerText = [&] { return result.commandAnswer.mid(result.commandHeadLength); };

    switch (commandClassOf(command)) {
        case CommandClass::SingleFrame:
            if (!sendCommand(SingleFrameControl, "w" + command, data)) return false;
            // Answered is done; what the printer reported is in its answer's status.
            result.statusAnswered = true;
            return true;

        case CommandClass::BlockWrite: {
            if (!sendCommand(BlockCommandControl, "w" + command, {})) return false;
            result.statusAnswered = true;
            if (answerErrorCode(command, answerText()) != 0) return false;
            for (qsizetype pos = 0; pos < data.size(); pos += LinkBlockSize) {
                QByteArray block = data.mid(pos, LinkBlockSize);
                block.append(LinkBlockSize - block.size(), char(0x00));
                const QByteArray& control = pos == 0 ? FirstBlockControl : NextBlockControl;
                if (!sendFrame(transaction, control, "w" + block, {})) return false;
            }
            if (!sendFrame(transaction, EndOfDataControl, "w", {})) return false;
            return sendFrame(transaction, ClosingControl, QByteArray("w\0", 2), {});
        }

        case CommandClass::BlockRead: {
            if (!sendCommand(BlockCommandControl, "r" + command, data)) return false;
            // A refused read has nothing to poll: the end mark that follows would pass for an
            // empty fiscal memory. An accepted one leaves the last status as it was. The code is
            // read whole: one past a byte's range (256, 768) is a refusal too.
            if (isErrorAnswer(result.commandAnswer, result.commandHeadLength)) {
                result.statusAnswered = true;
                if (errorAnswerCode(result.commandAnswer, result.commandHeadLength) !=
                    NoRecordsInPeriod)
                    return false;
            }
            if (!pollBlocks(transaction, result.readData.emplace())) return false;
            return sendFrame(transaction, ClosingControl, QByteArray("r\0", 2), {});
        }

        case CommandClass::None:
            return false;
    }
    return false;
}

TransactionResult CasioLine::run(const QByteArray& command, const QByteArray& data,
                                 BlockReadSize readSize) {
    // A stopped operation starts no transaction: the line stays let go.
    if (command.isEmpty() || stopRequested()) return {};
    Transaction transaction;
    transaction.readSize = readSize;
    if (recorder_) recorder_->onTransaction(command, data);

    bool done = false;
    try {
        done = exchange(transaction, command, data);
    } catch (...) {
        // The line is let go before the port's failure reaches the caller.
        try {
            release();
        } catch (...) {
        }
        throw;
    }
    release();
    transaction.result.done = done;
    return transaction.result;
}

}  // namespace korvalen
