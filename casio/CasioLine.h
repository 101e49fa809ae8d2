#pragma once

#include <QByteArray>
#include <QObject>
#include <optional>

#include "casio/FrameReceiver.h"
#include "clock/TickSource.h"
#include "common/DateTime.h"

namespace korvalen {

class ExchangeRecorder;
class IntervalTimer;
class SerialPort;
class StopRequest;

// The sizes of a block read: what it is expected to reach (for progress, 0 when unknown) and the
// most it may bring (0 for DefaultReadLimit).
struct BlockReadSize {
    qint64 expected = 0;
    qint64 limit = 0;
};

// What one transaction came to.
struct TransactionResult {
    // Every frame got its answer, and the printer took the block write or read.
    bool done = false;
    // The command frame's answer and the length of its head (what mirrors the command frame, up
    // to the answer's text); empty when the command frame went unanswered.
    QByteArray commandAnswer;
    int commandHeadLength = 0;
    // Whether the command's answer carries the printer's word on the transaction: always once a
    // single frame or a block write is answered; for a block read only when it was refused or
    // found nothing (an accepted read leaves the last status as it was).
    bool statusAnswered = false;
    // A block read's data, gathered from its polls; set once the polls began.
    std::optional<QByteArray> readData;
    // When the last frame got its answer; 0 when none did.
    DateTime lastAnsweredAt = 0;
};

// The host's end of the line to a CASIO printer: cuts the bytes the port receives into frames,
// and runs one transaction at a time (line claim, opening frame, the command's frames with their
// repeats, a block read's polls, release). It knows the link, not what the answers mean: the
// driver reads their status.
class CasioLine : public QObject {
    Q_OBJECT

  public:
    // A tick is 55 ms; a wait of n ticks runs out more than n and at most n + 1 ticks after it
    // starts, on a tick boundary of the clock.
    // Repeats of a frame that gets no good answer: 8 transmissions in all, so a printer that has
    // gone silent holds the line about 8 s (8 x 18 ticks) per frame before the command fails.
    static constexpr int MaxRetries = 7;
    // 180 ticks, about 9.9 s: how long the printer may take to raise CTS after RTS; a printer that
    // is off or unplugged costs this much (and the release wait) per command.
    static constexpr int LineWaitTicks = 180;
    // 18 ticks, about 1 s: the wait for the answer to each transmission of a frame. At 38400 bit/s
    // even a 256-byte block is on the line in under 70 ms, so a second of silence means the frame
    // or its answer was lost, and the frame is sent again.
    static constexpr int AnswerWaitTicks = 18;
    // 54 ticks, about 3 s: the longest wait for the printer to drop CTS once RTS is cleared;
    // running out is no error.
    static constexpr int ReleaseWaitTicks = 54;

    // Listens to `port` from now on; the port must outlive the line.
    explicit CasioLine(SerialPort& port, QObject* owner = nullptr);
    ~CasioLine() override;

    // The clock every wait runs on; the system clock unless another is handed over. Not owned.
    void setClock(TickSource& clock) { clock_ = &clock; }
    // Looked at in every wait: once requested, the transaction ends at its next safe point and
    // lets go of the line. Null for none; not owned.
    void setStopRequest(const StopRequest* stop) { stop_ = stop; }
    // Told of every transaction and every answered frame; null for none. Not owned.
    void setRecorder(ExchangeRecorder* recorder) { recorder_ = recorder; }

    // One transaction of `command` ("S", "F", "H1", "I") with its data. A command of no class, an
    // empty one or a stop already requested sends nothing past the opening frame (the latter
    // two not even that). The port's SerialPortError passes through once the line is let go.
    TransactionResult run(const QByteArray& command, const QByteArray& data,
                          BlockReadSize readSize = {});

    // What the line received and cut: the last answer, the bytes still pending, the late copies
    // of earlier answers that were dropped.
    const FrameReceiver& received() const { return receiver_; }

  signals:
    // Progress of a block read: bytes gathered so far out of `expected` (0 when unknown).
    void readProgress(qint64 received, qint64 expected);

  private:
    // State of the running transaction.
    struct Transaction {
        int sequence = 0;
        int headLength = 0;
        BlockReadSize readSize;
        TransactionResult result;
    };

    bool stopRequested() const;
    // Everything between the line claim and the release; false as soon as a frame goes
    // unanswered or the printer refuses.
    bool exchange(Transaction& transaction, const QByteArray& command, const QByteArray& data);
    // Sends one frame and waits for its answer, repeating it up to MaxRetries times; the answer
    // is the receiver's.
    bool sendFrame(Transaction& transaction, const QByteArray& controlField,
                   const QByteArray& commandText, const QByteArray& data);
    // Polls a block read's data until the end mark; false when a poll goes unanswered, an answer
    // is too short to read, or the data outgrows the read's limit or its time.
    bool pollBlocks(Transaction& transaction, QByteArray& data);
    // Lets go of the line; a wait for CTS to drop that runs out is no error.
    void release();

    // Takes the `count` bytes the port announced into the receiver; frames are cut at the first
    // timer event after a burst, never inside the data-available handler.
    void takeArrivedBytes(int count);
    void onCutTimer();

    SerialPort& port_;
    TickSource* clock_ = &systemTickSource();
    const StopRequest* stop_ = nullptr;
    ExchangeRecorder* recorder_ = nullptr;
    IntervalTimer* cutTimer_ = nullptr;
    FrameReceiver receiver_;
    // True while a frame sent waits for its answer: only then may the port hold bytes back until
    // the frame is whole. Outside, stray bytes must not hold back a modem-line report behind them.
    bool awaitingAnswer_ = false;
};

}  // namespace korvalen
