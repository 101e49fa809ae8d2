#include "ui/FiscalMemoryRead.h"

#include <algorithm>

#include "device/TDigitalSignDM.h"
#include "ui/ZTable.h"

QString WrongPortText() {
    return QStringLiteral(
        "Λανθασμένη συνδεσμολογία θύρας. Η ανάγνωση φορολογικής μνήμης μπορεί γίνει μόνο από τη "
        "θύρα ΘΑΦΜ");
}

QString CommunicationProblemText() {
    return QStringLiteral("Πρόβλημα στην επικοινωνία");
}

ReadResult ReadFiscalMemory(TDigitalSignDM& device, ZTable& table) {
    table.Close();
    table.Open();

    if (device.GuardedSelectFunction(1) != grDone || device.FLastError != 0)
        return ReadResult::WrongPort;

    TZData zRecords;
    TMData headerChanges;
    TNData faultRecords;
    if (device.GuardedReadZRecords(1, device.FLastZ, zRecords) != grDone ||
        device.GuardedReadHeaderChanges(headerChanges) != grDone ||
        device.GuardedReadFaultRecords(faultRecords) != grDone)
        return ReadResult::CommunicationProblem;

    // The rows are the Z reports 1 to the last one as the device knows it now.
    const std::int32_t lastZ = device.FLastZ;
    const auto count = std::clamp<qsizetype>(lastZ, 0, qsizetype(zRecords.size()));
    zRecords.resize(std::size_t(count));
    FillZTable(table, zRecords, headerChanges, faultRecords);
    return ReadResult::Done;
}

void FillZTable(ZTable& table, const TZData& zRecords, const TMData& headerChanges,
                const TNData& faultRecords) {
    ZTable::Batch batch(table);
    for (const TZRecord& record : zRecords) {
        ZRow row;
        row.Z = record.ZNo;
        row.ZDATE = record.ZDate;
        row.DS = record.DS;
        row.DS2 = record.DS2;
        row.GPN = record.GPN;
        row.ERR = {record.DisconnectionCount, 0, 0, 0};
        table.Insert(row);
    }
    for (const TMRecord& record : headerChanges) {
        if (const auto id = table.FindZ(record.ZNo))
            table.SetField(*id, zcERR3, record.HeaderChangeCount);
    }
    for (const TNRecord& record : faultRecords) {
        if (const auto id = table.FindZ(record.ZNo)) {
            table.SetField(*id, zcERR2, record.FaultCount);
            table.SetField(*id, zcERR4, record.InterventionCount);
        }
    }
    CarryCountsForward(table);
}

void CarryCountsForward(ZTable& table) {
    ZTable::Batch batch(table);
    std::array<std::int32_t, 4> carried{};
    for (const ZRow& row : table.Rows()) {
        for (std::size_t k = 0; k < carried.size(); ++k) {
            std::int32_t value = row.ERR[k];
            if (value == 0 && carried[k] > 0) {
                value = carried[k];
                table.SetField(row.Id, ZColumn(zcERR1 + int(k)), value);
            }
            carried[k] = value;
        }
    }
}
