// The error shapes are listed once, at the top of common/Expected.h. This is the read's one
// entry: an exception of the serial layer (or memory running out) is caught here and becomes the
// report, so that none reaches a Qt frame or a program's main.
#include "readout/ReadPipeline.h"

#include <exception>

#include "device/FiscalMemoryDevice.h"
#include "image/ImageRecorder.h"
#include "image/SigningKey.h"
#include "readout/ExportFile.h"
#include "readout/ZRows.h"
#include "serial/SerialPort.h"

namespace korvalen {

namespace {

// The rows of a good read; records that make no rows leave the rows made up to the refusal.
void makeRows(ReadReport& report) {
    const FiscalMemoryRecords& records = report.outcome.records;
    auto rows = zRowsOf(records.zRecords, records.headerChanges, records.faultRecords);
    if (rows) {
        report.rows = std::move(*rows);
        return;
    }
    report.rows = rows.error().rowsSoFar;
    report.unexpectedError = rows.error().reason;
    report.rowsRefused = true;
}

void keepImage(ReadReport& report, const ReadRequest& request) {
    FiscalMemoryImage image =
        sealedImage(*request.recorder, request.type, request.port, report.outcome.records.printer);
    // Named in the header the hash and the signature cover: the image alone is not the whole read.
    image.header.buildsOnSha256 = report.buildsOnSha256;
    if (request.signingKey && !image.sign(*request.signingKey)) {
        report.imageProblem =
            QStringLiteral("cannot sign the image with %1").arg(request.signingKeyFile);
        return;
    }
    report.image = std::move(image);
}

// The base's rows, with the lists it was read with, against the full read's.
ZComparison comparedWithBase(const ReadBase& base, const std::vector<ZRow>& rows) {
    auto baseRows = zRowsOf(base.zRecords, base.headerChanges, base.faultRecords);
    ExportFile earlier;
    earlier.kind = ExportFileKind::Image;
    earlier.rows =
        earlierRowsOf(baseRows ? *baseRows : baseRows.error().rowsSoFar, ExportFileKind::Image);
    return compareWithEarlier(earlier, rows);
}

// The read of the new Z reports; when the re-read range is not the base's, the full read after
// it, the image then holding that read alone (as a full read's would), and what differs.
void readNewReports(FiscalMemoryDevice& device, const ReadRequest& request, ReadReport& report) {
    const ReadBase& base = *request.newOnlyBase;
    ImageRecorder* recorder = request.recorder;
    const std::size_t transactionsBefore = recorder ? recorder->image().transactions.size() : 0;
    const qint64 retransmissionsBefore = recorder ? recorder->image().header.retransmissions : 0;
    NewReportsRead read = readNewFiscalMemory(device, base);
    if (read.basis != NewReportsRead::Basis::Mismatch) {
        report.outcome = std::move(read.outcome);
        if (read.basis == NewReportsRead::Basis::Built &&
            report.outcome.result == ReadResult::Done) {
            report.buildsOnSha256 = base.readSha256;
            report.firstZFromPrinter = firstZReadAgain(base);
        }
        return;
    }
    if (recorder) {
        recorder->image().transactions.resize(transactionsBefore);
        recorder->image().header.retransmissions = retransmissionsBefore;
    }
    report.overlapChangedZ = std::move(read.changedZ);
    report.outcome = readFiscalMemory(device);
}

}  // namespace

FiscalMemoryImage sealedImage(ImageRecorder& recorder, PrinterType type, const QString& port,
                              const PrinterStatus& printer) {
    recorder.finish();
    FiscalMemoryImage image = recorder.image();
    image.header.programVersion = QStringLiteral(KORVALEN_VERSION);
    image.header.printerType = printerTypeKey(type);
    image.header.serialNumber = printer.serialNumber;
    image.header.lastZ = printer.lastZ;
    image.header.port = port;
    return image;
}

ReadReport performRead(FiscalMemoryDevice& device, const ReadRequest& request) {
    ReadReport report;
    if (request.recorder) {
        request.recorder->start();
        request.recorder->image().transactions = request.connectionTransactions;
        device.setRecorder(request.recorder);
    }
    try {
        if (request.newOnlyBase)
            readNewReports(device, request, report);
        else
            report.outcome = readFiscalMemory(device);
        if (report.outcome.result == ReadResult::Done) makeRows(report);
        if (!report.overlapChangedZ.empty() && report.outcome.result == ReadResult::Done)
            report.baseDifferences = comparedWithBase(*request.newOnlyBase, report.rows);
        if (report.outcome.result == ReadResult::Done && !report.rowsRefused && request.recorder)
            keepImage(report, request);
    } catch (const SerialPortError& error) {
        // The port refused a write: its line went away in the middle of the read.
        report.buildsOnSha256.clear();
        report.firstZFromPrinter = 1;
        report.outcome = {};
        report.outcome.result = ReadResult::CommunicationProblem;
        report.outcome.failure.kind = DeviceFailure::Kind::LineLost;
        report.outcome.failure.reason = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        report.buildsOnSha256.clear();
        report.firstZFromPrinter = 1;
        report.outcome = {};
        report.outcome.result = ReadResult::CommunicationProblem;
        report.unexpectedError = QString::fromUtf8(error.what());
    }
    report.lineOpen = device.lineOpen();
    report.lineError = device.lineError();
    return report;
}

}  // namespace korvalen
