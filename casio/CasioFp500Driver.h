#pragma once

#include <QByteArray>
#include <cstdint>

#include "common/IntervalTimer.h"
#include "device/TDigitalSignDM.h"

class SerialPort;

// Results of cutting one frame out of the receive buffer.
enum class FrameCut : int {
    NoHeader = 0,     // no frame header in the buffer
    Incomplete = 1,   // a header, but the frame's bytes have not all arrived
    BadChecksum = 2,  // a frame was cut and dropped: its checksum is wrong
    Good = 3,         // a frame with a right checksum was cut
};

// Command classes by the first letter of the command.
enum class CommandClass : int {
    None = 0,
    SingleFrame = 1,  // B F K M S T U X Y Z
    BlockWrite = 2,   // H
    BlockRead = 3,    // I L N
};

CommandClass CommandClassOf(const QByteArray& command);

// Driver of the CASIO FP-500 and FP-600 fiscal printers with electronic signature, on a serial
// line at 38400 bit/s. Its components are the serial port ComPort and the 1 ms ProcessTimer that
// cuts received bytes into frames.
class TCasioFP500DM : public TDigitalSignDM {
    Q_OBJECT

  public:
    // The serial port is made by CreateSerialPort unless `port` is given (the driver owns it).
    explicit TCasioFP500DM(QObject* owner, DeviceMessages* messages = nullptr,
                           SerialPort* port = nullptr);
    ~TCasioFP500DM() override;

    static constexpr int MaxRetries = 7;
    static constexpr int LineWaitTicks = 180;
    static constexpr int AnswerWaitTicks = 18;
    static constexpr int ReleaseWaitTicks = 54;
    static constexpr int BlockSize = 256;

    // Device operations.
    bool SetHeaderLines(const QByteArray& Lines) override;
    bool GetHeaderLines(QByteArray& Lines) override;
    bool SetOption(int Option, const QByteArray& Value) override;
    bool RefreshStatus() override;
    bool ReadSerialNumber() override;
    bool ClearExtraInfo() override;
    bool ResetStatus() override;
    bool ReadStatus() override;
    bool SignDocument(const QByteArray& Document, std::int32_t Kind, QByteArray& Signature,
                      std::int32_t& DaySignatures, std::int32_t& TotalSignatures,
                      TDateTime& SignDateTime, QByteArray& SerialNumber,
                      std::int32_t& NextZ) override;
    bool AbortSignBlock() override;
    bool ReadSignatureRecord(std::int32_t Number, QByteArray& Signature,
                             std::int32_t& DaySignatures, std::int32_t& TotalSignatures,
                             TDateTime& SignDateTime, QByteArray& SerialNumber,
                             std::int32_t& NextZ) override;
    bool ReadZRecord(std::int32_t ZNumber, QByteArray& Signature, QByteArray& Signature2,
                     std::int32_t& Counter5, std::int32_t& GPN, TDateTime& ZDateTime,
                     QByteArray& SerialNumber, std::int32_t& ZNo) override;
    bool ReadZRecords(std::int32_t FromZ, std::int32_t ToZ, TZData& Records) override;
    bool ReadHeaderChanges(TMData& Records) override;
    bool ReadFaultRecords(TNData& Records) override;
    bool SendCommandY() override;
    bool IssueZReport(QByteArray& Signature, QByteArray& Signature2, std::int32_t& ZNo,
                      TDateTime& ZDateTime, bool& Due, std::int32_t Mode) override;
    bool PrintReportByDate(TDateTime FromDate, TDateTime ToDate) override;
    bool ReservedOperation() override;
    bool PrintReportByZ(std::int32_t FromZ, std::int32_t ToZ) override;
    bool OpenPort() override;
    bool InitializeDevice() override;
    bool CheckConnection() override;
    bool ClosePort() override;
    bool SelectFunction(std::int32_t Number) override;
    void SetDefaults() override;
    void DataModuleCreate() override;

    // Status and identity helpers run by ReadStatus.
    bool ReadLastZRecord();
    bool ReadDaySignatureCount();

    // One transaction with the printer: line claim, opening frame, the command's frames, release.
    // Virtual so that tests of the command decoders can answer without a line.
    virtual bool ExecuteCommand(const QByteArray& Cmd, const QByteArray& Data);

    // Reads the status and error code of the last answer and announces what the printer reports.
    void ParseResponseStatus(std::int32_t Kind, std::int32_t HeadLength, const QByteArray& Command);

    // Link frames.
    static QByteArray XorChecksum(const QByteArray& Data, qsizetype Count);
    static bool CheckFrameChecksum(const QByteArray& Frame);
    static QByteArray BuildFrame(const QByteArray& ControlField, const QByteArray& CommandText,
                                 const QByteArray& Data, int& Sequence, int& HeadLength);

    // Receive path.
    void ComPortTriggerAvail(SerialPort* CP, std::uint16_t Count);
    void ProcessTimerTimer();
    void ProcessReceiveBuffer();
    FrameCut ExtractFrame();

    // Conversions of printer fields; failures are shown and give 0.
    std::int32_t StrToIntSafe(const QByteArray& Text);
    TDateTime DeviceDateTime(const QByteArray& Text);
    // Day, month, year, hours-and-minutes and "00" through DeviceDateTime, plus an hour when
    // the one-hour flag converts to 2.
    TDateTime DecodeStamp(const QByteArray& Day, const QByteArray& Month, const QByteArray& Year,
                          const QByteArray& HoursMinutes, const QByteArray& OneHourFlag);

    SerialPort* ComPort = nullptr;
    TIntervalTimer* ProcessTimer = nullptr;

    TDateTime FLastZRecordDate = 0;
    StatusFlags FResponseFlags{};
    std::uint8_t FDeviceError = 0;
    QByteArray FResponseData;
    bool FFrameReceived = false;
    QByteArray FReceiveBuffer;
    QByteArray FLastFrame;
    // The last frame cut with a right checksum: the answer a transaction reads.
    QByteArray FAnswerFrame;
    std::uint8_t FSignSlot = 0;
    std::uint8_t FZSlot = 0;
    std::uint8_t FHeaderSlot = 0;
    bool FFiscalFlag = false;
    std::int32_t FSignCountAtZ = 0;
    // Size the running block read is expected to reach, for progress reports; 0 when unknown.
    qint64 FExpectedReadSize = 0;

  protected:
    // State of the transaction that ExecuteCommand runs.
    struct Transaction {
        int Sequence = 0;
        int HeadLength = 0;
    };
    bool SendFrame(Transaction& transaction, const QByteArray& ControlField,
                   const QByteArray& CommandText, const QByteArray& Data, int& HeadLength);
};
