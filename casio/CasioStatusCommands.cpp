#include "casio/RecordLayout.h"
#include "casio/TCasioFP500DM.h"

namespace {

// The status answer gives the slot that the printer used last; the next command takes the one
// after it, and 9 starts again at 1.
std::uint8_t SeedSlot(std::int32_t digit) {
    const auto next = static_cast<std::uint8_t>(digit + 1);
    return next >= 10 ? 1 : next;
}

}  // namespace

bool TCasioFP500DM::RefreshStatus() {
    return ReadStatus();
}

bool TCasioFP500DM::ReadSerialNumber() {
    if (!ExecuteCommand(QByteArray("K"), {})) return false;
    if (FDeviceError != 0 || FResponseData.size() < 11) return false;
    FSerialNumber = FResponseData.left(11);
    return true;
}

bool TCasioFP500DM::ClearExtraInfo() {
    FExtraInfo.clear();
    return false;
}

bool TCasioFP500DM::ResetStatus() {
    const bool read = ReadStatus();
    if (read) ParseResponseStatus(0, 0, QByteArray("-"));
    return read;
}

bool TCasioFP500DM::ReadStatus() {
    const std::int32_t old = FLastZ;
    if (!ExecuteCommand(QByteArray("S"), {})) return false;
    // Reading a new last Z record replaces FResponseData, so the status answer is kept apart.
    const QByteArray status = FResponseData;
    const StatusLayout& f = StatusAnswer;

    FFiscalFlag = FieldText(status, f.FiscalFlag) == "1";
    FLastZ = StrToIntSafe(FieldText(status, f.LastZ));
    FNextZ = FLastZ + 1;
    FLastZDate =
        DecodeStamp(FieldText(status, f.Day), FieldText(status, f.Month), FieldText(status, f.Year),
                    FieldText(status, f.HoursMinutes), FieldText(status, f.OneHourFlag));
    FSignSlot = SeedSlot(StrToIntSafe(FieldText(status, f.SignSlot)));
    FZSlot = SeedSlot(StrToIntSafe(FieldText(status, f.ZSlot)));
    FHeaderSlot = SeedSlot(StrToIntSafe(FieldText(status, f.HeaderSlot)));

    if (FLastZ != old) ReadLastZRecord();
    if (FieldText(status, f.DayCountMark) == NoDaySignatures)
        FDaySignatures = 0;
    else
        ReadDaySignatureCount();

    FNextZ = FLastZ + 1;
    return true;
}

bool TCasioFP500DM::ReadLastZRecord() {
    QByteArray signature, signature2, serialNumber;
    std::int32_t counter5 = 0, gpn = 0, zNo = 0;
    TDateTime zDateTime = 0;
    return ReadZRecord(0, signature, signature2, counter5, gpn, zDateTime, serialNumber, zNo);
}

bool TCasioFP500DM::ReadDaySignatureCount() {
    FDaySignatures = 0;
    if (!ExecuteCommand("X" + ZeroFilled(1, 4), {})) return false;
    if (FResponseData.size() < SignatureAnswer.DayCountMinLength) return false;
    FDaySignatures = StrToIntSafe(FieldText(FResponseData, SignatureAnswer.DayCount));
    return true;
}

bool TCasioFP500DM::SelectFunction(std::int32_t Number) {
    return ExecuteCommand(QByteArray("F"), ZeroFilled(Number, 3));
}
