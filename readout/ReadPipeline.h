#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "casio/PrinterTypes.h"
#include "image/FiscalMemoryImage.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ReadBase.h"
#include "readout/ZCompare.h"
#include "readout/ZRow.h"

namespace korvalen {

class FiscalMemoryDevice;
class ImageRecorder;
class SigningKey;

// What a read is asked to keep besides its rows.
struct ReadRequest {
    PrinterType type = PrinterType::CasioFp500;  // the type chosen, named in the image's header
    QString port;                                // the port as chosen, named there too
    // Keeps the image of the read when set: the device tells it of every exchange from the start
    // of the read on, after the transactions below.
    ImageRecorder* recorder = nullptr;
    // The transactions the image begins with: those of a connection made before the read.
    std::vector<ImageTransaction> connectionTransactions;
    // Signs the image when set; the key's file is named when it cannot.
    const SigningKey* signingKey = nullptr;
    QString signingKeyFile;
    // Reads only the new Z reports when set: the Z range from a few reports before the base's last
    // Z to the printer's last, and the header-change and fault lists in full; the records before
    // the range come from the base. A printer with another serial number, a base that cannot be
    // built on, or a re-read range that is not the base's byte for byte makes it a full read.
    std::optional<ReadBase> newOnlyBase;
};

// What a read came to: its outcome (the result, the failure, the records, the notes), the rows
// of a good read, and its image when one was kept.
struct ReadReport {
    ReadOutcome outcome;
    std::vector<ZRow> rows;                  // when the result is Done (see rowsRefused)
    std::optional<FiscalMemoryImage> image;  // of a good read: closed, its header filled, signed
    QString imageProblem;                    // why the image could not be signed (then none)
    bool lineOpen = false;                   // the line after the read
    QString lineError;
    // An error no step of the read expects (not a device failure); the result is then
    // CommunicationProblem, or Done with rowsRefused.
    QString unexpectedError;
    // The printer's records were read (Done) but a value does not fit its column: unexpectedError
    // says which, `rows` holds the rows made up to it and no image is kept. The read counts as
    // failed; only the window shows those rows, as it always has.
    bool rowsRefused = false;
    // The base's readSha256 when the read built on it (its records are then the base's before
    // the re-read range and the read's from it on, as a full read would have them); empty for a
    // full read.
    QString buildsOnSha256;
    // The first Z report taken from the printer: 1 unless the read built on a base, whose
    // reports before this one it took as they were.
    std::int32_t firstZFromPrinter = 1;
    // When the re-read range did not match the base byte for byte: the read fell back to a full
    // read, and this is the full read's rows compared with the base's (as a comparison with an
    // earlier read shows them). None otherwise.
    std::optional<ZComparison> baseDifferences;
    // The Z reports of the re-read range whose records differ from the base's (also in what no
    // row shows), in ascending order; empty unless the read fell back.
    std::vector<std::int32_t> overlapChangedZ;
};

// The read of both programs: opens a lost line again, reads the fiscal memory
// (readFiscalMemory), makes its rows and closes its image. Every failure is in the report; no
// exception leaves it.
ReadReport performRead(FiscalMemoryDevice& device, const ReadRequest& request);

// Closes an image kept of a good read: its end time, then the header that names the program,
// the printer and the port.
FiscalMemoryImage sealedImage(ImageRecorder& recorder, PrinterType type, const QString& port,
                              const PrinterStatus& printer);

}  // namespace korvalen
