#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

#include "casio/PrinterTypes.h"
#include "emulator/FiscalMemory.h"
#include "readout/ReadBase.h"
#include "readout/ReadPipeline.h"

namespace korvalen::test {

// A generated fiscal memory of `zReports` Z reports: the same seed with more Z reports is the
// same printer at a later visit (every earlier record kept exactly).
emu::FiscalMemory visitOf(PrinterType type, int zReports, std::uint64_t seed = 7);

// The read of both programs (performRead) against `memory` on an emulated printer in this
// process, through the real driver on a scripted port, its waits on a jumping clock; the image
// kept. On `base` when given.
ReadReport readEmulated(const emu::FiscalMemory& memory, PrinterType type,
                        const std::optional<ReadBase>& base = std::nullopt);

// The base a read's records make, named by `readSha256`.
ReadBase baseOfRead(const ReadReport& read,
                    const QString& readSha256 = QString(64, QLatin1Char('a')));

}  // namespace korvalen::test
