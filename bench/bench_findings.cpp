// Host time of an auditor's view of a 9,999-Z FP-700 read: its findings and its JSON export
// (korvalen-read --format json), each the median of RUNS runs.
//   bench_findings [RUNS]      (default: 9)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/Cp1253.h"
#include "readout/AuditReport.h"
#include "readout/ReadJson.h"

using namespace korvalen;

namespace {

// A memory with the events of a busy printer: a header change every 400 reports (every other
// one with a new ΑΦΜ), a fault every 150, an intervention every 700, a disconnection every 500.
AuditReport makeReport(int count) {
    std::vector<ZRow> rows;
    std::vector<HeaderChangeRecord> headers;
    ZCounts counts;
    for (int z = 1; z <= count; ++z) {
        if (z % 150 == 0) ++counts.faults;
        if (z % 700 == 0) ++counts.interventions, ++counts.faults;
        if (z % 500 == 0) ++counts.disconnections;
        if (z == 1 || z % 400 == 0) {
            HeaderChangeRecord header{z, ++counts.headerChanges, {}};
            header.headerLines[0] = encodeCp1253(QStringLiteral("ΚΑΦΕΤΕΡΙΑ %1").arg(z));
            header.headerLines[3] =
                encodeCp1253(QStringLiteral("ΑΦΜ %1").arg(900000000 + (z / 800) * 17));
            headers.push_back(header);
        }
        ZRow row;
        row.id = z;
        row.madeAt = 40000 + z + 0.875;
        row.number = z;
        row.generalNumber = 100 + 37 * z;
        row.signature =
            QByteArray::number(qHash(z) * 2654435761u, 16).toUpper().leftJustified(40, '7');
        row.secondSignature =
            QByteArray::number(qHash(-z) * 40503u, 16).toUpper().leftJustified(40, 'A');
        row.counts = counts;
        rows.push_back(row);
    }
    AuditReport report = makeAuditReport(PrinterType::CasioFp700, "CAS70012345",
                                         QStringLiteral("COM1:"), 50000.5, std::move(rows));
    report.readUtcOffset = 7200;
    report.zSources = auditZSources(count, 1, {});
    setAuditHeaders(report, headers);
    return report;
}

template <class F>
double medianMs(int runs, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    const AuditReport report = makeReport(9999);
    std::size_t found = 0;
    const double findingsMs = medianMs(runs, [&] { found = auditFindings(report).size(); });
    qsizetype bytes = 0;
    const double jsonMs = medianMs(runs, [&] { bytes = readJson(report).size(); });
    std::printf("9999 Z: %zu findings in %.1f ms; JSON export %.2f MB in %.1f ms (median of %d)\n",
                found, findingsMs, double(bytes) / 1e6, jsonMs, runs);
    return 0;
}
