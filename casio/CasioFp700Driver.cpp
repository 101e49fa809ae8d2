#include "casio/CasioFp700Driver.h"

#include "casio/RecordLayout.h"

namespace korvalen {

bool CasioFp700Driver::readZRecord(std::int32_t zNumber, QByteArray& signature,
                                   QByteArray& signature2, std::int32_t& counter5,
                                   std::int32_t& gpn, DateTime& zDateTime, QByteArray& serialNumber,
                                   std::int32_t& zNo) {
    const ZBlockLayout& z = Fp700ZBlock;
    signature.clear();
    const bool lastZ = zNumber == 0;
    if (lastZ) zNumber = state_.lastZ;
    const QByteArray range = zeroFilled(zNumber, 4) + zeroFilled(zNumber, 4);
    if (!executeCommand(QByteArray("I"), range) || zNumber == 0) return false;

    const QByteArray answer = casio_.responseData;
    // An answer too short for its date keeps the caller's date-time.
    const bool dated = answer.size() >= z.minRecordLength;
    if (dated) {
        zDateTime = decodeStamp(fieldText(answer, z.day), fieldText(answer, z.month),
                                fieldText(answer, z.year), fieldText(answer, z.hoursMinutes),
                                fieldText(answer, z.oneHourFlag));
    } else if (toIntOrZero(fieldText(answer, z.oneHourFlag)) == 2) {
        zDateTime += OneHour;
    }
    signature = fieldText(answer, z.ds);
    signature2 = fieldText(answer, z.ds2);
    serialNumber = state_.serialNumber;
    counter5 = toIntOrZero(fieldText(answer, z.counter5));
    gpn = toIntOrZero(fieldText(answer, z.gpn));
    zNo = toIntOrZero(fieldText(answer, z.zNo));
    // Only a date read from the printer may stand for the last Z report: a kept one would make
    // the 24-hour and two-day rules fire on a value the printer never gave.
    if (lastZ && dated) casio_.lastZRecordDate = zDateTime;
    return true;
}

bool CasioFp700Driver::readZRecords(std::int32_t fromZ, std::int32_t toZ,
                                    std::vector<ZRecord>& records) {
    return readZRange(fromZ, toZ, records, Fp700ZBlock);
}

}  // namespace korvalen
