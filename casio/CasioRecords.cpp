#include <functional>

#include "casio/RecordLayout.h"
#include "casio/TCasioFP500DM.h"

namespace {

// Resets the progress size of a block read however the read ends.
class ExpectedReadSize {
  public:
    ExpectedReadSize(qint64& field, qint64 size) : FField(field) { FField = size; }
    ~ExpectedReadSize() { FField = 0; }
    ExpectedReadSize(const ExpectedReadSize&) = delete;
    ExpectedReadSize& operator=(const ExpectedReadSize&) = delete;

  private:
    qint64& FField;
};

QByteArray RangeData(std::int32_t fromZ, std::int32_t toZ) {
    return ZeroFilled(fromZ, 4) + ZeroFilled(toZ, 4);
}

TZRecord DecodeZBlock(TCasioFP500DM& device, const QByteArray& block, const ZBlockLayout& z) {
    TZRecord record;
    record.ZDate = device.DecodeStamp(FieldText(block, z.Day), FieldText(block, z.Month),
                                      FieldText(block, z.Year), FieldText(block, z.HoursMinutes),
                                      FieldText(block, z.OneHourFlag));
    record.DS = FieldText(block, z.DS);
    record.DS2 = FieldText(block, z.DS2);
    record.GPN = device.StrToIntSafe(FieldText(block, z.GPN));
    record.ZNo = device.StrToIntSafe(FieldText(block, z.ZNo));
    record.Counter1 = device.StrToIntSafe(FieldText(block, z.Counter1));
    record.DisconnectionCount = device.StrToIntSafe(FieldText(block, z.DisconnectionCount));
    record.Counter3 = device.StrToIntSafe(FieldText(block, z.Counter3));
    record.Counter4 = device.StrToIntSafe(FieldText(block, z.Counter4));
    return record;
}

// Hands each whole block of a list answer to `decode`; the list ends at a short block or at a
// block that begins with a zero byte. The answer is a copy: messages shown while decoding may run
// other handlers.
void ForEachListBlock(const QByteArray answer, qsizetype length,
                      const std::function<void(const QByteArray&)>& decode) {
    for (qsizetype start = 0; start + length <= answer.size(); start += length) {
        const QByteArray block = answer.mid(start, length);
        if (block.at(0) == '\0') break;
        decode(block);
    }
}

}  // namespace

bool ReadZRange(TCasioFP500DM& device, std::int32_t FromZ, std::int32_t ToZ, TZData& Records,
                const ZBlockLayout& layout) {
    const qint64 count = ToZ >= FromZ ? qint64(ToZ) - FromZ + 1 : 0;
    bool answered = false;
    {
        ExpectedReadSize progress(device.FExpectedReadSize, count * layout.Length);
        answered = device.ExecuteCommand(QByteArray("I"), RangeData(FromZ, ToZ));
    }
    if (!answered) return false;
    if (count == 0) return true;

    // Messages shown while decoding may run other handlers; decode a copy of the answer.
    const QByteArray answer = device.FResponseData;
    for (qint64 index = 0; index < count; ++index) {
        const qint64 start = index * layout.Length;
        const QByteArray block =
            start < answer.size() ? answer.mid(start, layout.Length) : QByteArray();
        if (block.size() < layout.MinBlockLength) return false;
        Records.push_back(DecodeZBlock(device, block, layout));
    }
    return true;
}

bool TCasioFP500DM::ReadZRecord(std::int32_t ZNumber, QByteArray& Signature, QByteArray&,
                                std::int32_t&, std::int32_t& GPN, TDateTime& ZDateTime,
                                QByteArray& SerialNumber, std::int32_t& ZNo) {
    const ZBlockLayout& z = Fp500ZBlock;
    const bool lastZ = ZNumber == 0;
    if (lastZ) ZNumber = FLastZ;
    if (!ExecuteCommand(QByteArray("I"), RangeData(ZNumber, ZNumber))) return false;
    if (ZNumber == 0) return true;  // no Z report yet: nothing to decode

    const QByteArray answer = FResponseData;
    if (answer.size() < z.MinRecordLength) return false;
    const TDateTime stamp =
        DecodeStamp(FieldText(answer, z.Day), FieldText(answer, z.Month), FieldText(answer, z.Year),
                    FieldText(answer, z.HoursMinutes), FieldText(answer, z.OneHourFlag));
    ZDateTime = stamp;
    Signature = FieldText(answer, z.DS);
    SerialNumber = FSerialNumber;
    GPN = StrToIntSafe(FieldText(answer, z.GPN));
    ZNo = StrToIntSafe(FieldText(answer, z.ZNo));
    if (lastZ) FLastZRecordDate = stamp;
    return true;
}

bool TCasioFP500DM::ReadZRecords(std::int32_t FromZ, std::int32_t ToZ, TZData& Records) {
    return ReadZRange(*this, FromZ, ToZ, Records, Fp500ZBlock);
}

bool TCasioFP500DM::ReadHeaderChanges(TMData& Records) {
    if (!ExecuteCommand(QByteArray("L"), {})) return false;
    const HeaderBlockLayout& h = HeaderBlock;
    ForEachListBlock(FResponseData, h.Length, [&](const QByteArray& block) {
        TMRecord record;
        record.ZNo = StrToIntSafe(FieldText(block, h.ZNo));
        record.HeaderChangeCount = StrToIntSafe(FieldText(block, h.HeaderChangeCount));
        Records.push_back(record);
    });
    return true;
}

bool TCasioFP500DM::ReadFaultRecords(TNData& Records) {
    if (!ExecuteCommand(QByteArray("N"), {})) return false;
    const FaultBlockLayout& n = FaultBlock;
    ForEachListBlock(FResponseData, n.Length, [&](const QByteArray& block) {
        TNRecord record;
        record.ZNo = StrToIntSafe(FieldText(block, n.ZNo));
        record.InterventionCount = StrToIntSafe(FieldText(block, n.InterventionCount));
        record.FaultCount = StrToIntSafe(FieldText(block, n.FaultCount));
        record.ThirdCount = StrToIntSafe(FieldText(block, n.ThirdCount));
        Records.push_back(record);
    });
    return true;
}
