#pragma once

#include <QString>
#include <optional>

#include "casio/PrinterTypes.h"
#include "device/FiscalMemoryDevice.h"

namespace korvalen {

// The printer type a connection's answer showed when it is another than `chosen`; none when the
// printer is of the chosen type, or when its answer cannot tell (no Z report yet, no answer, an
// answer of neither type's length): then nothing is switched.
std::optional<PrinterType> otherTypeAnswered(PrinterType chosen, const Connection& connection);

// korvalen-read's note of the type it read: «printer Casio FP700 (fp700)».
QString printerTypeNote(PrinterType type);

}  // namespace korvalen
