#include "readout/FiscalMemoryRead.h"

#include <algorithm>

#include "casio/PrinterTypes.h"
#include "device/SignatureDevice.h"
#include "readout/ConnectionTexts.h"
#include "readout/ZTable.h"

namespace korvalen {

QString wrongPortText() {
    return QStringLiteral(
        "Λανθασμένη συνδεσμολογία θύρας. Η ανάγνωση φορολογικής μνήμης μπορεί γίνει μόνο από τη "
        "θύρα ΘΑΦΜ");
}

QString communicationProblemText() {
    return QStringLiteral("Πρόβλημα στην επικοινωνία");
}

QString portErrorText(const QString& reason) {
    const QString text = QStringLiteral("COM PORT ERROR");
    return text + QStringLiteral("\r\n") + portNotOpenedText(reason);
}

QString printerErrorText(const SignatureDevice& device) {
    const QString code = QStringLiteral("(%1)").arg(device.lastError());
    const QString meaning = device.state().lastErrorText;
    return meaning.isEmpty() ? code : code + QLatin1Char(' ') + meaning;
}

QString otherPrinterTypeText(const SignatureDevice& device) {
    const auto type = printerTypeFromKey(device.state().foreignModel);
    const QString name = printerTypeName(type.value_or(PrinterType::CasioFp700));
    return QStringLiteral("Ο φορολογικός μηχανισμός είναι %1: επιλέξτε «%1» στον Τύπο Φ/Μ.")
        .arg(name);
}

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

void fillZTable(ZTable& table, const std::vector<ZRecord>& zRecords,
                const std::vector<HeaderChangeRecord>& headerChanges,
                const std::vector<FaultRecord>& faultRecords) {
    ZTable::Batch batch(table);
    for (const ZRecord& record : zRecords) {
        ZRow row;
        row.z = record.zNo;
        row.zdate = record.zDate;
        row.ds = record.ds;
        row.ds2 = record.ds2;
        row.gpn = record.gpn;
        row.err = {record.disconnectionCount, 0, 0, 0};
        table.insert(row);
    }
    for (const HeaderChangeRecord& record : headerChanges) {
        if (const auto id = table.findZ(record.zNo))
            table.setField(*id, ZColumn::Err3, record.headerChangeCount);
    }
    for (const FaultRecord& record : faultRecords) {
        if (const auto id = table.findZ(record.zNo)) {
            table.setField(*id, ZColumn::Err2, record.faultCount);
            table.setField(*id, ZColumn::Err4, record.interventionCount);
        }
    }
    carryCountsForward(table);
}

void carryCountsForward(ZTable& table) {
    ZTable::Batch batch(table);
    std::array<std::int32_t, 4> carried{};
    for (const ZRow& row : table.rows()) {
        for (std::size_t k = 0; k < carried.size(); ++k) {
            std::int32_t value = row.err[k];
            if (value == 0 && carried[k] > 0) {
                value = carried[k];
                table.setField(row.id, ZColumn::Err1 + int(k), value);
            }
            carried[k] = value;
        }
    }
}

}  // namespace korvalen
