#include "casio/TCasioFP700DM.h"

#include "casio/RecordLayout.h"

bool TCasioFP700DM::ReadZRecord(std::int32_t ZNumber, QByteArray& Signature, QByteArray& Signature2,
                                std::int32_t& Counter5, std::int32_t& GPN, TDateTime& ZDateTime,
                                QByteArray& SerialNumber, std::int32_t& ZNo) {
    const ZBlockLayout& z = Fp700ZBlock;
    Signature.clear();
    const bool lastZ = ZNumber == 0;
    if (lastZ) ZNumber = FLastZ;
    const QByteArray range = ZeroFilled(ZNumber, 4) + ZeroFilled(ZNumber, 4);
    if (!ExecuteCommand(QByteArray("I"), range) || ZNumber == 0) return false;

    const QByteArray answer = FResponseData;
    // An answer too short for its date keeps the caller's date-time.
    const bool dated = answer.size() >= z.MinRecordLength;
    if (dated) {
        ZDateTime = DecodeStamp(FieldText(answer, z.Day), FieldText(answer, z.Month),
                                FieldText(answer, z.Year), FieldText(answer, z.HoursMinutes),
                                FieldText(answer, z.OneHourFlag));
    } else if (StrToIntSafe(FieldText(answer, z.OneHourFlag)) == 2) {
        ZDateTime += OneHour;
    }
    Signature = FieldText(answer, z.DS);
    Signature2 = FieldText(answer, z.DS2);
    SerialNumber = FSerialNumber;
    Counter5 = StrToIntSafe(FieldText(answer, z.Counter5));
    GPN = StrToIntSafe(FieldText(answer, z.GPN));
    ZNo = StrToIntSafe(FieldText(answer, z.ZNo));
    // Only a date read from the printer may stand for the last Z report: a kept one would make
    // the 24-hour and two-day rules fire on a value the printer never gave.
    if (lastZ && dated) FLastZRecordDate = ZDateTime;
    return true;
}

bool TCasioFP700DM::ReadZRecords(std::int32_t FromZ, std::int32_t ToZ, TZData& Records) {
    return ReadZRange(*this, FromZ, ToZ, Records, Fp700ZBlock);
}
