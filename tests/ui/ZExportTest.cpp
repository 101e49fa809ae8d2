/*
 * Pins the exact bytes of the Z export: one fixed-layout line per row, ended by CR LF. Most tests
 * vary a single field of Fp500Row and compare the part of the line it lands in, while the table
 * tests check that the rows follow the table's order. Numbers are padded to a minimum width and
 * signatures to 40 bytes, so offsets hold until a number outgrows its width.
 */
#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "ui/ZExport.h"
#include "ui/ZTable.h"

namespace {

const QByteArray Blanks40(40, ' ');

TDateTime Stamp(int year, int month, int day, int hour, int minute) {
    return *EncodeDateTime({year, month, day, hour, minute, 0, 0});
}

const QByteArray Signature("EE8C63A206A7C912AE9B4F36B5BBAE5204EF5FEC");  // 40 characters

ZRow Fp500Row() {
    ZRow row;
    row.ZDATE = Stamp(2024, 2, 26, 21, 14);
    row.Z = 1;
    row.GPN = 1154;
    row.DS = Signature;
    row.ERR = {0, 0, 1, 0};
    return row;
}

TEST(ZExport, AnFP500RowHasBlanksWhereDS2Stands) {
    const QByteArray line = ExportLine(Fp500Row());
    EXPECT_EQ(line,
              "2402262114 0001 00001154 " + Signature + " " + Blanks40 + " 000 000 001 000\r\n");
    // 10 for the date, 4 for Z, 8 for GPN, twice 40 for the signatures, four counts of 3, 8
    // separating blanks and CR LF make 124.
    ASSERT_EQ(line.size(), 124);
    EXPECT_EQ(line.mid(66, 40), Blanks40);  // positions 67-106
}

TEST(ZExport, AnFP700RowCarriesBothSignatures) {
    ZRow row = Fp500Row();
    row.DS2 = QByteArray(40, 'B');
    row.ERR = {2, 3, 4, 5};
    EXPECT_EQ(ExportLine(row), "2402262114 0001 00001154 " + Signature + " " + QByteArray(40, 'B') +
                                   " 002 003 004 005\r\n");
}

TEST(ZExport, AWideCountShiftsTheRestOfItsLine) {
    ZRow row = Fp500Row();
    row.ERR = {1234, 5, 0, 7};
    const QByteArray line = ExportLine(row);
    EXPECT_EQ(line.mid(106), " 1234 005 000 007\r\n");
    // Three digits are a minimum, so 1234 is written whole and the line grows from 124 to 125
    // bytes.
    EXPECT_EQ(line.size(), 125);
}

TEST(ZExport, ARowWithOnlyZGivesDayZero) {
    ZTable table;
    table.Open();
    const qint64 id = table.InsertEmpty();
    table.SetField(id, zcZ, 7);
    // The unset date reads as 0, which in TDateTime is 30 December 1899 at midnight, hence 991230
    // and 0000.
    EXPECT_EQ(ExportZTable(table),
              "9912300000 0007 00000000 " + Blanks40 + " " + Blanks40 + " 000 000 000 000\r\n");
}

TEST(ZExport, AShortSignatureIsPaddedOnTheLeft) {
    ZRow row = Fp500Row();
    row.DS = "ABC";
    EXPECT_EQ(ExportLine(row).mid(25, 40), QByteArray(37, ' ') + "ABC");
}

TEST(ZExport, SignatureBytesAreWrittenAsTheyAre) {
    ZRow row = Fp500Row();
    // The explicit length keeps the zero byte, at which a plain C string would end.
    row.DS = QByteArray("\x81\xFF\xC1\x00\xE1", 5);
    row.DS2 = QByteArray("\xFF", 1);
    const QByteArray line = ExportLine(row);
    EXPECT_EQ(line.mid(25, 40), QByteArray(35, ' ') + QByteArray("\x81\xFF\xC1\x00\xE1", 5));
    EXPECT_EQ(line.mid(66, 40), QByteArray(39, ' ') + QByteArray("\xFF", 1));
}

TEST(ZExport, NumbersFollowTheFormattedOutputRules) {
    ZRow row = Fp500Row();
    row.Z = -5;
    row.GPN = 123456789;
    row.ERR = {-1, 0, 0, 0};
    // The sign comes on top of the padded digits: -5 gives -0005, five characters. A nine-digit
    // GPN passes its eight and is not cut.
    EXPECT_EQ(ExportLine(row).left(27), "2402262114 -0005 123456789 ");
    EXPECT_TRUE(ExportLine(row).endsWith(" -001 000 000 000\r\n"));
}

TEST(ZExport, RowsInTableOrderEachEndedByCrLf) {
    ZTable table;
    table.Open();
    ZRow second = Fp500Row();
    second.Z = 2;
    table.Insert(second);
    table.Insert(Fp500Row());
    EXPECT_EQ(ExportZTable(table), ExportLine(Fp500Row()) + ExportLine(second));
}

TEST(ZExport, AnEmptyTableGivesNoBytes) {
    ZTable table;
    table.Open();
    EXPECT_TRUE(ExportZTable(table).isEmpty());
    EXPECT_TRUE(ExportRows({}).isEmpty());
}

TEST(ZExport, MinutesAreNotRoundedUp) {
    ZRow row = Fp500Row();
    // Rounding to the nearest minute would carry this into the next year, as 2501010000.
    row.ZDATE = Stamp(2024, 12, 31, 23, 59) + 59.0 / 86400;  // 23:59:59
    EXPECT_EQ(ExportLine(row).left(10), "2412312359");
}

}  // namespace
