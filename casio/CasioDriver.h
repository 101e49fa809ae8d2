#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "casio/FrameReceiver.h"
#include "casio/PrinterTypes.h"
#include "common/IntervalTimer.h"
#include "device/FiscalMemoryDevice.h"
#include "device/SignatureDevice.h"

namespace korvalen {

class ExchangeRecorder;
class SerialPort;
class StopRequest;

// Command classes by the first letter of the command.
enum class CommandClass : int {
    None = 0,
    SingleFrame = 1,  // B F K M S T U X Y Z
    BlockWrite = 2,   // H
    BlockRead = 3,    // I L N
};

CommandClass commandClassOf(const QByteArray& command);

// Driver of the CASIO FP-500, FP-600 and FP-700 fiscal printers with electronic signature, on a
// serial line at 38400 bit/s; the models differ only by their CasioModel. Its components are the
// serial port and the timer that cuts received bytes into frames.
//
// Where its operations live: CasioDriver.cpp the port, connection and settings;
// CasioTransaction.cpp executeCommand and the link's handshake; CasioStatus.cpp the answer's
// status and the device messages; CasioStatusCommands.cpp the status and identity reads;
// CasioRecords.cpp the fiscal-memory reads; CasioCommands.cpp header, signing, Z report and
// reports; CasioFrames.cpp building and checking frames; FrameReceiver.cpp cutting them.
class CasioDriver : public SignatureDevice {
    Q_OBJECT

  public:
    // The serial port is made by createSerialPort unless `port` is given (the driver owns it).
    explicit CasioDriver(QObject* owner, DeviceMessages* messages = nullptr,
                              SerialPort* port = nullptr,
                              PrinterType type = PrinterType::CasioFp500);
    ~CasioDriver() override;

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
    // Data bytes per data block frame of a block write: the printer takes its blocks 256 bytes
    // long, the last one filled up with 0x00 bytes.
    static constexpr int BlockSize = 256;
    // Most data a block read takes when its command gives no range: more than the longest list
    // of header changes or faults a fiscal memory can hold.
    static constexpr qint64 DefaultReadLimit = 1 << 20;

    // Device operations.
    bool setHeaderLines(const QByteArray& lines) override;
    bool getHeaderLines(QByteArray& lines) override;
    bool setOption(int option, const QByteArray& value) override;
    bool refreshStatus() override;
    bool readSerialNumber() override;
    bool clearExtraInfo() override;
    bool resetStatus() override;
    bool readStatus() override;
    bool signDocument(const QByteArray& document, std::int32_t kind, QByteArray& signature,
                      std::int32_t& daySignatures, std::int32_t& totalSignatures,
                      DateTime& signDateTime, QByteArray& serialNumber,
                      std::int32_t& nextZ) override;
    bool abortSignBlock() override;
    bool readSignatureRecord(std::int32_t number, QByteArray& signature,
                             std::int32_t& daySignatures, std::int32_t& totalSignatures,
                             DateTime& signDateTime, QByteArray& serialNumber,
                             std::int32_t& nextZ) override;
    bool readZRecord(std::int32_t zNumber, QByteArray& signature, QByteArray& signature2,
                     std::int32_t& counter5, std::int32_t& gpn, DateTime& zDateTime,
                     QByteArray& serialNumber, std::int32_t& zNo) override;
    bool readZRecords(std::int32_t fromZ, std::int32_t toZ, std::vector<ZRecord>& records) override;
    bool readHeaderChanges(std::vector<HeaderChangeRecord>& records) override;
    bool readFaultRecords(std::vector<FaultRecord>& records) override;
    bool sendCommandY() override;
    bool issueZReport(QByteArray& signature, QByteArray& signature2, std::int32_t& zNo,
                      DateTime& zDateTime, bool& due, std::int32_t mode) override;
    bool printReportByDate(DateTime fromDate, DateTime toDate) override;
    bool reservedOperation() override;
    bool printReportByZ(std::int32_t fromZ, std::int32_t toZ) override;
    bool openPort() override;
    bool initializeDevice() override;
    bool checkConnection() override;
    bool closePort() override;
    bool selectFunction(std::int32_t number) override;
    void setDefaults() override;
    void connectAtCreation() override;

    // Conversions of printer fields; failures are shown and give 0.
    std::int32_t toIntOrZero(const QByteArray& text);
    DateTime deviceDateTime(const QByteArray& text);
    // Day, month, year, hours-and-minutes and "00" through deviceDateTime, plus an hour when
    // the one-hour flag converts to 2.
    DateTime decodeStamp(const QByteArray& day, const QByteArray& month, const QByteArray& year,
                         const QByteArray& hoursMinutes, const QByteArray& oneHourFlag);

    bool lineOpen() const override;
    QString lineError() const override;

    // The three fiscal-memory reads, as values: the records, or what failed.
    DeviceResult<std::vector<ZRecord>> readZRange(std::int32_t fromZ, std::int32_t toZ);
    DeviceResult<std::vector<HeaderChangeRecord>> readHeaderChangeList();
    DeviceResult<std::vector<FaultRecord>> readFaultList();
    // Why the last operation failed: stopped, the printer's error, or no (readable) answer.
    DeviceFailure lastFailure() const;

    const CasioModel& model() const { return *model_; }
    // The key of the type whose Z record length the last one-record Z read was answered with
    // ("fp500", "fp700"); empty when that read brought no record or one of neither length.
    const QByteArray& answeredModel() const { return answeredModel_; }

    // Looked at in every wait of a transaction: once it is requested, the transaction ends at
    // its next safe point and lets go of the line. Null for none; not owned.
    void setStopRequest(const StopRequest* stop) { stop_ = stop; }
    bool stopRequested() const;

    // The serial port the driver talks through (owned).
    SerialPort* port() const { return port_; }

    // Told of every transaction and every answered frame; null (the default) for none. Not owned.
    void setRecorder(ExchangeRecorder* recorder) { recorder_ = recorder; }

    // The port's own waits (a network line's opening) run on the driver's clock as well.
    void setClock(TickSource& clock) override;

  protected:
    // What the driver keeps of the printer between transactions.
    struct PrinterState {
        DateTime lastZRecordDate = 0;
        StatusFlags responseFlags{};
        // As the printer wrote it: a code past a byte's range is an error all the same.
        std::int32_t deviceError = 0;
        // The data part of the last answer, or the gathered blocks of a block read.
        QByteArray responseData;
        // The answer frame the last transaction read.
        QByteArray lastFrame;
        std::uint8_t signSlot = 0;
        std::uint8_t zSlot = 0;
        std::uint8_t headerSlot = 0;
        bool fiscalFlag = false;
        std::int32_t signCountAtZ = 0;
        // Size the running block read is expected to reach, for progress reports; 0 when unknown.
        qint64 expectedReadSize = 0;
        // Most data the running block read may bring; 0 for DefaultReadLimit.
        qint64 readLimit = 0;
    };

    // One transaction with the printer: line claim, opening frame, the command's frames, release.
    // Virtual so that tests of the command decoders can answer without a line.
    virtual bool executeCommand(const QByteArray& cmd, const QByteArray& data);

    // Reads the status and error code of the last answer and announces what the printer reports.
    void parseResponseStatus(std::int32_t kind, std::int32_t headLength, const QByteArray& command);

    PrinterState casio_;

  private:
    friend struct CasioDriverTestSeam;

    // While it lives, a field of a fiscal-memory record that does not convert is noted rather
    // than shown: the read decides what the user hears of it.
    class RecordConversions {
      public:
        explicit RecordConversions(CasioDriver& driver);
        ~RecordConversions();
        RecordConversions(const RecordConversions&) = delete;
        RecordConversions& operator=(const RecordConversions&) = delete;
        // Notes `result` with the conversions that failed, each naming the record at `where`.
        template <class T>
        DeviceResult<T> noted(DeviceResult<T> result) const {
            result.notes = driver_.conversionNotes_;
            return result;
        }
        // Names the record that the failures noted from now on belong to.
        void at(const QString& where) { driver_.conversionPlace_ = where; }

      private:
        CasioDriver& driver_;
    };
    // Appends Z records one per whole block of the answer; the failure when a block is short or
    // the records are another model's.
    std::optional<DeviceFailure> collectZRange(std::int32_t fromZ, std::int32_t toZ,
                                               std::vector<ZRecord>& records);
    // Shows a conversion failure, or keeps it while record conversions run.
    void conversionFailed(const QString& text, MessageKind kind);

    // State of the transaction that executeCommand runs.
    struct Transaction {
        int sequence = 0;
        int headLength = 0;
    };
    // Polls a block read's data until the end mark; false when a poll goes unanswered, an answer
    // is too short to read, or the data outgrows the read's limit or its time.
    bool pollBlocks(Transaction& transaction);
    bool sendFrame(Transaction& transaction, const QByteArray& controlField,
                   const QByteArray& commandText, const QByteArray& data, int& headLength);

    // Status and identity helpers run by readStatus. An error answer is no status; beyond that
    // the connection takes what the answer gives, and a read of the fiscal memory needs a last Z
    // in digits.
    enum class StatusCheck { AnyAnswer, RequireLastZ };
    bool readStatusAnswer(QByteArray* answer = nullptr, StatusCheck check = StatusCheck::AnyAnswer);
    bool readLastZRecord();
    bool readDaySignatureCount();

    // Received bytes go to the frame receiver; frames are cut at the first timer event after a
    // burst, never inside the data-available handler.
    void onBytesAvailable(SerialPort* source, std::uint16_t count);
    void onCutTimer();

    const CasioModel* model_;
    QByteArray answeredModel_;
    SerialPort* port_ = nullptr;
    ExchangeRecorder* recorder_ = nullptr;
    const StopRequest* stop_ = nullptr;
    bool noteConversions_ = false;
    QString conversionPlace_;
    std::vector<DeviceNote> conversionNotes_;
    IntervalTimer* cutTimer_ = nullptr;
    FrameReceiver receiver_;
    // True while a frame sent waits for its answer: only then may the port hold bytes back until
    // the frame is whole. Outside, stray bytes must not hold back a modem-line report behind them.
    bool awaitingAnswer_ = false;
};

}  // namespace korvalen
