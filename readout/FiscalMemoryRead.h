#pragma once

#include <QString>
#include <vector>

#include "device/DeviceMessages.h"
#include "device/FiscalMemoryDevice.h"
#include "device/Records.h"
#include "readout/ReadBase.h"

namespace korvalen {

// What a read of the fiscal memory came to, and so which message the user gets.
enum class ReadResult {
    Done,                  // the records of the fiscal memory were read
    PortNotOpened,         // the line was lost or never opened, and it still does not open
    WrongPort,             // the printer did not take the fiscal-memory function
    CommunicationProblem,  // the status refresh or one of the three record reads failed
    OtherPrinterType,      // the Z records came in the layout of the other printer type
    PrinterError,          // the printer answered the status refresh or a read with an error
    Stopped,               // the user stopped the read
};

// The fiscal memory as a read found it.
struct FiscalMemoryRecords {
    PrinterStatus printer;  // after the read's status refresh
    std::vector<ZRecord> zRecords;  // Z reports 1 to the printer's last one
    std::vector<HeaderChangeRecord> headerChanges;
    std::vector<FaultRecord> faultRecords;
};

struct ReadOutcome {
    ReadResult result = ReadResult::CommunicationProblem;
    DeviceFailure failure;          // what failed, when the result is not Done
    FiscalMemoryRecords records;    // when Done
    std::vector<DeviceNote> notes;  // what the steps that ran noted, in their order
};

// The read of the fiscal memory, the same for the window and korvalen-read: opens a lost line
// again, checks that the line leads to the fiscal-memory port, refreshes the status and reads the
// Z records, the header changes and the fault records. The first step that fails ends it.
ReadOutcome readFiscalMemory(FiscalMemoryDevice& device);

// What a read of the new Z reports came to.
struct NewReportsRead {
    enum class Basis {
        Built,          // on the base: its Z reports before the re-read range, the read's after
        OtherPrinter,   // the printer's serial number is not the base's: read in full
        Unusable,       // the base holds no Z report: read in full
        Mismatch,       // the re-read range is not the base's: nothing kept, a full read needed
    };
    Basis basis = Basis::Built;
    ReadOutcome outcome;  // Built, OtherPrinter, Unusable: the read's; Mismatch: the status only
    // Mismatch: the Z reports of the re-read range whose records are not the base's, and the
    // base's Z reports the printer no longer has.
    std::vector<std::int32_t> changedZ;
};

// The read of the new Z reports on `base`: the steps of readFiscalMemory, but the Z range from
// NewOnlyOverlap reports before the base's last Z to the printer's last. The re-read range is
// compared with the base record by record as the driver decoded them, before the lists are read.
NewReportsRead readNewFiscalMemory(FiscalMemoryDevice& device, const ReadBase& base);

// The user hears of the notes as of the device's messages, and of a failure in one message.
// What the user is told of a read that did not end in Done: the text (its lines separated by
// "\r\n") and the message window's icon.
struct ReadMessage {
    QString text;
    MessageKind kind = MessageKind::Error;
};
ReadMessage readFailureMessage(const ReadOutcome& outcome);

}  // namespace korvalen
