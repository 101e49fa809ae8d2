#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "archive/ArchivedRead.h"
#include "casio/PrinterTypes.h"
#include "common/Expected.h"
#include "image/FiscalMemoryImage.h"
#include "readout/AuditReport.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ImageReplay.h"
#include "readout/ReadPipeline.h"
#include "readout/ZRow.h"

namespace korvalen {

// Where a row of a read came from: the printer (or the image) in this read, or the archived
// read a read of the new Z reports built on.
enum class RowSource { ThisRead, ArchivedRead };

// One read as both programs hand it on: its rows, its image, the audit report's head and where
// its rows came from. Made alike of a live read, of an image's replay and of an archived read,
// so that the window shows and korvalen-read exports the same thing.
struct ShownRead {
    PrinterType type = PrinterType::CasioFp500;
    std::vector<ZRow> rows;
    // The read's sealed image; none when the rows were refused (nothing vouches for them) or
    // the image could not be sealed.
    std::optional<FiscalMemoryImage> image;
    // The audit report without its rows, comparison and reader: the printer, the port, the
    // read's end and offset from UTC, the image's hash and signer, the business header lines.
    AuditReport head;
    FiscalMemoryRecords records;
    // The first Z report taken in this read; those before it came from the archived read named
    // by buildsOnSha256.
    std::int32_t firstZFromPrinter = 1;
    QString buildsOnSha256;

    RowSource sourceOf(std::int32_t z) const {
        return z < firstZFromPrinter ? RowSource::ArchivedRead : RowSource::ThisRead;
    }
    // What the archive keeps of it; none without an image.
    std::optional<ReadToStore> toStore() const;
};

// A live read's: `end` and `utcOffset` are when the read ended on this machine.
ShownRead shownOfRead(const ReadReport& report, PrinterType type, const QString& port, DateTime end,
                      int utcOffset);
// An image's replay: the printer, port and times the image's header names.
ShownRead shownOfReplay(const FiscalMemoryImage& image, const ReplayReport& replay);
// An archived read's, as the archive holds it; why not when its image does not parse.
Expected<ShownRead> shownOfArchived(const ArchivedRead& read);

}  // namespace korvalen
