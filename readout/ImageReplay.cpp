/*
 * Replays a recorded image through the driver and the read steps, and judges whether the outcome
 * is the read its header describes. replayImageRead takes images that stand alone and
 * replayImageReadOnBase those that build on an earlier read; each refuses the other sort, and both
 * go through the bounds check to replayImageReadOn. There the driver talks to an in-process port,
 * performRead runs, and its result becomes a ReplayReport. Records and rows are filled in only
 * after the base hash, serial number and last Z all agree with the header.
 */
#include "readout/ImageReplay.h"

#include <QDateTime>
#include <exception>
#include <memory>

#include "casio/CasioReader.h"
#include "clock/JumpingTickSource.h"
#include "common/StopRequest.h"
#include "device/DeviceMessages.h"
#include "image/ImageBounds.h"
#include "image/ImagePort.h"
#include "readout/ReadPipeline.h"
#include "readout/ReadTexts.h"

namespace korvalen {

// A key that names no type gives CasioFp500 and no error, so the result alone does not prove that
// the header held a known type.
PrinterType imagePrinterType(const FiscalMemoryImage& image) {
    return printerTypeFromKey(image.header.printerType).value_or(PrinterType::CasioFp500);
}

// Takes the clock time as written and drops the offset and the fraction of a second: an end of
// 2024-05-01T18:30:05.250+03:00 gives 18:30:05 on that day, whatever zone this machine is in.
DateTime imageReadEnd(const FiscalMemoryImage& image) {
    const QDateTime end = QDateTime::fromString(image.header.endLocal, Qt::ISODateWithMs);
    if (!end.isValid()) return 0;
    return encodeDateTime({end.date().year(), end.date().month(), end.date().day(),
                           end.time().hour(), end.time().minute(), end.time().second(), 0})
        .value_or(0);
}

std::optional<int> imageReadUtcOffset(const FiscalMemoryImage& image) {
    const QDateTime end = QDateTime::fromString(image.header.endLocal, Qt::ISODateWithMs);
    // A time written without an offset parses as local time, and its offset would be this
    // machine's, not that of the machine which made the read. An end with +03:00 gives 10800, one
    // with Z gives 0.
    if (!end.isValid() || end.timeSpec() == Qt::LocalTime) return std::nullopt;
    return end.offsetFromUtc();
}

QString partialImageRefusal(const QString& buildsOnSha256) {
    return QStringLiteral(
               "Η εικόνα κρατά μόνο τις νέες αναφορές Ζ μιας ανάγνωσης που στηρίζεται σε "
               "προηγούμενη ανάγνωση (SHA-256 %1): μόνη της δεν είναι ολόκληρη η φορολογική "
               "μνήμη. Ανοίξτε την ανάγνωση από το αρχείο αναγνώσεων.")
        .arg(buildsOnSha256);
}

namespace {

// The hash is filled in only for refusals that concern the base. A refusal by the bounds check
// leaves it empty, so an empty hash in a refused report does not show that the image is of a full
// read.
ReplayReport refused(const QString& failure, const QString& buildsOnSha256 = {}) {
    ReplayReport report;
    report.result = ReadResult::CommunicationProblem;
    report.failure = failure;
    report.buildsOnSha256 = buildsOnSha256;
    return report;
}

ReplayReport replayBounded(const FiscalMemoryImage& image, const ReadBase* base,
                           DeviceMessages* messages, const StopRequest* stop) {
    if (const auto problem = imageBoundsProblem(image)) return refused(*problem);
    // The driver is given this clock by reference, so it has to outlive the device, which exists
    // only inside the call below.
    JumpingTickSource clock;
    return replayImageReadOn(image, messages, stop, clock, base);
}

}  // namespace

ReplayReport replayImageRead(const FiscalMemoryImage& image, DeviceMessages* messages,
                             const StopRequest* stop) {
    // Such an image holds the new Z reports only: shown alone it would pass for the whole memory.
    if (!image.header.buildsOnSha256.isEmpty())
        return refused(partialImageRefusal(image.header.buildsOnSha256),
                       image.header.buildsOnSha256);
    return replayBounded(image, nullptr, messages, stop);
}

ReplayReport replayImageReadOnBase(const FiscalMemoryImage& image, const ReadBase& base,
                                   DeviceMessages* messages, const StopRequest* stop) {
    const QString& buildsOn = image.header.buildsOnSha256;
    if (buildsOn.isEmpty())
        return refused(QStringLiteral("the image is of a full read: it builds on no earlier read"));
    // Joined to any other base, the image's new Z reports could be put after reports of a
    // different read, so the hashes must be equal.
    if (buildsOn != base.readSha256)
        return refused(QStringLiteral("the image builds on the read %1, not on %2")
                           .arg(buildsOn, base.readSha256),
                       buildsOn);
    return replayBounded(image, &base, messages, stop);
}

ReplayReport replayImageReadOn(const FiscalMemoryImage& image, DeviceMessages* messages,
                               const StopRequest* stop, TickSource& clock, const ReadBase* base) {
    ReplayReport report;
    report.buildsOnSha256 = image.header.buildsOnSha256;
    // Returns a copy of the report as it stands: notes stored before the failure go out with it,
    // while records and rows are still empty because they are set last.
    const auto fail = [&report](ReadResult result, const QString& text) {
        report.result = result;
        report.failure = text;
        return report;
    };
    // The pointer is kept beside the device's own use of it, to ask for the count of unanswered
    // frames if the read does not decode.
    auto* port = new ImagePort(image);
    CasioReader device(imagePrinterType(image), LineChoice{image.header.port, {}, 38400}, messages,
                       port);
    // Clock and stop request are set before connect, so that connecting already runs on them.
    device.setClock(clock);
    device.setStopRequest(stop);
    const auto stopped = [&] {
        return fail(ReadResult::Stopped, QStringLiteral("the replay was stopped"));
    };
    const auto unreadable = [&](const QString& reason) {
        return fail(ReadResult::CommunicationProblem,
                    QStringLiteral("the image's answers could not be read: %1").arg(reason));
    };
    try {
        if (!device.connect().lineOpen)
            return fail(ReadResult::PortNotOpened,
                        QStringLiteral("the image's printer could not be connected"));
    } catch (const std::exception& error) {
        return unreadable(QString::fromUtf8(error.what()));
    }
    // Catches a stop that came while connecting, before the read itself is begun.
    if (stop && stop->requested()) return stopped();
    ReadRequest request;
    request.type = imagePrinterType(image);
    request.port = image.header.port;
    // With a base the read asks for the new Z reports only, as the live one did; the frames of a
    // full read would not be those the image has answers for.
    if (base) request.newOnlyBase = *base;
    ReadReport read = performRead(device, request);
    ReadOutcome& outcome = read.outcome;
    report.notes = outcome.notes;
    // Tested before the plain unexpectedError below, because a refused table puts its reason in
    // the same field and would otherwise be reported as unreadable answers. Both go before the
    // switch, which looks at the outcome alone.
    if (read.rowsRefused)
        return fail(ReadResult::CommunicationProblem,
                    QStringLiteral("the image's answers do not fill the table: %1")
                        .arg(read.unexpectedError));
    if (!read.unexpectedError.isEmpty()) return unreadable(read.unexpectedError);
    switch (outcome.result) {
        case ReadResult::Done:
            break;
        case ReadResult::PortNotOpened:
        case ReadResult::WrongPort:
            return fail(outcome.result, QStringLiteral("the image's answers do not make a read: "
                                                       "the fiscal-memory port check fails"));
        case ReadResult::PrinterError:
            return fail(outcome.result,
                        QStringLiteral("the image's answers end the read with the printer's error "
                                       "%1")
                            .arg(printerErrorText(outcome.failure.printerCode,
                                                  outcome.failure.printerText)));
        case ReadResult::OtherPrinterType:
            return fail(outcome.result, QStringLiteral("the image's answers are of another "
                                                       "printer type than its header names"));
        case ReadResult::Stopped:
            return stopped();
        case ReadResult::CommunicationProblem:
            // A stop can surface as a failed exchange, so the stop request decides which of the
            // two is reported.
            if (stop && stop->requested()) return stopped();
            return fail(ReadResult::CommunicationProblem,
                        QStringLiteral("the image's answers do not decode into a read "
                                       "(%1 frames without a recorded answer)")
                            .arg(port->unknownFrames()));
    }
    // The image's answers must make the read it recorded: one built on its base, not a full one.
    if (read.buildsOnSha256 != image.header.buildsOnSha256)
        return fail(ReadResult::CommunicationProblem,
                    QStringLiteral("the image's answers do not make the read its header names: "
                                   "its Z reports do not follow on from the read it builds on"));
    const PrinterStatus& printer = outcome.records.printer;
    // The last Z is compared as well as the serial number, so answers from the same printer at
    // another time are refused too: last Z 429 against a header that says 428 fails.
    if (printer.serialNumber != image.header.serialNumber || printer.lastZ != image.header.lastZ)
        return fail(ReadResult::CommunicationProblem,
                    QStringLiteral("the image's answers name another printer than its header "
                                   "(serial number %1, last Z %2)")
                        .arg(QString::fromLatin1(printer.serialNumber))
                        .arg(printer.lastZ));
    report.result = ReadResult::Done;
    // Moved only here, after the last use of `printer`, which refers into these records.
    report.records = std::move(outcome.records);
    report.rows = std::move(read.rows);
    return report;
}

}  // namespace korvalen
