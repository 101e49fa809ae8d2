/*
 * Takes a visit to a printer from connecting to the finished read, in functions that keep no state
 * between calls. The Connection comes first: its serial number finds the archived base. The
 * request copies `newOnlyBase` and does not look at `newOnly`, so a base that was looked up must
 * be in ReadAsked before the request is built.
 */
#include "visit/PrinterVisit.h"

#include "archive/ReadBaseOf.h"
#include "archive/ReadDigest.h"
#include "image/ImageRecorder.h"
#include "readout/PhaseWatch.h"
#include "readout/PrinterRecognition.h"

namespace korvalen {

Recognised connectRecognising(PrinterType chosen,
                              const std::function<Connection(PrinterType type)>& connectAs,
                              const StopRequest& stop) {
    Recognised recognised;
    recognised.type = chosen;
    recognised.connection = connectAs(chosen);
    // A stop asked by now keeps the first connection under the chosen type.
    if (const auto found = otherTypeAnswered(chosen, recognised.connection);
        found && !stop.requested()) {
        // Set on this path alone, so a value here means that the type was switched.
        recognised.chosenType = chosen;
        recognised.type = *found;
        // The second answer is not checked again, so there are at most two connects.
        recognised.connection = connectAs(*found);
    }
    return recognised;
}

ReadRequest readRequestFor(PrinterType type, const QString& port, ImageRecorder* recorder,
                           const std::vector<ImageTransaction>& connectionTransactions,
                           const ReadAsked& asked) {
    ReadRequest request;
    request.type = type;
    request.port = port;
    if (recorder) {
        request.recorder = recorder;
        request.connectionTransactions = connectionTransactions;
    }
    // The request points into `asked`, which must outlive the read.
    if (asked.signingKey) request.signingKey = &*asked.signingKey;
    request.signingKeyFile = asked.signingKeyFile;
    request.newOnlyBase = asked.newOnlyBase;
    return request;
}

ArchiveResult<std::optional<ReadBase>> newOnlyBaseOf(Archive& archive,
                                                     const Connection& connection) {
    // No answer is a success holding no base, not an error.
    if (!connection.answered) return std::optional<ReadBase>();
    return latestReadBase(archive, serialKey(connection.printer.serialNumber));
}

ReadReport readVisit(FiscalMemoryDevice& device, const ReadRequest& request,
                     const PhaseStarted& phase) {
    PhaseWatch watched(device, phase);
    return performRead(watched, request);
}

}  // namespace korvalen
