#include "readout/FiscalMemoryRead.h"

#include <algorithm>

#include "casio/PrinterTypes.h"
#include "device/SignatureDevice.h"
#include "readout/ConnectionTexts.h"
#include "readout/ZTable.h"

namespace korvalen {

ReadResult runFiscalMemoryRead(SignatureDevice& device, ZTable& table) {
    table.close();
    table.open();

    // A line lost since the connection, or never opened, is opened again with the connection's
    // settle, so that a cable put back or a server started again is read without a restart.
    if (!device.lineOpen() && device.connectDevice() != GuardResult::Done)
        return ReadResult::PortNotOpened;

    if (device.guardedSelectFunction(1) != GuardResult::Done || device.lastError() != 0)
        return ReadResult::WrongPort;
    // The last Z as the printer knows it now: it may not have answered at connect, or closed a
    // day since.
    // Each step that fails ends the read; an error the printer answered with is named.
    const auto failed = [&device] {
        return device.lastError() != 0 ? ReadResult::PrinterError
                                       : ReadResult::CommunicationProblem;
    };
    if (device.guardedRefreshStatus() != GuardResult::Done) return failed();

    std::vector<ZRecord> zRecords;
    std::vector<HeaderChangeRecord> headerChanges;
    std::vector<FaultRecord> faultRecords;
    if (device.guardedReadZRecords(1, device.lastZ(), zRecords) != GuardResult::Done)
        return device.state().foreignModel.isEmpty() ? failed() : ReadResult::OtherPrinterType;
    if (device.guardedReadHeaderChanges(headerChanges) != GuardResult::Done ||
        device.guardedReadFaultRecords(faultRecords) != GuardResult::Done)
        return failed();

    // The rows are the Z reports 1 to the last one as the device knows it now.
    const std::int32_t lastZ = device.lastZ();
    const auto count = std::clamp<qsizetype>(lastZ, 0, qsizetype(zRecords.size()));
    zRecords.resize(std::size_t(count));
    fillZTable(table, zRecords, headerChanges, faultRecords);
    return ReadResult::Done;
}

}  // namespace korvalen
