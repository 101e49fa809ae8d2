#include <algorithm>
#include <functional>

#include "casio/CasioDriver.h"
#include "casio/RecordLayout.h"

namespace korvalen {

namespace {

// Sets the expected size and the limit of a block read for as long as it runs.
class ReadSize {
  public:
    ReadSize(qint64& expected, qint64& limit, qint64 expectedSize, qint64 limitSize)
        : expected_(expected), limit_(limit) {
        expected_ = expectedSize;
        limit_ = limitSize;
    }
    ~ReadSize() { expected_ = limit_ = 0; }
    ReadSize(const ReadSize&) = delete;
    ReadSize& operator=(const ReadSize&) = delete;

  private:
    qint64& expected_;
    qint64& limit_;
};

QByteArray rangeData(std::int32_t fromZ, std::int32_t toZ) {
    return zeroFilled(fromZ, 4) + zeroFilled(toZ, 4);
}

ZRecord decodeZBlock(CasioDriver& device, const QByteArray& block, const ZBlockLayout& z) {
    ZRecord record;
    record.zDate = device.decodeStamp(fieldText(block, z.day), fieldText(block, z.month),
                                      fieldText(block, z.year), fieldText(block, z.hoursMinutes),
                                      fieldText(block, z.oneHourFlag));
    record.ds = fieldText(block, z.ds);
    record.ds2 = fieldText(block, z.ds2);
    record.gpn = device.toIntOrZero(fieldText(block, z.gpn));
    record.zNo = device.toIntOrZero(fieldText(block, z.zNo));
    record.counter1 = device.toIntOrZero(fieldText(block, z.counter1));
    record.disconnections = device.toIntOrZero(fieldText(block, z.disconnections));
    record.counter3 = device.toIntOrZero(fieldText(block, z.counter3));
    record.counter4 = device.toIntOrZero(fieldText(block, z.counter4));
    return record;
}

// Hands each whole block of a list answer to `decode`; the list ends at a short block or at a
// block that begins with a zero byte.
void forEachListBlock(const QByteArray& answer, qsizetype length,
                      const std::function<void(const QByteArray&)>& decode) {
    for (qsizetype start = 0; start + length <= answer.size(); start += length) {
        const QByteArray block = answer.mid(start, length);
        if (block.at(0) == '\0') break;
        decode(block);
    }
}

}  // namespace

std::optional<DeviceFailure> CasioDriver::collectZRange(std::int32_t fromZ,
                                                             std::int32_t toZ,
                                                             std::vector<ZRecord>& records) {
    const ZBlockLayout& layout = *model_->zBlock;
    const qint64 count = toZ >= fromZ ? qint64(toZ) - fromZ + 1 : 0;
    bool answered = false;
    {
        // Room for the other model's longer records too, which tell a wrong choice of type.
        const qint64 longest = std::max(Fp500ZBlock.length, Fp700ZBlock.length);
        ReadSize size(casio_.expectedReadSize, casio_.readLimit, count * layout.length,
                      count * longest + BlockSize);
        answered = executeCommand(QByteArray("I"), rangeData(fromZ, toZ));
    }
    state_.foreignModel.clear();
    if (!answered) return lastFailure();
    if (count == 0) return std::nullopt;

    // The other model's records for the range asked, and not ours: the wrong type was chosen.
    const ZBlockLayout& other = &layout == &Fp500ZBlock ? Fp700ZBlock : Fp500ZBlock;
    const qint64 size = casio_.responseData.size();
    if (size == count * other.length && size != count * layout.length) {
        state_.foreignModel = other.model;
        DeviceFailure failure;
        failure.kind = DeviceFailure::Kind::OtherModel;
        failure.otherModel = other.model;
        return failure;
    }

    const QByteArray& answer = casio_.responseData;
    for (qint64 index = 0; index < count; ++index) {
        const qint64 start = index * layout.length;
        const QByteArray block =
            start < answer.size() ? answer.mid(start, layout.length) : QByteArray();
        if (block.size() < layout.minBlockLength) return lastFailure();
        conversionPlace_ = QStringLiteral("Ζ %1").arg(fromZ + index);
        records.push_back(decodeZBlock(*this, block, layout));
    }
    return std::nullopt;
}

DeviceResult<std::vector<ZRecord>> CasioDriver::readZRange(std::int32_t fromZ,
                                                                 std::int32_t toZ) {
    RecordConversions conversions(*this);
    std::vector<ZRecord> records;
    if (const auto failure = collectZRange(fromZ, toZ, records))
        return conversions.noted(DeviceResult<std::vector<ZRecord>>(*failure));
    return conversions.noted(DeviceResult<std::vector<ZRecord>>(std::move(records)));
}

bool CasioDriver::readZRecord(std::int32_t zNumber, QByteArray& signature,
                                   QByteArray& signature2, std::int32_t& counter5,
                                   std::int32_t& gpn, DateTime& zDateTime, QByteArray& serialNumber,
                                   std::int32_t& zNo) {
    const ZBlockLayout& z = *model_->zBlock;
    if (z.keepsShortSingleRecord) signature.clear();
    const bool lastZ = zNumber == 0;
    if (lastZ) zNumber = state_.lastZ;
    answeredModel_.clear();
    if (!executeCommand(QByteArray("I"), rangeData(zNumber, zNumber))) return false;
    if (zNumber == 0) return z.noZYetIsRead;  // no Z report yet: nothing to decode

    const QByteArray answer = casio_.responseData;
    // The types differ in nothing the printer says of itself but the length of a Z record, and
    // a one-record read is answered with exactly one: an answer of the other type's length is
    // a printer of that type, whose fields this layout would misread (each a conversion
    // warning), so it is not decoded. Any other length tells nothing.
    const ZBlockLayout& other = &z == &Fp500ZBlock ? Fp700ZBlock : Fp500ZBlock;
    answeredModel_ = answer.size() == z.length       ? QByteArray(z.model)
                     : answer.size() == other.length ? QByteArray(other.model)
                                                     : QByteArray();
    if (answeredModel_ == other.model) {
        // Its date is where the other type keeps it: the 24-hour rule needs the true one.
        if (lastZ)
            casio_.lastZRecordDate =
                decodeStamp(fieldText(answer, other.day), fieldText(answer, other.month),
                            fieldText(answer, other.year), fieldText(answer, other.hoursMinutes),
                            fieldText(answer, other.oneHourFlag));
        return false;
    }
    // An answer too short for its date is refused, or keeps the caller's date-time.
    const bool dated = answer.size() >= z.minRecordLength;
    if (!dated && !z.keepsShortSingleRecord) return false;
    if (dated) {
        zDateTime = decodeStamp(fieldText(answer, z.day), fieldText(answer, z.month),
                                fieldText(answer, z.year), fieldText(answer, z.hoursMinutes),
                                fieldText(answer, z.oneHourFlag));
    } else if (toIntOrZero(fieldText(answer, z.oneHourFlag)) == 2) {
        zDateTime += OneHour;
    }
    signature = fieldText(answer, z.ds);
    if (z.ds2.len > 0) signature2 = fieldText(answer, z.ds2);
    serialNumber = state_.serialNumber;
    if (z.counter5.len > 0) counter5 = toIntOrZero(fieldText(answer, z.counter5));
    gpn = toIntOrZero(fieldText(answer, z.gpn));
    zNo = toIntOrZero(fieldText(answer, z.zNo));
    // Only a date read from the printer may stand for the last Z report: a kept one would make
    // the 24-hour and two-day rules fire on a value the printer never gave.
    if (lastZ && dated) casio_.lastZRecordDate = zDateTime;
    return true;
}

bool CasioDriver::readZRecords(std::int32_t fromZ, std::int32_t toZ,
                                    std::vector<ZRecord>& records) {
    return !collectZRange(fromZ, toZ, records).has_value();
}

DeviceResult<std::vector<HeaderChangeRecord>> CasioDriver::readHeaderChangeList() {
    if (!executeCommand(QByteArray("L"), {})) return lastFailure();
    const HeaderBlockLayout& h = HeaderBlock;
    std::vector<HeaderChangeRecord> records;
    RecordConversions conversions(*this);
    forEachListBlock(casio_.responseData, h.length, [&](const QByteArray& block) {
        conversions.at(QStringLiteral("αλλαγή λεκτικών, Ζ %1").arg(QString::fromLatin1(
                                                                 fieldText(block, h.zNo))));
        HeaderChangeRecord record;
        record.zNo = toIntOrZero(fieldText(block, h.zNo));
        record.headerChanges = toIntOrZero(fieldText(block, h.headerChanges));
        for (int line = 0; line < h.lineCount; ++line)
            record.headerLines[std::size_t(line)] = fieldText(block, h.line(line));
        records.push_back(record);
    });
    return conversions.noted(DeviceResult<std::vector<HeaderChangeRecord>>(std::move(records)));
}

bool CasioDriver::readHeaderChanges(std::vector<HeaderChangeRecord>& records) {
    auto read = readHeaderChangeList();
    if (!read) return false;
    records.insert(records.end(), read.value().begin(), read.value().end());
    return true;
}

DeviceResult<std::vector<FaultRecord>> CasioDriver::readFaultList() {
    if (!executeCommand(QByteArray("N"), {})) return lastFailure();
    const FaultBlockLayout& n = FaultBlock;
    std::vector<FaultRecord> records;
    RecordConversions conversions(*this);
    forEachListBlock(casio_.responseData, n.length, [&](const QByteArray& block) {
        conversions.at(QStringLiteral("βλάβη, Ζ %1").arg(QString::fromLatin1(
                                                          fieldText(block, n.zNo))));
        FaultRecord record;
        record.zNo = toIntOrZero(fieldText(block, n.zNo));
        record.interventions = toIntOrZero(fieldText(block, n.interventions));
        record.faults = toIntOrZero(fieldText(block, n.faults));
        record.thirdCount = toIntOrZero(fieldText(block, n.thirdCount));
        records.push_back(record);
    });
    return conversions.noted(DeviceResult<std::vector<FaultRecord>>(std::move(records)));
}

bool CasioDriver::readFaultRecords(std::vector<FaultRecord>& records) {
    auto read = readFaultList();
    if (!read) return false;
    records.insert(records.end(), read.value().begin(), read.value().end());
    return true;
}

}  // namespace korvalen
