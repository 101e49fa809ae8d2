#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "casio/CasioLine.h"
#include "casio/CasioState.h"
#include "casio/PrinterOperations.h"
#include "casio/PrinterTypes.h"
#include "clock/TickSource.h"
#include "device/DeviceMessages.h"
#include "device/FiscalMemoryDevice.h"
#include "link/CasioLink.h"

namespace korvalen {

class ExchangeRecorder;
class SerialPort;
class StopRequest;

// Driver of the CASIO FP-500, FP-600 and FP-700 fiscal printers with electronic signature, on a
// serial line at 38400 bit/s; the models differ only by their CasioModel. Its components are the
// serial port and the CasioLine that runs the link's transactions over it.
//
// Where its operations live: CasioDriver.cpp the port, connection and settings;
// CasioTransaction.cpp executeCommand; CasioLine.cpp the link's handshake,
// frames and receive path; AnswerStatus.cpp what an answer's status says; CasioStatus.cpp that
// status in the state, and the device messages; CasioStatusCommands.cpp the status and identity
// reads, the port check and the status refresh; CasioRecords.cpp the fiscal-memory reads;
// CasioCommands.cpp header, signing, Z report and reports; CasioFrames.cpp building frames;
// FrameReceiver.cpp cutting them.
class CasioDriver : public QObject {
    Q_OBJECT

  public:
    // The serial port is made by createSerialPort unless `port` is given (the driver owns it).
    // The line settings start at COM1, 38400 bit/s, 8 data bits, no parity, 1 stop bit.
    explicit CasioDriver(QObject* owner, DeviceMessages* messages = nullptr,
                         SerialPort* port = nullptr, PrinterType type = PrinterType::CasioFp500);
    ~CasioDriver() override;

    // The link's waits and repeats (CasioLine has what each means).
    static constexpr int MaxRetries = CasioLine::MaxRetries;
    static constexpr int LineWaitTicks = CasioLine::LineWaitTicks;
    static constexpr int AnswerWaitTicks = CasioLine::AnswerWaitTicks;
    static constexpr int ReleaseWaitTicks = CasioLine::ReleaseWaitTicks;

    // --- The line.
    // Line settings the owner chooses before opening the port.
    void setComNumber(std::int32_t comNumber) { state_.comNumber = comNumber; }
    void setBaud(std::int32_t baud) { state_.baud = baud; }
    void setDataBits(std::uint8_t dataBits) { state_.dataBits = dataBits; }
    void setStopBits(std::uint8_t stopBits) { state_.stopBits = stopBits; }
    // "E", "O" or "N" (either case); any other letter, or none, leaves the port's parity as it is.
    void setParity(const QByteArray& parity) { state_.parity = parity.left(1); }
    // Opens the port with the line settings (a refused port is tried once more); false when it
    // did not open.
    bool openPort();
    // Gives the printer its settle time on an open port and asks its identity and status; what
    // it answered is in the state.
    void initializeDevice();
    void closePort();
    // Whether the line is open now: false after a failed open or once the line was lost (a
    // network port closed by the far end, an adapter pulled).
    bool lineOpen() const;
    // The system's reason why the line last failed to open; empty when it opened.
    QString lineError() const;

    // --- What the programs read (the operations behind FiscalMemoryDevice).
    // Opens the port and initialises the printer.
    Connection connect();
    // The printer takes the fiscal-memory function: anything else, an error included, is a
    // wrong wiring.
    DeviceResult<Done> checkPort();
    // One "S" and what its answer says (the last Z, the date, the slots), without the reads
    // that the connection's status read adds; a last Z in digits is required. A printer that did
    // not tell its serial number at the connection is asked again first.
    DeviceResult<PrinterStatus> refreshStatus();
    // Takes `statusText`, a status answer's text, as the printer's status now, as refreshStatus
    // takes the one it reads: the last Z, its date, the slots the next commands use. False, with
    // nothing taken, for an error answer or a last Z that is no number. Starts a driver from a
    // known state without a transaction.
    bool takeStatus(const QByteArray& statusText);
    // The three fiscal-memory reads, as values: the records, or what failed.
    DeviceResult<std::vector<ZRecord>> readZRange(std::int32_t fromZ, std::int32_t toZ);
    DeviceResult<std::vector<HeaderChangeRecord>> readHeaderChangeList();
    DeviceResult<std::vector<FaultRecord>> readFaultList();

    // --- The printer's other operations, each its value or what failed.
    // The identity ("K"): the printer's serial number, which the state keeps too.
    DeviceResult<QByteArray> readSerialNumber();
    // The status ("S") with the last Z record and the day's signature count it calls for.
    DeviceResult<Done> readStatus();
    // Selects the printer's function `number` ("F").
    DeviceResult<Done> selectFunction(std::int32_t number);
    // The header lines of the current header slot, as the printer's twelve-line text (a header
    // line on every even line, each line ending in CR LF).
    DeviceResult<QByteArray> readHeaderLines();
    // Writes the header lines in that text into the next header slot.
    DeviceResult<Done> writeHeaderLines(const QByteArray& lines);
    // Signs `document`: its block write, then the closing command that signs it.
    DeviceResult<DocumentSignature> signDocument(const QByteArray& document, SignClosing closing);
    // The day's signature `number` ("X").
    DeviceResult<DocumentSignature> readSignature(std::int32_t number);
    // The Z report `zNumber` as a single read; 0 for the last one.
    DeviceResult<ZReportFields> readZReport(std::int32_t zNumber);
    // Issues the Z report that closes the fiscal day and reads its record back.
    DeviceResult<ZReportIssue> issueZReport(ZReportGap gap);
    // Prints the printer's report of the Z reports or of the days in a range ("B").
    DeviceResult<Done> printReportByZ(std::int32_t fromZ, std::int32_t toZ);
    DeviceResult<Done> printReportByDate(DateTime fromDate, DateTime toDate);

    // Conversions of printer fields; failures are shown and give 0.
    std::int32_t toIntOrZero(const QByteArray& text);
    DateTime deviceDateTime(const QByteArray& text);
    // Day, month, year, hours-and-minutes and "00" through deviceDateTime, plus an hour when
    // the one-hour flag converts to 2.
    DateTime decodeStamp(const QByteArray& day, const QByteArray& month, const QByteArray& year,
                         const QByteArray& hoursMinutes, const QByteArray& oneHourFlag);

    // Why the last operation failed: stopped, the printer's error, or no (readable) answer.
    DeviceFailure lastFailure() const;

    const CasioModel& model() const { return *model_; }
    // The key of the type whose Z record length the last one-record Z read was answered with
    // ("fp500", "fp700"); empty when that read brought no record or one of neither length.
    const QByteArray& answeredModel() const { return answeredModel_; }

    // Looked at in every wait of a transaction: once it is requested, the transaction ends at
    // its next safe point and lets go of the line. Null for none; not owned.
    void setStopRequest(const StopRequest* stop);
    bool stopRequested() const;

    // The serial port the driver talks through (owned).
    SerialPort* port() const { return port_; }

    // Told of every transaction and every answered frame; null (the default) for none. Not owned.
    void setRecorder(ExchangeRecorder* recorder);

    // Where the driver's messages go; never null.
    DeviceMessages& messages() const { return *messages_; }
    void setMessages(DeviceMessages* messages) { messages_ = messages ? messages : &silence_; }

    // The clock every wait of the driver runs on, its port's included: the system clock unless
    // the owner hands it another (a test's clock). Not owned; set it before the driver is used.
    TickSource& clock() const { return *clock_; }
    void setClock(TickSource& clock);

    // The line and printer state as the last operation left it.
    const DeviceState& state() const { return state_; }
    std::int32_t lastZ() const { return state_.lastZ; }
    std::int32_t lastError() const { return state_.lastError; }
    ConnectionState connectionState() const { return state_.connectionState; }
    const QByteArray& serialNumber() const { return state_.serialNumber; }

  signals:
    // Progress of a long block read: bytes received so far out of `expected` (0 when unknown).
    void readProgress(qint64 received, qint64 expected);

  private:
    DeviceState state_;

    // What the driver keeps of the printer between transactions.
    struct PrinterState {
        DateTime lastZRecordDate = 0;
        // As the printer wrote it: a code past a byte's range is an error all the same.
        std::int32_t deviceError = 0;
        // The data part of the last answer, or the gathered blocks of a block read.
        QByteArray responseData;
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

    // Reads the status and error code of `answer`, the answer to `command` whose text starts
    // after `headLength` bytes, and announces what the printer reports.
    void readAnswerStatus(const QByteArray& command, const QByteArray& answer, int headLength);

    PrinterState casio_;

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
    // Shows a conversion failure, or keeps it while record conversions run.
    void conversionFailed(const QString& text, MessageKind kind);

    // One transaction with the printer over the line; its answer's status is read into the
    // state. False when the line was not claimed, a frame went unanswered, the printer refused a
    // block write or read, or a stop was requested.
    bool executeCommand(const QByteArray& cmd, const QByteArray& data);

    // Status and identity helpers run by readStatus. An error answer is no status; beyond that
    // the connection takes what the answer gives, and a read of the fiscal memory needs a last Z
    // in digits.
    enum class StatusCheck { AnyAnswer, RequireLastZ };
    std::optional<QByteArray> readStatusAnswer(StatusCheck check);
    bool takeStatusAnswer(const QByteArray& status, StatusCheck check);
    bool readLastZRecord();
    bool readDaySignatureCount();

    const CasioModel* model_;
    SilentDeviceMessages silence_;
    DeviceMessages* messages_ = &silence_;
    TickSource* clock_ = &systemTickSource();
    QByteArray answeredModel_;
    SerialPort* port_ = nullptr;
    // The line over port_: a child, freed before the port.
    CasioLine* line_ = nullptr;
    const StopRequest* stop_ = nullptr;
    bool noteConversions_ = false;
    QString conversionPlace_;
    std::vector<DeviceNote> conversionNotes_;
};

}  // namespace korvalen
