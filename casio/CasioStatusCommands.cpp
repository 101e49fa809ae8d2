#include <algorithm>

#include "casio/CasioDriver.h"
#include "casio/RecordLayout.h"

namespace korvalen {

namespace {

// The status answer gives the slot that the printer used last; the next command takes the one
// after it, and 9 starts again at 1.
std::uint8_t seedSlot(std::int32_t digit) {
    const auto next = static_cast<std::uint8_t>(digit + 1);
    return next >= 10 ? 1 : next;
}

// True when `text` is `length` decimal digits.
bool isDigits(const QByteArray& text, qsizetype length) {
    return text.size() == length &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

DeviceResult<PrinterStatus> CasioDriver::refreshStatus() {
    // A read, and the image kept of it, never stand without the serial number; the printer's
    // error answer to it ends the read.
    if (state_.serialNumber.isEmpty() && !readSerialNumber()) return lastFailure();
    // A read of the fiscal memory learns the range it asks for: no reads beyond the status.
    if (!readStatusAnswer(StatusCheck::RequireLastZ)) return lastFailure();
    return PrinterStatus{state_.serialNumber, state_.lastZ};
}

DeviceResult<Done> CasioDriver::checkPort() {
    if (selectFunction(1) && state_.lastError == 0) return Done{};
    if (stopRequested()) return lastFailure();
    DeviceFailure wrongPort;
    wrongPort.kind = DeviceFailure::Kind::WrongPort;
    return wrongPort;
}

DeviceResult<QByteArray> CasioDriver::readSerialNumber() {
    if (!executeCommand(QByteArray("K"), {})) return lastFailure();
    // The answer has no status field: the frame's checksum follows the text, and must never pass
    // for the serial number's last character.
    constexpr qsizetype SerialNumberLength = 11;
    if (casio_.deviceError != 0 || casio_.responseData.size() < SerialNumberLength + 1)
        return lastFailure();
    state_.serialNumber = casio_.responseData.left(SerialNumberLength);
    return state_.serialNumber;
}

DeviceResult<Done> CasioDriver::readStatus() {
    const std::int32_t old = state_.lastZ;
    const std::optional<QByteArray> status = readStatusAnswer(StatusCheck::AnyAnswer);
    if (!status) return lastFailure();
    if (state_.lastZ != old) readLastZRecord();
    if (fieldText(*status, StatusAnswer.dayCountMark) == NoDaySignatures)
        state_.daySignatures = 0;
    else
        readDaySignatureCount();

    state_.nextZ = state_.lastZ + 1;
    return Done{};
}

std::optional<QByteArray> CasioDriver::readStatusAnswer(StatusCheck check) {
    if (!executeCommand(QByteArray("S"), {})) return std::nullopt;
    if (casio_.deviceError != 0) return std::nullopt;
    // Reading a new last Z record replaces the response data, so the status answer is kept apart.
    const QByteArray status = casio_.responseData;
    if (!takeStatusAnswer(status, check)) return std::nullopt;
    return status;
}

bool CasioDriver::takeStatus(const QByteArray& statusText) {
    return takeStatusAnswer(statusText, StatusCheck::RequireLastZ);
}

bool CasioDriver::takeStatusAnswer(const QByteArray& status, StatusCheck check) {
    const StatusLayout& f = StatusAnswer;
    // An error answer holds none of the status fields: read as them it would give a last Z of
    // 0, an empty fiscal memory.
    if (status.startsWith(ErrorMark)) return false;
    if (check == StatusCheck::RequireLastZ && !isDigits(fieldText(status, f.lastZ), f.lastZ.len))
        return false;

    casio_.fiscalFlag = fieldText(status, f.fiscalFlag) == "1";
    state_.lastZ = toIntOrZero(fieldText(status, f.lastZ));
    state_.nextZ = state_.lastZ + 1;
    state_.lastZDate =
        decodeStamp(fieldText(status, f.day), fieldText(status, f.month), fieldText(status, f.year),
                    fieldText(status, f.hoursMinutes), fieldText(status, f.oneHourFlag));
    casio_.signSlot = seedSlot(toIntOrZero(fieldText(status, f.signSlot)));
    casio_.zSlot = seedSlot(toIntOrZero(fieldText(status, f.zSlot)));
    casio_.headerSlot = seedSlot(toIntOrZero(fieldText(status, f.headerSlot)));
    return true;
}

bool CasioDriver::readLastZRecord() {
    return readZReport(0).hasValue();
}

bool CasioDriver::readDaySignatureCount() {
    state_.daySignatures = 0;
    if (!executeCommand("X" + zeroFilled(1, 4), {})) return false;
    if (casio_.responseData.size() < SignatureAnswer.dayCountMinLength) return false;
    state_.daySignatures = toIntOrZero(fieldText(casio_.responseData, SignatureAnswer.dayCount));
    return true;
}

DeviceResult<Done> CasioDriver::selectFunction(std::int32_t number) {
    if (!executeCommand(QByteArray("F"), zeroFilled(number, 3))) return lastFailure();
    return Done{};
}

}  // namespace korvalen
