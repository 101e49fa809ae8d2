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

DeviceResult<std::vector<ZRecord>> CasioDriver::readZRange(std::int32_t fromZ, std::int32_t toZ) {
    RecordConversions conversions(*this);
    using Result = DeviceResult<std::vector<ZRecord>>;
    const ZBlockLayout& layout = *model_->zBlock;
    const qint64 count = toZ >= fromZ ? qint64(toZ) - fromZ + 1 : 0;
    bool answered = false;
    {
        ReadSize size(casio_.expectedReadSize, casio_.readLimit, count * layout.length,
                      zRangeReadLimit(count));
        answered = executeCommand(QByteArray("I"), rangeData(fromZ, toZ));
    }
    state_.foreignModel.clear();
    if (!answered) return conversions.noted(Result(lastFailure()));
    std::vector<ZRecord> records;
    if (count == 0) return conversions.noted(Result(std::move(records)));

    // The other model's records for the range asked, and not ours: the wrong type was chosen.
    const ZBlockLayout& other = &layout == &Fp500ZBlock ? Fp700ZBlock : Fp500ZBlock;
    const qint64 size = casio_.responseData.size();
    if (size == count * other.length && size != count * layout.length) {
        state_.foreignModel = other.model;
        DeviceFailure failure;
        failure.kind = DeviceFailure::Kind::OtherModel;
        failure.otherModel = other.model;
        return conversions.noted(Result(failure));
    }

    // One record per whole block of the answer; a short block fails the read.
    const QByteArray& answer = casio_.responseData;
    for (qint64 index = 0; index < count; ++index) {
        const qint64 start = index * layout.length;
        const QByteArray block =
            start < answer.size() ? answer.mid(start, layout.length) : QByteArray();
        if (block.size() < layout.minBlockLength) return conversions.noted(Result(lastFailure()));
        conversions.at(QStringLiteral("Ζ %1").arg(fromZ + index));
        records.push_back(decodeZBlock(*this, block, layout));
    }
    return conversions.noted(Result(std::move(records)));
}

DeviceResult<ZReportFields> CasioDriver::readZReport(std::int32_t zNumber) {
    const ZBlockLayout& z = *model_->zBlock;
    const bool lastZ = zNumber == 0;
    if (lastZ) zNumber = state_.lastZ;
    answeredModel_.clear();
    if (!executeCommand(QByteArray("I"), rangeData(zNumber, zNumber))) return lastFailure();
    ZReportFields report;
    if (zNumber == 0) {
        // No Z report yet: nothing to decode.
        if (z.noZYetIsRead) return report;
        return lastFailure();
    }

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
        return lastFailure();
    }
    // An answer too short for its date is refused, or kept without one.
    const bool dated = answer.size() >= z.minRecordLength;
    if (!dated && !z.keepsShortSingleRecord) return lastFailure();
    if (dated)
        report.zDateTime = decodeStamp(fieldText(answer, z.day), fieldText(answer, z.month),
                                       fieldText(answer, z.year), fieldText(answer, z.hoursMinutes),
                                       fieldText(answer, z.oneHourFlag));
    report.signature = fieldText(answer, z.ds);
    if (z.ds2.len > 0) report.signature2 = fieldText(answer, z.ds2);
    report.serialNumber = state_.serialNumber;
    if (z.counter5.len > 0) report.counter5 = toIntOrZero(fieldText(answer, z.counter5));
    report.gpn = toIntOrZero(fieldText(answer, z.gpn));
    report.zNo = toIntOrZero(fieldText(answer, z.zNo));
    // Only a date read from the printer may stand for the last Z report: a kept one would make
    // the 24-hour and two-day rules fire on a value the printer never gave.
    if (lastZ && dated) casio_.lastZRecordDate = report.zDateTime;
    return report;
}

DeviceResult<std::vector<HeaderChangeRecord>> CasioDriver::readHeaderChangeList() {
    if (!executeCommand(QByteArray("L"), {})) return lastFailure();
    const HeaderBlockLayout& h = HeaderBlock;
    std::vector<HeaderChangeRecord> records;
    RecordConversions conversions(*this);
    forEachListBlock(casio_.responseData, h.length, [&](const QByteArray& block) {
        conversions.at(QStringLiteral("αλλαγή λεκτικών, Ζ %1")
                           .arg(QString::fromLatin1(fieldText(block, h.zNo))));
        HeaderChangeRecord record;
        record.zNo = toIntOrZero(fieldText(block, h.zNo));
        record.headerChanges = toIntOrZero(fieldText(block, h.headerChanges));
        for (int line = 0; line < h.lineCount; ++line)
            record.headerLines[std::size_t(line)] = fieldText(block, h.line(line));
        records.push_back(record);
    });
    return conversions.noted(DeviceResult<std::vector<HeaderChangeRecord>>(std::move(records)));
}

DeviceResult<std::vector<FaultRecord>> CasioDriver::readFaultList() {
    if (!executeCommand(QByteArray("N"), {})) return lastFailure();
    const FaultBlockLayout& n = FaultBlock;
    std::vector<FaultRecord> records;
    RecordConversions conversions(*this);
    forEachListBlock(casio_.responseData, n.length, [&](const QByteArray& block) {
        conversions.at(
            QStringLiteral("βλάβη, Ζ %1").arg(QString::fromLatin1(fieldText(block, n.zNo))));
        FaultRecord record;
        record.zNo = toIntOrZero(fieldText(block, n.zNo));
        record.interventions = toIntOrZero(fieldText(block, n.interventions));
        record.faults = toIntOrZero(fieldText(block, n.faults));
        record.thirdCount = toIntOrZero(fieldText(block, n.thirdCount));
        records.push_back(record);
    });
    return conversions.noted(DeviceResult<std::vector<FaultRecord>>(std::move(records)));
}

}  // namespace korvalen
