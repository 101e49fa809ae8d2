// The bytes a read's SHA-256 is of: every archive's chain rests on them, so they never change
// by accident.
#include <gtest/gtest.h>

#include <functional>

#include "archive/ArchivedRead.h"
#include "archive/ReadDigest.h"

namespace korvalen {
namespace {

// A small read with awkward values: a serial padded to 11 bytes, a line feed inside a signature,
// and an empty ds2 and list of header changes. The fault record's numbers are, in order, its Z,
// third count, interventions and faults, as the digest below shows.
ReadToStore tinyRead() {
    ReadToStore read;
    read.model = "fp500";
    read.serialNumber = "CAS1       ";
    read.started = QDateTime(QDate(2026, 3, 2), QTime(10, 15), Qt::OffsetFromUTC, 7200);
    read.ended = read.started.addSecs(1);
    read.port = QStringLiteral("COM1");
    read.programVersion = QStringLiteral("0.1.0");
    read.lastZ = 1;
    read.image = "image";
    ZRecord z;
    z.zNo = 1;
    z.zDate = 46083.5;
    z.ds = "AB\nC";
    z.gpn = 7;
    read.zRecords = {z};
    read.faultRecords = {{1, 0, 2, 3}};
    return read;
}

// Each line is a name, the value's length in bytes, a colon and the value. The length keeps a line
// feed inside a value from passing for the end of it: "AB\nC" counts 4. The serial loses its
// padding, times are in UTC with the offset on a line of its own (10:15 at 7200 seconds is
// 08:15Z), and each list is preceded by its count, even 0.
TEST(ReadDigestTest, IsOfTheseBytesExactly) {
    const QByteArray expected =
        "format 23:korvalen-archive-read 1\n"
        "serial 4:CAS1\n"
        "model 5:fp500\n"
        "sequence 1:3\n"
        "previous 3:abc\n"
        "started 24:2026-03-02T08:15:00.000Z\n"
        "started-offset 4:7200\n"
        "ended 24:2026-03-02T08:15:01.000Z\n"
        "ended-offset 4:7200\n"
        "port 4:COM1\n"
        "program 5:0.1.0\n"
        "last-z 1:1\n"
        "image 3:def\n"
        "builds-on 0:\n"
        "z-records 1:1\n"
        "z 1:1\n"
        "zdate 7:46083.5\n"
        "ds 4:AB\nC\n"
        "ds2 0:\n"
        "gpn 1:7\n"
        "counter1 1:0\n"
        "disconnections 1:0\n"
        "counter3 1:0\n"
        "counter4 1:0\n"
        "header-changes 1:0\n"
        "fault-records 1:1\n"
        "z 1:1\n"
        "third 1:0\n"
        "interventions 1:2\n"
        "faults 1:3\n";
    // The image enters by the hash passed in, "def", not by the read's own bytes, so a caller must
    // pass the hash that belongs to the image.
    EXPECT_EQ(readDigestContent(tinyRead(), 3, QStringLiteral("def"), QStringLiteral("abc")),
              expected);
    EXPECT_EQ(readSha256(tinyRead(), 3, QStringLiteral("def"), QStringLiteral("abc")),
              sha256Hex(expected));
}

// Whatever a read holds, a change to any part of it or to its place changes its SHA-256.
TEST(ReadDigestTest, EveryPartOfTheReadCounts) {
    const ReadToStore base = tinyRead();
    const QString original = readSha256(base, 3, QStringLiteral("def"), QStringLiteral("abc"));
    // Changing the offset keeps the moment, so just the ended-offset line differs, 3600 for 7200.
    // The date moves by 1e-9, which the digest shows only if it writes the number with enough
    // digits: 46083.500000001 has 14. The image is not listed, as its hash is a separate argument.
    const std::vector<std::pair<const char*, std::function<void(ReadToStore&)>>> changes = {
        {"serial", [](ReadToStore& r) { r.serialNumber = "CAS2"; }},
        {"model", [](ReadToStore& r) { r.model = "fp700"; }},
        {"start", [](ReadToStore& r) { r.started = r.started.addMSecs(1); }},
        {"offset", [](ReadToStore& r) { r.ended = r.ended.toOffsetFromUtc(3600); }},
        {"port", [](ReadToStore& r) { r.port = QStringLiteral("COM2"); }},
        {"last Z", [](ReadToStore& r) { r.lastZ = 2; }},
        {"builds on", [](ReadToStore& r) { r.buildsOnSha256 = QStringLiteral("x"); }},
        {"a date", [](ReadToStore& r) { r.zRecords[0].zDate += 1e-9; }},
        {"a signature's byte", [](ReadToStore& r) { r.zRecords[0].ds[0] = 'a'; }},
        {"bytes moved between fields",
         [](ReadToStore& r) {
             // The two signatures joined are still the same bytes; the lengths tell them apart, 3
             // and 1 instead of 4 and 0.
             r.zRecords[0].ds = "AB\n";
             r.zRecords[0].ds2 = "C";
         }},
        {"a counter", [](ReadToStore& r) { r.zRecords[0].counter4 = 1; }},
        {"a fault record", [](ReadToStore& r) { r.faultRecords[0].thirdCount = 1; }},
        {"a header change added", [](ReadToStore& r) { r.headerChanges.push_back({}); }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh copy each time, so that no change hides behind an earlier one.
        ReadToStore changed = base;
        change(changed);
        EXPECT_NE(readSha256(changed, 3, QStringLiteral("def"), QStringLiteral("abc")), original)
            << name;
    }
    // The read itself stays as it was: its sequence number, its image's hash and the previous
    // read's hash must each count too.
    EXPECT_NE(readSha256(base, 4, QStringLiteral("def"), QStringLiteral("abc")), original);
    EXPECT_NE(readSha256(base, 3, QStringLiteral("deg"), QStringLiteral("abc")), original);
    EXPECT_NE(readSha256(base, 3, QStringLiteral("def"), QStringLiteral("abd")), original);
}

}  // namespace
}  // namespace korvalen
