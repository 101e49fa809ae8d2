// Time of a read of the new Z reports only against a full read of the same printer, side by
// side in one run: korvalen-emu with a generated FP-700 memory of 2,000 Z reports on a paced
// RFC 2217 line at 38,400 bit/s, read through the real serial layer and driver. The earlier read
// it builds on is the full read's first 1,980 Z reports (korvalen-emu's generated memories keep
// every earlier record when they grow), so 20 Z reports are new.
//   bench_new_only [KORVALEN-EMU] [Z] [NEW]   (defaults: the build's korvalen-emu, 2000, 20)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

#include "casio/CasioReader.h"
#include "readout/ReadPipeline.h"
#include "readout/ZExport.h"

using namespace korvalen;

namespace {

struct Timed {
    ReadReport report;
    double seconds = 0;
};

Timed timedRead(FiscalMemoryDevice& device, const std::optional<ReadBase>& base) {
    ReadRequest request;
    request.type = PrinterType::CasioFp700;
    request.newOnlyBase = base;
    QElapsedTimer clock;
    clock.start();
    Timed timed;
    timed.report = performRead(device, request);
    timed.seconds = double(clock.nsecsElapsed()) / 1e9;
    return timed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString emulator = arguments.size() > 1 ? arguments[1] : QStringLiteral(KORVALEN_EMU);
    const int zReports = arguments.size() > 2 ? arguments[2].toInt() : 2000;
    const int newReports = arguments.size() > 3 ? arguments[3].toInt() : 20;
    const int baud = 38400;

    QProcess emu;
    emu.start(emulator, {"--model", "fp700", "--generate", QString::number(zReports), "--baud",
                         QString::number(baud)});
    if (!emu.waitForStarted() || !emu.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_new_only: korvalen-emu did not start: %s\n",
                     qPrintable(emulator));
        return 1;
    }
    const QString address = QString::fromLatin1(emu.readLine().trimmed());

    int exitCode = 0;
    {
        CasioReader device(PrinterType::CasioFp700, LineChoice{address, {}, baud}, nullptr);
        if (!device.connect().lineOpen) {
            std::fprintf(stderr, "bench_new_only: cannot open %s\n", qPrintable(address));
            return 1;
        }
        const Timed full = timedRead(device, std::nullopt);
        if (full.report.outcome.result != ReadResult::Done) {
            std::fprintf(stderr, "bench_new_only: the full read failed\n");
            return 1;
        }
        const FiscalMemoryRecords& records = full.report.outcome.records;
        ReadBase base{records.printer.serialNumber, QString(64, QLatin1Char('0')),
                      records.zRecords, records.headerChanges, records.faultRecords};
        base.zRecords.resize(std::size_t(std::max(0, zReports - newReports)));
        const Timed newOnly = timedRead(device, base);
        const bool same = newOnly.report.outcome.result == ReadResult::Done &&
                          !newOnly.report.buildsOnSha256.isEmpty() &&
                          exportRows(newOnly.report.rows) == exportRows(full.report.rows);
        std::printf("FP-700, %d Z reports, %d new, %d bit/s against korvalen-emu\n", zReports,
                    newReports, baud);
        std::printf("  full read      %8.3f s\n", full.seconds);
        std::printf("  new Z only     %8.3f s   (%.4f of the full read; goal <= 0.08)\n",
                    newOnly.seconds, newOnly.seconds / full.seconds);
        std::printf("  export byte-identical to the full read's: %s\n", same ? "yes" : "NO");
        exitCode = same ? 0 : 2;
    }
    emu.terminate();
    emu.waitForFinished(5000);
    return exitCode;
}
