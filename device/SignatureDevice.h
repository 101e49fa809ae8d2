#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

#include "common/DateTime.h"
#include "common/TickSource.h"
#include "device/DeviceMessages.h"
#include "device/Records.h"

namespace korvalen {

// Link and device state of a signature device.
enum class ConnectionState : std::uint8_t {
    NotConnected = 0,
    Ready = 1,  // port open; the last status evaluation found no device error
    PortNotOpened = 2,
    NotInitialised = 3,  // port open, but the device did not answer its identity or status
    DeviceError = 5,
};

// Status flag positions that carry a meaning.
enum class StatusFlag : int {
    SignBlockOpen = 5,
    CmosReloaded = 6,
    CmosReset = 8,
    FiscalMemoryNearlyFull = 9,
    ZReportDue = 10,
    NoRoomForSignatures = 11,
};

// The twelve status flags of the printer's last answer, by position or by meaning.
class StatusFlags {
  public:
    static constexpr std::size_t Count = 12;

    bool& operator[](std::size_t position) { return bits_[position]; }
    bool operator[](std::size_t position) const { return bits_[position]; }
    bool& operator[](StatusFlag flag) { return bits_[static_cast<std::size_t>(flag)]; }
    bool operator[](StatusFlag flag) const { return bits_[static_cast<std::size_t>(flag)]; }
    void fill(bool on) { bits_.fill(on); }
    static constexpr std::size_t size() { return Count; }

    bool operator==(const StatusFlags&) const = default;

  private:
    std::array<bool, Count> bits_{};
};

// What a device knows of its line and its printer. Drivers keep it current; callers read it.
struct DeviceState {
    std::int32_t comNumber = 0;
    std::int32_t baud = 0;
    QByteArray parity;  // at most one letter
    std::uint8_t dataBits = 0;
    std::uint8_t stopBits = 0;
    ConnectionState connectionState = ConnectionState::NotConnected;
    StatusFlags statusFlags{};
    QByteArray serialNumber;
    QByteArray extraInfo;
    std::int32_t lastError = 0;
    QString lastErrorText;
    DateTime lastCommTime = 0;
    std::int32_t totalSignatures = 0;
    std::int32_t daySignatures = 0;
    DateTime lastZDate = 0;
    std::int32_t nextZ = 0;
    std::int32_t lastZ = 0;
    // Set when the last read of Z records was answered in another model's record layout: that
    // model's key ("fp500", "fp700"); empty otherwise.
    QByteArray foreignModel;
};

// The abstract signature device: connection settings, device state and the device operations
// that every driver overrides. Its QObject children are the driver's components. Create devices
// with createDevice so that the creation handler runs once the object is complete.
class SignatureDevice : public QObject {
    Q_OBJECT

  public:
    explicit SignatureDevice(QObject* owner, DeviceMessages* messages = nullptr);
    ~SignatureDevice() override;

    template <class Device, class... Args>
    static Device* createDevice(QObject* owner, Args&&... args) {
        auto* device = new Device(owner, std::forward<Args>(args)...);
        device->connectAtCreation();
        return device;
    }

    // Device operations, in the order of the interface.
    virtual bool setHeaderLines(const QByteArray& lines);
    virtual bool getHeaderLines(QByteArray& lines);
    virtual bool setOption(int option, const QByteArray& value);
    virtual bool refreshStatus();
    virtual bool readSerialNumber();
    virtual bool clearExtraInfo();
    virtual bool resetStatus();
    virtual bool readStatus();
    virtual bool signDocument(const QByteArray& document, std::int32_t kind, QByteArray& signature,
                              std::int32_t& daySignatures, std::int32_t& totalSignatures,
                              DateTime& signDateTime, QByteArray& serialNumber,
                              std::int32_t& nextZ);
    virtual bool abortSignBlock();
    virtual bool readSignatureRecord(std::int32_t number, QByteArray& signature,
                                     std::int32_t& daySignatures, std::int32_t& totalSignatures,
                                     DateTime& signDateTime, QByteArray& serialNumber,
                                     std::int32_t& nextZ);
    virtual bool readZRecord(std::int32_t zNumber, QByteArray& signature, QByteArray& signature2,
                             std::int32_t& counter5, std::int32_t& gpn, DateTime& zDateTime,
                             QByteArray& serialNumber, std::int32_t& zNo);
    virtual bool readZRecords(std::int32_t fromZ, std::int32_t toZ, std::vector<ZRecord>& records);
    virtual bool readHeaderChanges(std::vector<HeaderChangeRecord>& records);
    virtual bool readFaultRecords(std::vector<FaultRecord>& records);
    virtual bool sendCommandY();
    virtual bool issueZReport(QByteArray& signature, QByteArray& signature2, std::int32_t& zNo,
                              DateTime& zDateTime, bool& due, std::int32_t mode);
    virtual bool printReportByDate(DateTime fromDate, DateTime toDate);
    virtual bool reservedOperation();
    virtual bool printReportByZ(std::int32_t fromZ, std::int32_t toZ);
    virtual bool openPort();
    virtual bool initializeDevice();
    virtual bool checkConnection();
    virtual bool closePort();
    virtual bool selectFunction(std::int32_t number);
    virtual void setDefaults();

    // Whether the device's line is open now: false after a failed open or once the line was
    // lost (a network port closed by the far end, an adapter pulled). A device without a line of
    // its own is always open.
    virtual bool lineOpen() const { return true; }
    // The system's reason why the line last failed to open; empty when it opened.
    virtual QString lineError() const { return {}; }

    // Opens the port and initialises the printer: the connection's two steps.
    bool connectDevice();

    // Creation handler; createDevice runs it once.
    virtual void connectAtCreation();

  signals:
    // Progress of a long block read: bytes received so far out of `expected` (0 when unknown).
    void readProgress(qint64 received, qint64 expected);

  public:
    // Where the device's messages go; never null.
    DeviceMessages& messages() const { return *messages_; }
    void setMessages(DeviceMessages* messages);

    // The clock every wait of the device runs on, its line's included: the system clock unless
    // the owner hands it another (a test's clock). Not owned; set it before the device is used.
    TickSource& clock() const { return *clock_; }
    virtual void setClock(TickSource& clock) { clock_ = &clock; }

    // The device's line and printer state as the last operation left it.
    const DeviceState& state() const { return state_; }
    std::int32_t comNumber() const { return state_.comNumber; }
    std::int32_t lastZ() const { return state_.lastZ; }
    std::int32_t lastError() const { return state_.lastError; }
    ConnectionState connectionState() const { return state_.connectionState; }
    const QByteArray& serialNumber() const { return state_.serialNumber; }

    // Line settings the owner chooses before connecting.
    void setComNumber(std::int32_t comNumber) { state_.comNumber = comNumber; }
    void setBaud(std::int32_t baud) { state_.baud = baud; }

  protected:
    DeviceState state_;

  private:
    friend struct SignatureDeviceTestSeam;

    SilentDeviceMessages silence_;
    DeviceMessages* messages_ = &silence_;
    TickSource* clock_ = &systemTickSource();
};

}  // namespace korvalen
