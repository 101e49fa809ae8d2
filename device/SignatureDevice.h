#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

#include "common/DateTime.h"
#include "device/DeviceMessages.h"
#include "device/Records.h"

// Link and device state of a signature device.
enum ConnectionState : std::uint8_t {
    csNotConnected = 0,
    csReady = 1,  // port open; the last status evaluation found no device error
    csPortNotOpened = 2,
    csNotInitialised = 3,  // port open, but the device did not answer its identity or status
    csDeviceError = 5,
};

// Result codes of the busy-guarded entry points.
enum GuardResult : int {
    grFailed = 0,
    grBusy = 1,
    grDone = 2,
};

using StatusFlags = std::array<bool, 12>;

// Status flag positions that carry a meaning.
enum StatusFlag : int {
    sfSignBlockOpen = 5,
    sfCmosReloaded = 6,
    sfCmosReset = 8,
    sfFiscalMemoryNearlyFull = 9,
    sfZReportDue = 10,
    sfNoRoomForSignatures = 11,
};

// The abstract signature device: connection settings, device state and the device operations
// that every driver overrides. Its QObject children are the driver's components. Create devices
// with CreateDevice so that the creation handler runs once the object is complete.
class TDigitalSignDM : public QObject {
    Q_OBJECT

  public:
    explicit TDigitalSignDM(QObject* owner, DeviceMessages* messages = nullptr);
    ~TDigitalSignDM() override;

    template <class Device, class... Args>
    static Device* CreateDevice(QObject* owner, Args&&... args) {
        auto* device = new Device(owner, std::forward<Args>(args)...);
        device->DataModuleCreate();
        return device;
    }

    // Device operations, in the order of the interface.
    virtual bool SetHeaderLines(const QByteArray& Lines);
    virtual bool GetHeaderLines(QByteArray& Lines);
    virtual bool SetOption(int Option, const QByteArray& Value);
    virtual bool RefreshStatus();
    virtual bool ReadSerialNumber();
    virtual bool ClearExtraInfo();
    virtual bool ResetStatus();
    virtual bool ReadStatus();
    virtual bool SignDocument(const QByteArray& Document, std::int32_t Kind, QByteArray& Signature,
                              std::int32_t& DaySignatures, std::int32_t& TotalSignatures,
                              TDateTime& SignDateTime, QByteArray& SerialNumber,
                              std::int32_t& NextZ);
    virtual bool AbortSignBlock();
    virtual bool ReadSignatureRecord(std::int32_t Number, QByteArray& Signature,
                                     std::int32_t& DaySignatures, std::int32_t& TotalSignatures,
                                     TDateTime& SignDateTime, QByteArray& SerialNumber,
                                     std::int32_t& NextZ);
    virtual bool ReadZRecord(std::int32_t ZNumber, QByteArray& Signature, QByteArray& Signature2,
                             std::int32_t& Counter5, std::int32_t& GPN, TDateTime& ZDateTime,
                             QByteArray& SerialNumber, std::int32_t& ZNo);
    virtual bool ReadZRecords(std::int32_t FromZ, std::int32_t ToZ, TZData& Records);
    virtual bool ReadHeaderChanges(TMData& Records);
    virtual bool ReadFaultRecords(TNData& Records);
    virtual bool SendCommandY();
    virtual bool IssueZReport(QByteArray& Signature, QByteArray& Signature2, std::int32_t& ZNo,
                              TDateTime& ZDateTime, bool& Due, std::int32_t Mode);
    virtual bool PrintReportByDate(TDateTime FromDate, TDateTime ToDate);
    virtual bool ReservedOperation();
    virtual bool PrintReportByZ(std::int32_t FromZ, std::int32_t ToZ);
    virtual bool OpenPort();
    virtual bool InitializeDevice();
    virtual bool CheckConnection();
    virtual bool ClosePort();
    virtual bool SelectFunction(std::int32_t Number);
    virtual void SetDefaults();

    // Busy-guarded entry points: grFailed, grBusy or grDone.
    int Connect();
    int GuardedSelectFunction(std::int32_t Number);
    int GuardedReadZRecords(std::int32_t FromZ, std::int32_t ToZ, TZData& Records);
    int GuardedReadHeaderChanges(TMData& Records);
    int GuardedReadFaultRecords(TNData& Records);

    // True when FBusy is still set after 30 rounds of 9 ticks.
    bool WaitWhileBusy();

    // Creation handler; CreateDevice runs it once.
    virtual void DataModuleCreate();

  signals:
    // Progress of a long block read: bytes received so far out of `expected` (0 when unknown).
    void ReadProgress(qint64 received, qint64 expected);

  public:
    // Where the device's messages go; never null.
    DeviceMessages& Messages() const { return *FMessages; }
    void SetMessages(DeviceMessages* messages);

    bool FBusy = false;
    std::int32_t FComNumber = 0;
    std::int32_t FBaud = 0;
    QByteArray FParity;  // at most one letter
    std::uint8_t FDataBits = 0;
    std::uint8_t FStopBits = 0;
    std::uint8_t FConnectionState = csNotConnected;
    StatusFlags FStatusFlags{};
    QByteArray FSerialNumber;
    QByteArray FExtraInfo;
    std::int32_t FLastError = 0;
    QString FLastErrorText;
    TDateTime FLastCommTime = 0;
    std::int32_t FTotalSignatures = 0;
    std::int32_t FDaySignatures = 0;
    TDateTime FLastZDate = 0;
    std::int32_t FNextZ = 0;
    std::int32_t FLastZ = 0;

  private:
    template <class Operation>
    int RunGuarded(bool waitWhenBusy, Operation&& operation);

    SilentDeviceMessages FSilence;
    DeviceMessages* FMessages = &FSilence;
};
