#pragma once

#include <QString>

#include "device/Records.h"
#include "readout/ReadTexts.h"
#include "readout/ZTableFill.h"

namespace korvalen {

class SignatureDevice;
class ZTable;

// What a read of the fiscal memory came to, and so which message the user gets.
enum class ReadResult {
    Done,                  // the table holds the fiscal memory
    PortNotOpened,         // the line was lost or never opened, and it still does not open
    WrongPort,             // the function select failed or the device was busy or reported an error
    CommunicationProblem,  // the status refresh or one of the three record reads failed
    OtherPrinterType,      // the Z records came in the layout of the other printer type
    PrinterError,          // the printer answered the status refresh or a read with an error
};

// The read of the fiscal memory into the table, without any window: empties the table, checks
// that the line leads to the fiscal-memory port, reads the Z records, the header changes and the
// fault records, and fills the table from them. Table errors are raised as ZTableError.
ReadResult runFiscalMemoryRead(SignatureDevice& device, ZTable& table);

}  // namespace korvalen
