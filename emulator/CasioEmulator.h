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

// What can go wrong on the printer's side, switched on by tests and the demo.
struct EmulatorFaults {
    // Powered and on the line, but no frame is ever answered.
    bool Silent = false;
    // CTS stays off whatever RTS does.
    bool CtsNeverRises = false;
    // Wired to the printer's other port: the function select "F" is not answered at all, or is
    // answered with WrongPortCode.
    enum class WrongPort { Off, Unanswered, ErrorCode };
    WrongPort WrongPortMode = WrongPort::Off;
    int WrongPortCode = 123;
    // Share of answers sent with one bit flipped behind the length field (the checksum catches
    // every such answer), and share of answers never sent; drawn from NoiseSeed.
    double CorruptionRate = 0;
    double LossRate = 0;
    std::uint64_t NoiseSeed = 1;
    // Corrupt any byte, header and length included, instead of the body only. A corrupted length
    // can swallow later answers, so the host may not recover within its retries.
    bool CorruptAnyByte = false;
};

// The printer side of a CASIO FP-500/FP-600/FP-700 on its fiscal-memory port, without a
// transport: bytes from the host go in through Receive, answer frames come out through
// TakeOutput (OnOutput tells when there are some), and the modem lines are modelled (CTS follows
// RTS, DSR is on while the printer is powered).
//
// Every good frame is answered with a frame that repeats the host frame's body up to the start
// of its data, so that the host finds the answer text where it skips its head length; then the
// status field "000" or "#nnn" and the data (no status field for K and S), then the checksum.
// Block reads (I, L, N) are sent in chunks of ReadChunkSize bytes, one per poll, and end with the
// end mark 0x80 at byte 13. A frame that repeats the previous one byte for byte is a
// retransmission: it gets the previous answer again and changes nothing.
class CasioEmulator {
  public:
    explicit CasioEmulator(FiscalMemory memory);

    // --- Transport side.
    void Receive(const QByteArray& bytes);
    QByteArray TakeOutput();
    bool HasOutput() const { return !FOutput.isEmpty(); }
    std::function<void()> OnOutput;  // output was queued

    void SetRts(bool on);
    bool Rts() const { return FRts; }
    bool Cts() const;
    bool Dsr() const { return FPowered; }
    std::function<void()> OnModemLines;  // CTS or DSR may have changed

    // Switching off forgets half-received frames and queued answers; switching on again counts
    // a disconnection, which the next Z report records.
    void SetPowered(bool on);
    bool Powered() const { return FPowered; }

    // --- Settings.
    void SetHeaderOrder(HeaderOrder order) { FHeaderOrder = order; }
    HeaderOrder GetHeaderOrder() const { return FHeaderOrder; }
    void SetReadChunkSize(int bytes);
    int ReadChunkSize() const { return FChunkSize; }
    void SetFaults(const EmulatorFaults& faults);
    const EmulatorFaults& Faults() const { return FFaults; }
    // Commands whose text starts with `prefix` ("T", "F001", "I") are answered with the device
    // error `code` instead of being carried out, `times` times (-1: always).
    void FailCommand(const QByteArray& prefix, int code, int times = -1);
    void ClearCommandFailures() { FFailures.clear(); }

    // --- The printer's state.
    const FiscalMemory& Memory() const { return FMemory; }
    FiscalMemory& Memory() { return FMemory; }
    void SetClock(const QDateTime& clock, int hourFlag = 0);

    // --- What happened.
    struct Statistics {
        int FramesReceived = 0;  // with a right checksum
        int BadFrames = 0;       // cut but dropped for their checksum
        int Retransmissions = 0;
        int AnswersSent = 0;  // corrupted ones included
        int AnswersCorrupted = 0;
        int AnswersLost = 0;
        int Unanswered = 0;  // good frames that got no answer (silence, wrong port)
    };
    const Statistics& Stats() const { return FStats; }
    qint64 DroppedBytes() const { return FCutter.DroppedBytes(); }

    struct Command {
        QByteArray Text;  // "S", "F", "X0001", "M3", "I", ...
        QByteArray Data;  // its data; for "H" the document once it is complete
        bool operator==(const Command&) const = default;
    };
    // Commands carried out or refused, without retransmissions.
    const std::vector<Command>& Commands() const { return FCommands; }
    void ClearCommands() { FCommands.clear(); }
    // The last answer frame as built, before any noise.
    const QByteArray& LastAnswer() const { return FLastAnswer; }
    // Called with every good frame from the host (fromHost true) and every answer as sent.
    std::function<void(bool fromHost, const QByteArray& frame)> OnTrace;
    // A frame as a trace line: "[AA][FD]..." for the host's, "<AA><22>..." for the printer's.
    static QString TraceLine(bool fromHost, const QByteArray& frame);

  private:
    struct Reply {
        bool Answered = true;
        QByteArray Echo;  // the host text repeated before the answer text
        QByteArray Text;  // what follows it
    };

    void HandleFrame(const QByteArray& frame);
    QByteArray Answer(const QByteArray& frame, bool& answered);
    Reply SingleFrameCommand(const QByteArray& command, const QByteArray& data);
    Reply StartBlockWrite(const QByteArray& command);
    Reply StartBlockRead(const QByteArray& command, const QByteArray& data);
    QByteArray Poll(const HostFrame& frame);
    int TakeFailure(const QByteArray& command);
    void Send(const QByteArray& answer);
    void Sign(int slot, Reply& reply);
    void IssueZ(int slot);
    void AddHeaderChange(const QByteArray& data);
    bool ZReportDue() const;

    FiscalMemory FMemory;
    FrameCutter FCutter;
    HeaderOrder FHeaderOrder = HeaderOrder::AA22FD;
    int FChunkSize = 256;
    EmulatorFaults FFaults;
    SeededRandom FNoise;
    struct Failure {
        QByteArray Prefix;
        int Code = 0;
        int Times = -1;
    };
    std::vector<Failure> FFailures;

    bool FPowered = true;
    bool FRts = false;
    bool FLastCts = false;
    int FPendingDisconnections = 0;

    QByteArray FOutput;
    QByteArray FLastFrame;
    QByteArray FLastAnswer;
    bool FLastAnswered = false;

    // Block write in progress (the document of "H").
    QByteArray FWriteCommand;
    QByteArray FWriteData;
    bool FWriteRefused = false;
    QByteArray FDocument;
    // Block read in progress.
    QByteArray FReadData;
    qsizetype FReadOffset = 0;
    bool FReadFirstBlock = true;
    // The answer to the last signing, for a host that signs again with the same slot.
    QByteArray FLastSignAnswer;

    Statistics FStats;
    std::vector<Command> FCommands;
};
