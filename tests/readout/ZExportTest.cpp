/*
 * Checks the fixed-width text lines written from Z report rows, one row at a time through
 * exportLine and whole tables through exportZTable and exportRows. Most tests start from fp500Row,
 * change the fields under test and compare exact bytes, so an extra space or digit fails them. A
 * normal line is 124 bytes including its CR LF.
 */
#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "readout/ZExport.h"
#include "ui/ZTable.h"

using namespace korvalen;

namespace {

const QByteArray Blanks40(40, ' ');

// Dereferences the result unchecked, so pass only dates and times that exist.
DateTime stamp(int year, int month, int day, int hour, int minute) {
    return *encodeDateTime({year, month, day, hour, minute, 0, 0});
}

const QByteArray Signature("EE8C63A206A7C912AE9B4F36B5BBAE5204EF5FEC");  // 40 characters

ZRow fp500Row() {
    ZRow row;
    row.madeAt = stamp(2024, 2, 26, 21, 14);
    row.number = 1;
    row.generalNumber = 1154;
    row.signature = Signature;
    row.counts = {.headerChanges = 1};
    return row;
}

TEST(ZExport, AnFP500RowHasBlanksWhereDS2Stands) {
    const QByteArray line = exportLine(fp500Row());
    EXPECT_EQ(line,
              "2402262114 0001 00001154 " + Signature + " " + Blanks40 + " 000 000 001 000\r\n");
    ASSERT_EQ(line.size(), 124);
    // Offset 66 is 10 + 4 + 8 digits, the 40-byte signature and four separating spaces.
    EXPECT_EQ(line.mid(66, 40), Blanks40);  // positions 67-106
}

TEST(ZExport, AnFP700RowCarriesBothSignatures) {
    ZRow row = fp500Row();
    row.secondSignature = QByteArray(40, 'B');
    row.counts = {.disconnections = 2, .faults = 3, .headerChanges = 4, .interventions = 5};
    EXPECT_EQ(exportLine(row), "2402262114 0001 00001154 " + Signature + " " + QByteArray(40, 'B') +
                                   " 002 003 004 005\r\n");
}

TEST(ZExport, AWideCountShiftsTheRestOfItsLine) {
    ZRow row = fp500Row();
    row.counts = {.disconnections = 1234, .faults = 5, .interventions = 7};
    const QByteArray line = exportLine(row);
    // Three digits is a minimum width: 1234 is written whole, so the line grows from 124 to 125
    // bytes.
    EXPECT_EQ(line.mid(106), " 1234 005 000 007\r\n");
    EXPECT_EQ(line.size(), 125);
}

TEST(ZExport, ARowWithOnlyZGivesDayZero) {
    ZTable table;
    table.open();
    const qint64 id = table.insertEmpty();
    table.setField(id, ZColumn::Z, 7);
    // The date was never set, yet it prints as digits rather than blanks; both missing signatures
    // keep their 40 columns.
    EXPECT_EQ(exportZTable(table),
              "9912300000 0007 00000000 " + Blanks40 + " " + Blanks40 + " 000 000 000 000\r\n");
}

TEST(ZExport, AShortSignatureIsPaddedOnTheLeft) {
    ZRow row = fp500Row();
    row.signature = "ABC";
    EXPECT_EQ(exportLine(row).mid(25, 40), QByteArray(37, ' ') + "ABC");
}

TEST(ZExport, SignatureBytesAreWrittenAsTheyAre) {
    ZRow row = fp500Row();
    // The explicit length keeps the zero byte, which would otherwise end the string after three
    // bytes.
    row.signature = QByteArray("\x81\xFF\xC1\x00\xE1", 5);
    row.secondSignature = QByteArray("\xFF", 1);
    const QByteArray line = exportLine(row);
    EXPECT_EQ(line.mid(25, 40), QByteArray(35, ' ') + QByteArray("\x81\xFF\xC1\x00\xE1", 5));
    EXPECT_EQ(line.mid(66, 40), QByteArray(39, ' ') + QByteArray("\xFF", 1));
}

TEST(ZExport, NumbersFollowTheFormattedOutputRules) {
    ZRow row = fp500Row();
    row.number = -5;
    row.generalNumber = 123456789;
    row.counts = {.disconnections = -1};
    // The minus sign comes on top of the padded digits, so -5 takes five characters; nine digits
    // overrun the eight-digit column uncut.
    EXPECT_EQ(exportLine(row).left(27), "2402262114 -0005 123456789 ");
    EXPECT_TRUE(exportLine(row).endsWith(" -001 000 000 000\r\n"));
}

TEST(ZExport, RowsInTableOrderEachEndedByCrLf) {
    ZTable table;
    table.open();
    ZRow second = fp500Row();
    second.number = 2;
    // Z 2 goes in first but is expected last, so insertion order must not decide the output.
    table.insert(second);
    table.insert(fp500Row());
    EXPECT_EQ(exportZTable(table), exportLine(fp500Row()) + exportLine(second));
}

TEST(ZExport, AnEmptyTableGivesNoBytes) {
    ZTable table;
    table.open();
    EXPECT_TRUE(exportZTable(table).isEmpty());
    EXPECT_TRUE(exportRows({}).isEmpty());
}

TEST(ZExport, MinutesAreNotRoundedUp) {
    ZRow row = fp500Row();
    // A DateTime counts in days, so 59 seconds is 59/86400. Rounding to the nearest minute would
    // give 2501010000, in the next year.
    row.madeAt = stamp(2024, 12, 31, 23, 59) + 59.0 / 86400;  // 23:59:59
    EXPECT_EQ(exportLine(row).left(10), "2412312359");
}

}  // namespace
