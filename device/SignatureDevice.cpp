/*
 * Supplies the base behaviour of a signature device, where operations report failure unless a
 * driver overrides them, and the guard that keeps guarded calls from overlapping. Each guarded
 * method hands its operation to runGuarded, which tests the busy flag, may wait for it to clear,
 * runs the operation under a BusyScope and turns its bool into a GuardResult. The base operations
 * neither test nor set the flag, so calling one directly bypasses the guard.
 */
#include "device/SignatureDevice.h"

#include "common/Wait.h"

namespace korvalen {

namespace {

// Clears the busy flag however the guarded operation ends, an escaping exception included.
class BusyScope {
  public:
    // Does not remember the flag's earlier value: a nested scope would clear it while the outer
    // operation still runs, so enter with the flag clear.
    explicit BusyScope(bool& busy) : flag_(busy) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    // A copy would clear the flag at its own end, with the operation still running.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& flag_;
};

}  // namespace

SignatureDevice::SignatureDevice(QObject* owner, DeviceMessages* messages) : QObject(owner) {
    setMessages(messages);
}

SignatureDevice::~SignatureDevice() = default;

// Null selects the member sink, so messages_ can be dereferenced without a test.
void SignatureDevice::setMessages(DeviceMessages* messages) {
    messages_ = messages ? messages : &silence_;
}

bool SignatureDevice::setHeaderLines(const QByteArray&) {
    return false;
}

// Empties the caller's buffer even though it fails, so no earlier lines pass for an answer.
bool SignatureDevice::getHeaderLines(QByteArray& lines) {
    lines.clear();
    return false;
}

bool SignatureDevice::setOption(int, const QByteArray&) {
    return false;
}

bool SignatureDevice::refreshStatus() {
    state_.lastZDate = 0;
    return false;
}

bool SignatureDevice::readSerialNumber() {
    state_.serialNumber.clear();
    return false;
}

bool SignatureDevice::clearExtraInfo() {
    state_.extraInfo.clear();
    return false;
}

bool SignatureDevice::resetStatus() {
    return false;
}
bool SignatureDevice::readStatus() {
    return false;
}

bool SignatureDevice::signDocument(const QByteArray&, std::int32_t, QByteArray&, std::int32_t&,
                                   std::int32_t&, DateTime&, QByteArray&, std::int32_t&) {
    return false;
}

bool SignatureDevice::abortSignBlock() {
    return false;
}

bool SignatureDevice::readSignatureRecord(std::int32_t, QByteArray&, std::int32_t&, std::int32_t&,
                                          DateTime&, QByteArray&, std::int32_t&) {
    return false;
}

bool SignatureDevice::readZRecord(std::int32_t, QByteArray&, QByteArray&, std::int32_t&,
                                  std::int32_t&, DateTime&, QByteArray&, std::int32_t&) {
    return false;
}

bool SignatureDevice::readZRecords(std::int32_t, std::int32_t, std::vector<ZRecord>&) {
    return false;
}
bool SignatureDevice::readHeaderChanges(std::vector<HeaderChangeRecord>&) {
    return false;
}
bool SignatureDevice::readFaultRecords(std::vector<FaultRecord>&) {
    return false;
}
bool SignatureDevice::sendCommandY() {
    return false;
}

bool SignatureDevice::issueZReport(QByteArray&, QByteArray&, std::int32_t&, DateTime&, bool&,
                                   std::int32_t) {
    return false;
}

bool SignatureDevice::printReportByDate(DateTime, DateTime) {
    return false;
}
bool SignatureDevice::reservedOperation() {
    return false;
}
bool SignatureDevice::printReportByZ(std::int32_t, std::int32_t) {
    return false;
}
bool SignatureDevice::openPort() {
    return false;
}
// Succeeds by default: a driver without an initialisation step connects on openPort alone.
bool SignatureDevice::initializeDevice() {
    return true;
}
bool SignatureDevice::checkConnection() {
    return false;
}
bool SignatureDevice::closePort() {
    return false;
}
bool SignatureDevice::selectFunction(std::int32_t) {
    return false;
}
void SignatureDevice::setDefaults() {}

// Runs after construction, so the virtual setDefaults reaches the driver's override; coming last,
// it can replace the values reset here.
void SignatureDevice::connectAtCreation() {
    busy_ = false;
    state_.connectionState = ConnectionState::NotConnected;
    state_.lastCommTime = 0;
    setDefaults();
}

// Returns true when the device is still busy after 30 waits of 9 ticks, 270 ticks in all. Pending
// events are processed after each wait, so other code may run before this returns.
bool SignatureDevice::waitWhileBusy() {
    int round = 1;
    do {
        if (busy_) {
            waitTicks(clock(), 9);
            ++round;
        }
        processPendingEvents();
    } while (round <= 30 && busy_);
    return busy_;
}

template <class Operation>
GuardResult SignatureDevice::runGuarded(bool waitWhenBusy, Operation&& operation) {
    // A busy device gives Busy without running the operation; Failed means that it ran and
    // returned false.
    if (busy_ && (!waitWhenBusy || waitWhileBusy())) return GuardResult::Busy;
    bool succeeded = false;
    {
        BusyScope busy(busy_);
        succeeded = operation();
    }
    return succeeded ? GuardResult::Done : GuardResult::Failed;
}

GuardResult SignatureDevice::connectDevice() {
    // Both steps share one busy period, and a failed openPort skips initializeDevice.
    return runGuarded(true, [this] { return openPort() && initializeDevice(); });
}

GuardResult SignatureDevice::guardedSelectFunction(std::int32_t number) {
    // Does not wait: a busy device answers Busy at once.
    return runGuarded(false, [&] { return selectFunction(number); });
}

GuardResult SignatureDevice::guardedRefreshStatus() {
    return runGuarded(true, [&] { return refreshStatus(); });
}

GuardResult SignatureDevice::guardedReadZRecords(std::int32_t fromZ, std::int32_t toZ,
                                                 std::vector<ZRecord>& records) {
    return runGuarded(true, [&] { return readZRecords(fromZ, toZ, records); });
}

GuardResult SignatureDevice::guardedReadHeaderChanges(std::vector<HeaderChangeRecord>& records) {
    return runGuarded(true, [&] { return readHeaderChanges(records); });
}

GuardResult SignatureDevice::guardedReadFaultRecords(std::vector<FaultRecord>& records) {
    return runGuarded(true, [&] { return readFaultRecords(records); });
}

}  // namespace korvalen
