#include "readout/FiscalMemoryRead.h"

#include <algorithm>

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
    ReadOutcome outcome = failedWith(resultOf(step.failure()), step.failure());
    outcome.notes = std::move(notes);
    return outcome;
}

template <class T>
void keepNotes(std::vector<DeviceNote>& notes, const DeviceResult<T>& step) {
    notes.insert(notes.end(), step.notes.begin(), step.notes.end());
}

}  // namespace

ReadOutcome readFiscalMemory(FiscalMemoryDevice& device) {
    // A line lost since the connection, or never opened, is opened again with the connection's
    // settle, so that a cable put back or a server started again is read without a restart.
    if (!device.lineOpen()) {
        const Connection connection = device.connect();
        if (!connection.lineOpen) {
            DeviceFailure failure;
            failure.kind = DeviceFailure::Kind::PortNotOpened;
            failure.reason = connection.lineError;
            return failedWith(ReadResult::PortNotOpened, failure);
        }
    }
    std::vector<DeviceNote> notes;
    const auto port = device.checkPort();
    keepNotes(notes, port);
    if (!port) return failedStep(port, notes);
    // The last Z as the printer knows it now: it may not have answered at connect, or closed a
    // day since.
    const auto status = device.refreshStatus();
    keepNotes(notes, status);
    if (!status) return failedStep(status, notes);
    const std::int32_t lastZ = status.value().lastZ;

    auto zRecords = device.readZReports(1, lastZ);
    keepNotes(notes, zRecords);
    if (!zRecords) return failedStep(zRecords, notes);
    auto headerChanges = device.readHeaderChanges();
    keepNotes(notes, headerChanges);
    if (!headerChanges) return failedStep(headerChanges, notes);
    auto faultRecords = device.readFaultRecords();
    keepNotes(notes, faultRecords);
    if (!faultRecords) return failedStep(faultRecords, notes);

    ReadOutcome outcome;
    outcome.result = ReadResult::Done;
    outcome.records.printer = status.value();
    outcome.records.zRecords = std::move(zRecords.value());
    // The rows are the Z reports 1 to the last one as the printer knows it now.
    const auto count =
        std::clamp<qsizetype>(lastZ, 0, qsizetype(outcome.records.zRecords.size()));
    outcome.records.zRecords.resize(std::size_t(count));
    outcome.records.headerChanges = std::move(headerChanges.value());
    outcome.records.faultRecords = std::move(faultRecords.value());
    outcome.notes = std::move(notes);
    return outcome;
}

ReadMessage readFailureMessage(const ReadOutcome& outcome) {
    return failureMessage(outcome.result, outcome.failure);
}

}  // namespace korvalen
