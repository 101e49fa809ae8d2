#include "device/TDigitalSignDM.h"

#include "common/Wait.h"

namespace {

// Clears the busy flag however the guarded operation ends, an escaping exception included.
class BusyScope {
  public:
    explicit BusyScope(bool& busy) : FFlag(busy) { FFlag = true; }
    ~BusyScope() { FFlag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& FFlag;
};

}  // namespace

TDigitalSignDM::TDigitalSignDM(QObject* owner, DeviceMessages* messages) : QObject(owner) {
    SetMessages(messages);
}

TDigitalSignDM::~TDigitalSignDM() = default;

void TDigitalSignDM::SetMessages(DeviceMessages* messages) {
    FMessages = messages ? messages : &FSilence;
}

bool TDigitalSignDM::SetHeaderLines(const QByteArray&) {
    return false;
}

bool TDigitalSignDM::GetHeaderLines(QByteArray& Lines) {
    Lines.clear();
    return false;
}

bool TDigitalSignDM::SetOption(int, const QByteArray&) {
    return false;
}

bool TDigitalSignDM::RefreshStatus() {
    FLastZDate = 0;
    return false;
}

bool TDigitalSignDM::ReadSerialNumber() {
    FSerialNumber.clear();
    return false;
}

bool TDigitalSignDM::ClearExtraInfo() {
    FExtraInfo.clear();
    return false;
}

bool TDigitalSignDM::ResetStatus() {
    return false;
}
bool TDigitalSignDM::ReadStatus() {
    return false;
}

bool TDigitalSignDM::SignDocument(const QByteArray&, std::int32_t, QByteArray&, std::int32_t&,
                                  std::int32_t&, TDateTime&, QByteArray&, std::int32_t&) {
    return false;
}

bool TDigitalSignDM::AbortSignBlock() {
    return false;
}

bool TDigitalSignDM::ReadSignatureRecord(std::int32_t, QByteArray&, std::int32_t&, std::int32_t&,
                                         TDateTime&, QByteArray&, std::int32_t&) {
    return false;
}

bool TDigitalSignDM::ReadZRecord(std::int32_t, QByteArray&, QByteArray&, std::int32_t&,
                                 std::int32_t&, TDateTime&, QByteArray&, std::int32_t&) {
    return false;
}

bool TDigitalSignDM::ReadZRecords(std::int32_t, std::int32_t, TZData&) {
    return false;
}
bool TDigitalSignDM::ReadHeaderChanges(TMData&) {
    return false;
}
bool TDigitalSignDM::ReadFaultRecords(TNData&) {
    return false;
}
bool TDigitalSignDM::SendCommandY() {
    return false;
}

bool TDigitalSignDM::IssueZReport(QByteArray&, QByteArray&, std::int32_t&, TDateTime&, bool&,
                                  std::int32_t) {
    return false;
}

bool TDigitalSignDM::PrintReportByDate(TDateTime, TDateTime) {
    return false;
}
bool TDigitalSignDM::ReservedOperation() {
    return false;
}
bool TDigitalSignDM::PrintReportByZ(std::int32_t, std::int32_t) {
    return false;
}
bool TDigitalSignDM::OpenPort() {
    return false;
}
bool TDigitalSignDM::InitializeDevice() {
    return true;
}
bool TDigitalSignDM::CheckConnection() {
    return false;
}
bool TDigitalSignDM::ClosePort() {
    return false;
}
bool TDigitalSignDM::SelectFunction(std::int32_t) {
    return false;
}
void TDigitalSignDM::SetDefaults() {}

void TDigitalSignDM::DataModuleCreate() {
    FBusy = false;
    FConnectionState = csNotConnected;
    FLastCommTime = 0;
    SetDefaults();
}

bool TDigitalSignDM::WaitWhileBusy() {
    int round = 1;
    do {
        if (FBusy) {
            WaitTicks(9);
            ++round;
        }
        ProcessPendingEvents();
    } while (round <= 30 && FBusy);
    return FBusy;
}

template <class Operation>
int TDigitalSignDM::RunGuarded(bool waitWhenBusy, Operation&& operation) {
    if (FBusy && (!waitWhenBusy || WaitWhileBusy())) return grBusy;
    bool succeeded = false;
    {
        BusyScope busy(FBusy);
        succeeded = operation();
    }
    return succeeded ? grDone : grFailed;
}

int TDigitalSignDM::Connect() {
    return RunGuarded(true, [this] { return OpenPort() && InitializeDevice(); });
}

int TDigitalSignDM::GuardedSelectFunction(std::int32_t Number) {
    return RunGuarded(false, [&] { return SelectFunction(Number); });
}

int TDigitalSignDM::GuardedReadZRecords(std::int32_t FromZ, std::int32_t ToZ, TZData& Records) {
    return RunGuarded(true, [&] { return ReadZRecords(FromZ, ToZ, Records); });
}

int TDigitalSignDM::GuardedReadHeaderChanges(TMData& Records) {
    return RunGuarded(true, [&] { return ReadHeaderChanges(Records); });
}

int TDigitalSignDM::GuardedReadFaultRecords(TNData& Records) {
    return RunGuarded(true, [&] { return ReadFaultRecords(Records); });
}
