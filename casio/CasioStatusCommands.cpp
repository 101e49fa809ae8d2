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

// One "S" and what its answer says (the last Z, the date, the slots), without the reads that
// the connection's status read adds: a read of the fiscal memory learns the range it asks for.
bool CasioDriver::refreshStatus() {
    return readStatusAnswer(nullptr, StatusCheck::RequireLastZ);
}

bool CasioDriver::readSerialNumber() {
    if (!executeCommand(QByteArray("K"), {})) return false;
    if (casio_.deviceError != 0 || casio_.responseData.size() < 11) return false;
    state_.serialNumber = casio_.responseData.left(11);
    return true;
}

bool CasioDriver::clearExtraInfo() {
    state_.extraInfo.clear();
    return false;
}

bool CasioDriver::resetStatus() {
    const bool read = readStatus();
    if (read) parseResponseStatus(0, 0, QByteArray("-"));
    return read;
}

bool CasioDriver::readStatus() {
    const std::int32_t old = state_.lastZ;
    QByteArray status;
    if (!readStatusAnswer(&status)) return false;
    if (state_.lastZ != old) readLastZRecord();
    if (fieldText(status, StatusAnswer.dayCountMark) == NoDaySignatures)
        state_.daySignatures = 0;
    else
        readDaySignatureCount();

    state_.nextZ = state_.lastZ + 1;
    return true;
}

bool CasioDriver::readStatusAnswer(QByteArray* answer, StatusCheck check) {
    if (!executeCommand(QByteArray("S"), {})) return false;
    // Reading a new last Z record replaces the response data, so the status answer is kept apart.
    const QByteArray status = casio_.responseData;
    const StatusLayout& f = StatusAnswer;
    // An error answer holds none of the status fields: read as them it would give a last Z of
    // 0, an empty fiscal memory.
    if (casio_.deviceError != 0 || status.startsWith('#')) return false;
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

    if (answer) *answer = status;
    return true;
}

bool CasioDriver::readLastZRecord() {
    QByteArray signature, signature2, serialNumber;
    std::int32_t counter5 = 0, gpn = 0, zNo = 0;
    DateTime zDateTime = 0;
    return readZRecord(0, signature, signature2, counter5, gpn, zDateTime, serialNumber, zNo);
}

bool CasioDriver::readDaySignatureCount() {
    state_.daySignatures = 0;
    if (!executeCommand("X" + zeroFilled(1, 4), {})) return false;
    if (casio_.responseData.size() < SignatureAnswer.dayCountMinLength) return false;
    state_.daySignatures = toIntOrZero(fieldText(casio_.responseData, SignatureAnswer.dayCount));
    return true;
}

bool CasioDriver::selectFunction(std::int32_t number) {
    return executeCommand(QByteArray("F"), zeroFilled(number, 3));
}

}  // namespace korvalen
