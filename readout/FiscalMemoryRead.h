#pragma once

#include <QString>

#include "device/Records.h"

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

// What the user is told when a read stops: WrongPort with the warning icon,
// CommunicationProblem with the error icon.
QString wrongPortText();
QString communicationProblemText();
// What the user is told when the port does not open: "COM PORT ERROR" and the system's reason.
QString portErrorText(const QString& reason);
// The communication message's second line when the printer answered with an error: its code
// and what it means.
QString printerErrorText(const SignatureDevice& device);
// The communication message's second line when the printer is of another type than the one
// chosen: names the type to choose in the window.
QString otherPrinterTypeText(const SignatureDevice& device);

// One row per Z record; the header-change and fault counts on the rows of their Z numbers (a
// later record for the same Z wins, a record whose Z has no row is skipped); then each count
// carried forward over the rows without one. Adds to what the table holds, in one transaction.
void fillZTable(ZTable& table, const std::vector<ZRecord>& zRecords,
                const std::vector<HeaderChangeRecord>& headerChanges,
                const std::vector<FaultRecord>& faultRecords);

// The carry-forward pass alone, over the rows in table order: a zero count takes the last
// positive count of an earlier row of its column.
void carryCountsForward(ZTable& table);

}  // namespace korvalen
