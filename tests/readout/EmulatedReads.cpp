/*
 * Runs a whole read without hardware: a generated memory feeds an emulator, which answers the
 * driver through a scripted port. The recorder is started and attached before connect, and
 * performRead follows on the same reader, so the image covers the connection and the read. The
 * records of one report can then serve as the base of a later read.
 */
#include "tests/readout/EmulatedReads.h"

#include <memory>

#include "casio/CasioReader.h"
#include "clock/JumpingTickSource.h"
#include "emulator/CasioEmulator.h"
#include "emulator/MemoryGenerator.h"
#include "image/ImageRecorder.h"
#include "tests/support/EmulatorLink.h"
#include "tests/support/ScriptedSerialPort.h"

namespace korvalen::test {

emu::FiscalMemory visitOf(PrinterType type, int zReports, std::uint64_t seed) {
    emu::GeneratorOptions options;
    // A type other than CasioFp700 gets an FP500 memory.
    options.model =
        type == PrinterType::CasioFp700 ? emu::PrinterModel::FP700 : emu::PrinterModel::FP500;
    options.zReports = zReports;
    options.seed = seed;
    options.firstDay = QDate(2024, 1, 2);
    options.headerChangeRate = 0.05;
    options.faultRate = 0.08;
    return emu::generateFiscalMemory(options);
}

ReadReport readEmulated(const emu::FiscalMemory& memory, PrinterType type,
                        const std::optional<ReadBase>& base) {
    emu::CasioEmulator engine(memory);
    auto* port = new ScriptedSerialPort;
    auto link = std::make_unique<EmulatorLink>(*port, engine);
    // The clock and the recorder are declared outside the block below so that they outlive the
    // reader, which is handed the one by reference and the other by pointer.
    JumpingTickSource clock;
    ImageRecorder recorder;
    ReadReport report;
    {
        CasioReader reader(type, LineChoice{QStringLiteral("emulated"), {}, 38400}, nullptr, port);
        reader.setClock(clock);
        // The image begins with the connection's exchanges, as korvalen-read's does.
        recorder.start();
        reader.setRecorder(&recorder);
        reader.connect();
        ReadRequest request;
        // Taken after connect and before performRead, while the recorder holds the connection's
        // exchanges alone.
        request.connectionTransactions = recorder.image().transactions;
        request.type = type;
        request.port = QStringLiteral("emulated");
        request.recorder = &recorder;
        request.newOnlyBase = base;
        report = performRead(reader, request);
    }
    link.reset();
    return report;
}

ReadBase baseOfRead(const ReadReport& read, const QString& readSha256) {
    const FiscalMemoryRecords& records = read.outcome.records;
    return {records.printer.serialNumber, readSha256, records.zRecords, records.headerChanges,
            records.faultRecords};
}

}  // namespace korvalen::test
