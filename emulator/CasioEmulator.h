// The emulator answers from a printer model of its own, apart from casio/: only the link's
// format and meaning (link/CasioLink.h) are shared with the driver.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "emulator/FiscalMemory.h"
#include "emulator/PrinterFrames.h"
#include "emulator/SeededRandom.h"

namespace korvalen::emu {

// What can go wrong on the printer's side, switched on by tests and the demo.
struct EmulatorFaults {
    // Powered and on the line, but no frame is ever answered.
    bool silent = false;
    // CTS stays off whatever RTS does.
    bool ctsNeverRises = false;
    // Wired to the printer's other port: the function select "F" is not answered at all, or is
    // answered with the error code wrongPortCode.
    enum class WrongPort { Off, Unanswered, ErrorCode };
    WrongPort wrongPortMode = WrongPort::Off;
    int wrongPortCode = 123;
    // Share of answers sent with one bit flipped behind the length field (the checksum catches
    // every such answer), and share of answers never sent; drawn from noiseSeed.
    double corruptionRate = 0;
    double lossRate = 0;
    std::uint64_t noiseSeed = 1;
    // Corrupt any byte, header and length included, instead of the body only. A corrupted length
    // can swallow later answers, so the host may not recover within its retries.
    bool corruptAnyByte = false;
};

// The printer side of a CASIO FP-500/FP-600/FP-700 on its fiscal-memory port, without a
// transport: bytes from the host go in through receive(), answer frames come out through
// takeOutput() (onOutput tells when there are some), and the modem lines are modelled (CTS follows
// RTS, DSR is on while the printer is powered).
//
// Every good frame is answered with a frame that repeats the host frame's body up to the start
// of its data, so that the host finds the answer text where it skips its head length; then the
// status field "000" or "#nnn" and the data (no status field for K and S), then the checksum.
// Block reads (I, L, N) are sent in chunks of readChunkSize() bytes, one per poll, and end with the
// end mark 0x80 at byte 13. A frame that repeats the previous one byte for byte is a
// retransmission: it gets the previous answer again and changes nothing.
class CasioEmulator {
  public:
    explicit CasioEmulator(FiscalMemory memory);

    // --- Transport side.
    void receive(const QByteArray& bytes);
    QByteArray takeOutput();
    bool hasOutput() const { return !output_.isEmpty(); }
    std::function<void()> onOutput;  // output was queued

    void setRts(bool on);
    bool rts() const { return rts_; }
    bool cts() const;
    bool dsr() const { return powered_; }
    std::function<void()> onModemLines;  // CTS or DSR may have changed

    // Switching off forgets half-received frames and queued answers; switching on again counts
    // a disconnection, which the next Z report records.
    void setPowered(bool on);
    bool powered() const { return powered_; }

    // --- Settings.
    void setHeaderOrder(HeaderOrder order) { headerOrder_ = order; }
    HeaderOrder getHeaderOrder() const { return headerOrder_; }
    void setReadChunkSize(int bytes);
    int readChunkSize() const { return chunkSize_; }
    void setFaults(const EmulatorFaults& faults);
    const EmulatorFaults& faults() const { return faults_; }
    // Commands whose text starts with `prefix` ("T", "F001", "I"), or with the read/write letter
    // first as the frame log prints them ("wK", "rI"), are answered with the device error `code`
    // instead of being carried out, `times` times (-1: always).
    void failCommand(const QByteArray& prefix, int code, int times = -1);
    void clearCommandFailures() { failures_.clear(); }

    // --- The printer's state.
    const FiscalMemory& memory() const { return memory_; }
    FiscalMemory& memory() { return memory_; }
    void setClock(const QDateTime& clock, int hourFlag = 0);

    // --- What happened.
    struct Statistics {
        int framesReceived = 0;  // with a right checksum
        int badFrames = 0;       // cut but dropped for their checksum
        int retransmissions = 0;
        int answersSent = 0;  // corrupted ones included
        int answersCorrupted = 0;
        int answersLost = 0;
        int unanswered = 0;  // good frames that got no answer (silence, wrong port)
    };
    const Statistics& stats() const { return stats_; }
    qint64 droppedBytes() const { return cutter_.droppedBytes(); }

    struct Command {
        QByteArray text;  // "S", "F", "X0001", "M3", "I", ...
        QByteArray data;  // its data; for "H" the document once it is complete
        bool operator==(const Command&) const = default;
    };
    // Commands carried out or refused, without retransmissions.
    const std::vector<Command>& commands() const { return commands_; }
    void clearCommands() { commands_.clear(); }
    // The last answer frame as built, before any noise.
    const QByteArray& lastAnswer() const { return lastAnswer_; }
    // When set, answers every good frame from the host in place of the engine's own printer (a
    // recorded printer's answers); retransmissions, noise and the modem lines stay the engine's.
    std::function<QByteArray(const QByteArray& frame)> answerSource;
    // Called with every good frame from the host (fromHost true) and every answer as sent.
    std::function<void(bool fromHost, const QByteArray& frame)> onTrace;
    // A frame as a trace line: "[AA][FD]..." for the host's, "<AA><22>..." for the printer's.
    static QString traceLine(bool fromHost, const QByteArray& frame);

  private:
    struct Reply {
        bool answered = true;
        QByteArray echo;  // the host text repeated before the answer text
        QByteArray text;  // what follows it
    };

    void handleFrame(const QByteArray& frame);
    QByteArray answer(const QByteArray& frame, bool& answered);
    Reply singleFrameCommand(const QByteArray& command, const QByteArray& data);
    Reply startBlockWrite(const QByteArray& command);
    Reply startBlockRead(const QByteArray& command, const QByteArray& data);
    QByteArray poll(const HostFrame& frame);
    int takeFailure(char direction, const QByteArray& command);
    void send(const QByteArray& answer);
    void sign(int slot, Reply& reply);
    void issueZ(int slot);
    void addHeaderChange(const QByteArray& data);
    bool zReportDue() const;

    FiscalMemory memory_;
    FrameCutter cutter_;
    HeaderOrder headerOrder_ = HeaderOrder::AA22FD;
    int chunkSize_ = 256;
    EmulatorFaults faults_;
    SeededRandom noise_;
    struct Failure {
        QByteArray prefix;
        int code = 0;
        int times = -1;
    };
    std::vector<Failure> failures_;

    bool powered_ = true;
    bool rts_ = false;
    bool lastCts_ = false;
    int pendingDisconnections_ = 0;

    QByteArray output_;
    QByteArray lastFrame_;
    QByteArray lastAnswer_;
    bool lastAnswered_ = false;

    // Block write in progress (the document of "H").
    QByteArray writeCommand_;
    QByteArray writeData_;
    bool writeRefused_ = false;
    QByteArray document_;
    // Block read in progress.
    QByteArray readData_;
    qsizetype readOffset_ = 0;
    bool readFirstBlock_ = true;
    // The answer to the last signing, for a host that signs again with the same slot.
    QByteArray lastSignAnswer_;

    Statistics stats_;
    std::vector<Command> commands_;
};

}  // namespace korvalen::emu
