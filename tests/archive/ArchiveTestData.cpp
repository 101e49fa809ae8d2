/*
 * Builds made-up printer reads for the archive tests and changes an archive's SQLite file without
 * going through the archive. makeRead derives every value from its arguments, with no clock or
 * random source, so a test can build the same read twice and compare. runSql works on a
 * short-lived connection of its own and reports trouble as a gtest failure, not as a return value.
 */
#include "ArchiveTestData.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace korvalen::test {

ReadToStore makeRead(const QByteArray& serial, int zReports, const QByteArray& model, int day,
                     int variant) {
    ReadToStore read;
    read.model = model;
    // Pads with spaces to 11 bytes: CAS1 gets 7 of them. A serial of 11 bytes or more gets none
    // and is not cut.
    read.serialNumber = serial + QByteArray(11 - qMin(11, int(serial.size())), ' ');
    const QDate date(2026, 3, day);
    read.started = QDateTime(date, QTime(10, 15), Qt::OffsetFromUTC, 7200);
    read.ended = read.started.addSecs(70);
    read.port = QStringLiteral("rfc2217://127.0.0.1:4001");
    read.programVersion = QStringLiteral("0.1.0");
    read.lastZ = zReports;
    for (int z = 1; z <= zReports; ++z) {
        ZRecord r;
        r.zNo = z;
        r.zDate = 45700.0 + z + 0.8472222222222222;  // 20:20 on successive days
        const QByteArray seed = serial + QByteArray::number(z) + QByteArray::number(variant);
        r.ds = QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().toUpper();
        if (model == "fp700")
            r.ds2 =
                QCryptographicHash::hash(seed + "2", QCryptographicHash::Sha1).toHex().toUpper();
        r.gpn = 100 + 37 * z;
        r.counter1 = 20 + z % 7;
        r.disconnections = z / 50;
        r.counter3 = 0;
        r.counter4 = z % 3;
        read.zRecords.push_back(r);
    }
    if (zReports >= 1) {
        HeaderChangeRecord header;
        header.zNo = 1;
        header.headerChanges = 1;
        // «ΚΑΦΕΤΕΡΙΑ» in code page 1253, padded as the printer holds the lines.
        header.headerLines[0] =
            QByteArray("\xCA\xC1\xD6\xC5\xD4\xC5\xD1\xC9\xC1") + QByteArray(15, ' ');
        for (int line = 1; line < HeaderLineCount; ++line)
            header.headerLines[std::size_t(line)] = QByteArray(24, ' ');
        read.headerChanges.push_back(header);
    }
    if (zReports >= 2) read.faultRecords.push_back({2, 1, 0, 1});
    // Neither the model nor `variant` enters the image, so reads that differ in these alone have
    // equal images.
    read.image = "{\"image of\": \"" + serial + "\", \"z\": " + QByteArray::number(zReports) +
                 ", \"day\": " + QByteArray::number(day) + "}\n" + QByteArray(300, '\x01');
    return read;
}

void runSql(const QString& path, const QStringList& statements) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("by-hand"));
        db.setDatabaseName(path);
        // A failed ASSERT returns from runSql only: the calling test runs on unless it checks for
        // the failure itself.
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        query.finish();
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, hence the
    // inner block.
    QSqlDatabase::removeDatabase(QStringLiteral("by-hand"));
}

}  // namespace korvalen::test
