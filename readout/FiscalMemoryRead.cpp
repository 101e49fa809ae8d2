#include "readout/FiscalMemoryRead.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "readout/ConnectionTexts.h"
#include "readout/FailureTexts.h"
#include "readout/ReadTexts.h"

namespace korvalen {

namespace {

ReadOutcome failedWith(ReadResult result, DeviceFailure failure) {
    ReadOutcome outcome;
    outcome.result = result;
    outcome.failure = std::move(failure);
    return outcome;
}

// The result a failed step of the read comes to.
ReadResult resultOf(const DeviceFailure& failure) {
    switch (failure.kind) {
        case DeviceFailure::Kind::PortNotOpened:
            return ReadResult::PortNotOpened;
        case DeviceFailure::Kind::WrongPort:
            return ReadResult::WrongPort;
        case DeviceFailure::Kind::PrinterError:
            return ReadResult::PrinterError;
        case DeviceFailure::Kind::OtherModel:
            return ReadResult::OtherPrinterType;
        case DeviceFailure::Kind::Stopped:
            return ReadResult::Stopped;
        case DeviceFailure::Kind::LineLost:
        case DeviceFailure::Kind::NoAnswer:
            break;
    }
    return ReadResult::CommunicationProblem;
}

template <class T>
ReadOutcome failedStep(const DeviceResult<T>& step, std::vector<DeviceNote> notes) {
    ReadOutcome outcome = failedWith(resultOf(step.error()), step.error());
    outcome.notes = std::move(notes);
    return outcome;
}

template <class T>
void keepNotes(std::vector<DeviceNote>& notes, const DeviceResult<T>& step) {
    notes.insert(notes.end(), step.notes.begin(), step.notes.end());
}

}  // namespace

namespace {

// The read's first steps: a line, the fiscal-memory port, the status as the printer knows it now.
struct ReadStart {
    std::optional<ReadOutcome> failed;
    PrinterStatus printer;
    std::vector<DeviceNote> notes;
};

ReadStart startRead(FiscalMemoryDevice& device) {
    ReadStart start;
    // A line lost since the connection, or never opened, is opened again with the connection's
    // settle, so that a cable put back or a server started again is read without a restart.
    if (!device.lineOpen()) {
        const Connection connection = device.connect();
        if (!connection.lineOpen) {
            DeviceFailure failure;
            failure.kind = DeviceFailure::Kind::PortNotOpened;
            failure.reason = connection.lineError;
            start.failed = failedWith(ReadResult::PortNotOpened, failure);
            return start;
        }
    }
    const auto port = device.checkPort();
    keepNotes(start.notes, port);
    if (!port) {
        start.failed = failedStep(port, start.notes);
        return start;
    }
    // The last Z as the printer knows it now: it may not have answered at connect, or closed a
    // day since.
    const auto status = device.refreshStatus();
    keepNotes(start.notes, status);
    if (!status) {
        start.failed = failedStep(status, start.notes);
        return start;
    }
    start.printer = status.value();
    return start;
}

// The Z reports `fromZ` to the printer's last; a range that brings more blocks than it asked is
// cut to the last Z as the printer knows it now.
DeviceResult<std::vector<ZRecord>> readZRange(FiscalMemoryDevice& device, std::int32_t fromZ,
                                              std::int32_t lastZ) {
    auto zRecords = device.readZReports(fromZ, lastZ);
    if (!zRecords) return zRecords;
    const auto count =
        std::clamp<qsizetype>(qsizetype(lastZ) - fromZ + 1, 0, qsizetype(zRecords.value().size()));
    zRecords.value().resize(std::size_t(count));
    return zRecords;
}

// The header-change and fault lists after the Z reports, always in full, and the outcome of the
// read they end.
ReadOutcome finishRead(FiscalMemoryDevice& device, ReadStart start, std::vector<ZRecord> zRecords) {
    std::vector<DeviceNote>& notes = start.notes;
    auto headerChanges = device.readHeaderChanges();
    keepNotes(notes, headerChanges);
    if (!headerChanges) return failedStep(headerChanges, notes);
    auto faultRecords = device.readFaultRecords();
    keepNotes(notes, faultRecords);
    if (!faultRecords) return failedStep(faultRecords, notes);

    ReadOutcome outcome;
    outcome.result = ReadResult::Done;
    outcome.records.printer = start.printer;
    // The rows are the Z reports 1 to the last one as the printer knows it now.
    outcome.records.zRecords = std::move(zRecords);
    outcome.records.headerChanges = std::move(headerChanges.value());
    outcome.records.faultRecords = std::move(faultRecords.value());
    outcome.notes = std::move(notes);
    return outcome;
}

ReadOutcome readInFull(FiscalMemoryDevice& device, ReadStart start) {
    auto zRecords = readZRange(device, 1, start.printer.lastZ);
    keepNotes(start.notes, zRecords);
    if (!zRecords) return failedStep(zRecords, start.notes);
    return finishRead(device, std::move(start), std::move(zRecords.value()));
}

// The Z reports of the re-read range (from `fromZ` on) whose records are not the base's, and
// the base's Z reports past the printer's last Z.
std::vector<std::int32_t> changedOverlap(const ReadBase& base, std::int32_t fromZ,
                                         const std::vector<ZRecord>& reread,
                                         std::int32_t printerLastZ) {
    std::vector<std::int32_t> changed;
    // A printer that lost Z reports the base has: those are what differs, nothing was re-read.
    if (printerLastZ < base.lastZ()) {
        for (std::int32_t z = std::max(printerLastZ, 0) + 1; z <= base.lastZ(); ++z)
            changed.push_back(z);
        return changed;
    }
    for (std::int32_t z = fromZ; z <= base.lastZ(); ++z) {
        const std::size_t inRead = std::size_t(z - fromZ);
        if (inRead >= reread.size() || reread[inRead] != base.zRecords[std::size_t(z - 1)])
            changed.push_back(z);
    }
    return changed;
}

}  // namespace

ReadOutcome readFiscalMemory(FiscalMemoryDevice& device) {
    ReadStart start = startRead(device);
    if (start.failed) return std::move(*start.failed);
    return readInFull(device, std::move(start));
}

NewReportsRead readNewFiscalMemory(FiscalMemoryDevice& device, const ReadBase& base) {
    NewReportsRead read;
    ReadStart start = startRead(device);
    if (start.failed) {
        read.outcome = std::move(*start.failed);
        return read;
    }
    const std::int32_t lastZ = start.printer.lastZ;
    if (start.printer.serialNumber != base.serialNumber)
        read.basis = NewReportsRead::Basis::OtherPrinter;
    else if (base.lastZ() == 0)
        read.basis = NewReportsRead::Basis::Unusable;
    if (read.basis != NewReportsRead::Basis::Built) {
        read.outcome = readInFull(device, std::move(start));
        return read;
    }
    // A printer that lost Z reports the base has cannot be built on: nothing is read.
    const std::int32_t fromZ = firstZReadAgain(base);
    std::vector<ZRecord> reread;
    if (lastZ >= base.lastZ()) {
        auto range = readZRange(device, fromZ, lastZ);
        keepNotes(start.notes, range);
        if (!range) {
            read.outcome = failedStep(range, start.notes);
            return read;
        }
        reread = std::move(range.value());
    }
    read.changedZ = changedOverlap(base, fromZ, reread, lastZ);
    if (!read.changedZ.empty()) {
        read.basis = NewReportsRead::Basis::Mismatch;
        read.outcome.records.printer = start.printer;
        read.outcome.notes = std::move(start.notes);
        return read;
    }
    std::vector<ZRecord> zRecords(base.zRecords.begin(), base.zRecords.begin() + (fromZ - 1));
    zRecords.insert(zRecords.end(), std::make_move_iterator(reread.begin()),
                    std::make_move_iterator(reread.end()));
    read.outcome = finishRead(device, std::move(start), std::move(zRecords));
    return read;
}

ReadMessage readFailureMessage(const ReadOutcome& outcome) {
    return failureMessage(outcome.result, outcome.failure);
}

}  // namespace korvalen
