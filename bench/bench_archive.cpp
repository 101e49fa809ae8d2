// Time of the archive's operations on one location: storing a read of 9,999 Z reports, the
// printer list over 100 printers of 24 reads each, and verify over all of them.
//   bench_archive [LOCATION]   (default: a new SQLite file in a temporary folder; a
//                               postgresql:// address must name an empty database)
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "archive/Archive.h"

using namespace korvalen;

namespace {

ReadToStore makeRead(const QByteArray& serial, int zReports, int visit) {
    ReadToStore read;
    read.model = "fp700";
    read.serialNumber = serial;
    read.started =
        QDateTime(QDate(2026, 1, 1).addDays(visit * 30), QTime(9, 0), Qt::OffsetFromUTC, 7200);
    read.ended = read.started.addSecs(70);
    read.port = QStringLiteral("COM1");
    read.programVersion = QStringLiteral("bench");
    read.lastZ = zReports;
    for (int z = 1; z <= zReports; ++z) {
        const QByteArray seed = serial + QByteArray::number(z);
        ZRecord r;
        r.zNo = z;
        r.zDate = 45000.0 + z + 0.875;
        r.ds = QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().toUpper();
        r.ds2 = QCryptographicHash::hash(seed + "2", QCryptographicHash::Sha1).toHex().toUpper();
        r.gpn = 100 + 37 * z;
        r.counter1 = z % 400;
        read.zRecords.push_back(r);
    }
    // About what an image of that read holds: 260 bytes of JSON per Z report.
    read.image = QByteArray(260 * zReports + 2000, 'i');
    return read;
}

double secondsOf(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString location = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                      : folder.filePath(QStringLiteral("archive.sqlite"));
    auto opened = Archive::open(location);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().message.toUtf8().constData());
        return 1;
    }
    Archive& archive = **opened;

    const ReadToStore large = makeRead("CAS70099999", 9999, 0);
    QElapsedTimer timer;
    timer.start();
    if (!archive.store(large)) return 1;
    std::printf("store of a 9,999-Z read: %.3f s\n", secondsOf(timer));

    constexpr int Printers = 100;
    constexpr int Visits = 24;
    timer.start();
    for (int visit = 0; visit < Visits; ++visit)
        for (int printer = 0; printer < Printers; ++printer)
            if (!archive.store(makeRead("CAS" + QByteArray::number(70000000 + printer),
                                        20 * (visit + 1), visit)))
                return 1;
    std::printf("%d stores of 20 to 480 Z: %.3f s\n", Printers * Visits, secondsOf(timer));

    timer.start();
    const auto printers = archive.printers();
    if (!printers) return 1;
    std::printf("printer list of %zu printers: %.3f s\n", printers->size(), secondsOf(timer));

    timer.start();
    const auto report = archive.verify();
    if (!report) return 1;
    std::printf("verify of %d reads: %.3f s, %zu damaged\n", report->readsChecked, secondsOf(timer),
                report->damaged.size());
    return 0;
}
