// Time and size of the audit report's PDF for a table of N Z reports: the layout alone, then the
// whole PDF, as korvalen-read --format pdf makes it.
//   bench_report [N...]      (default: 1 1000 10000)
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <cstdio>

#include "readout/AuditReport.h"
#include "report/AuditReportLayout.h"
#include "report/AuditReportPainter.h"

using namespace korvalen;

namespace {

// An FP-700's memory of `count` reports, a day apart, with a gap every 997 reports so that some
// rows carry a mark.
AuditReport makeReport(int count) {
    std::vector<ZRow> rows;
    int z = 0;
    for (int i = 0; i < count; ++i) {
        z += i % 997 == 996 ? 2 : 1;
        ZRow row;
        row.madeAt = 40000 + i + 0.875;
        row.number = z;
        row.generalNumber = 100 + 37 * i;
        row.signature = QByteArray::number(qHash(i) * 2654435761u, 16).toUpper().leftJustified(40, '7');
        row.secondSignature = QByteArray::number(qHash(-i) * 40503u, 16).toUpper().leftJustified(40, 'A');
        row.counts = {.disconnections = i / 500,
                      .faults = i / 900,
                      .headerChanges = i / 300,
                      .interventions = i / 1200};
        rows.push_back(row);
    }
    return makeAuditReport(PrinterType::CasioFp700, "CAS70012345", QStringLiteral("COM1:"), 45000.5,
                           std::move(rows));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty()) sizes = {1, 1000, 10000};
    for (const int count : sizes) {
        const AuditReport report = makeReport(count);
        QByteArray scratch;
        QBuffer buffer(&scratch);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(auditPageLayout());
        writer.setResolution(600);
        QElapsedTimer timer;
        timer.start();
        const AuditReportLayout layout(report, writer, QSizeF(writer.width(), writer.height()));
        const qint64 layoutMs = timer.elapsed();
        timer.restart();
        const QByteArray pdf = auditReportPdf(report);
        const qint64 pdfMs = timer.elapsed();
        std::printf(
            "%6d Z: %4d pages, type %.2f pt, layout %5lld ms, whole PDF %6lld ms, %8lld bytes\n",
            count, layout.pageCount(), layout.bodyFont().pointSizeF(), (long long)layoutMs,
            (long long)pdfMs, (long long)pdf.size());
        std::fflush(stdout);
    }
    return 0;
}
