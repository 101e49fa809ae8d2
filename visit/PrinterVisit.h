#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "archive/ArchiveResult.h"
#include "casio/PrinterTypes.h"
#include "common/StopRequest.h"
#include "device/FiscalMemoryDevice.h"
#include "image/FiscalMemoryImage.h"
#include "image/SigningKey.h"
#include "readout/ReadBase.h"
#include "readout/ReadPipeline.h"
#include "readout/ReadProgressText.h"

namespace korvalen {

class Archive;
class ImageRecorder;

// What a read is asked for besides its rows, by value: the key that signs its image (loaded by
// the asker, so that the device's thread reads no settings) and the key's file, named when the
// image cannot be signed with it; and, for a read of the new Z reports only, the archived read
// it builds on, or that it looks that read up itself (`newOnly`) once the printer is connected.
struct ReadAsked {
    std::optional<SigningKey> signingKey;
    QString signingKeyFile;
    std::optional<ReadBase> newOnlyBase;
    bool newOnly = false;
};

// What connecting came to: the connection, the type it was made as, and the type chosen when
// the printer answered as the other type and was connected again as its own.
struct Recognised {
    Connection connection;
    PrinterType type = PrinterType::CasioFp500;
    std::optional<PrinterType> chosenType;
};

// Connects as `chosen` through `connectAs`; a printer that answers as the other type is
// connected again as its own (its records would not decode), unless `stop` was asked.
Recognised connectRecognising(PrinterType chosen,
                              const std::function<Connection(PrinterType type)>& connectAs,
                              const StopRequest& stop);

// The read request of a connected printer of `type` on `port`: its image recorded by
// `recorder` (none: no image), after the connection's own transactions.
ReadRequest readRequestFor(PrinterType type, const QString& port, ImageRecorder* recorder,
                           const std::vector<ImageTransaction>& connectionTransactions,
                           const ReadAsked& asked);

// The printer's latest archived read to build a read of its new Z reports on; none (a full
// read) when the printer did not answer or the archive has no read of it.
ArchiveResult<std::optional<ReadBase>> newOnlyBaseOf(Archive& archive,
                                                     const Connection& connection);

// The read of a visit (full, or of the new Z reports when the request has a base): `phase` hears
// each part of it begin.
using PhaseStarted = std::function<void(ReadPhase phase, std::int32_t zCount)>;
ReadReport readVisit(FiscalMemoryDevice& device, const ReadRequest& request,
                     const PhaseStarted& phase);

}  // namespace korvalen
