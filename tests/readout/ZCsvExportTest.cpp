/*
 * Pins the CSV export byte for byte: the UTF-8 mark, the caption line, then one line per row
 * ending in CR LF. The flag given to csvRows adds the second signature's column to captions and
 * rows alike. The parameterised cases vary the first signature alone and look only at what follows
 * the captions.
 */
#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "readout/ZCsvExport.h"

using namespace korvalen;

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";

QByteArray utf8(const char* text) {
    return QByteArray(text);
}

ZRow sample() {
    ZRow row;
    row.madeAt = *encodeDateTime({2024, 2, 6, 9, 5, 0, 0});
    row.number = 12;
    row.generalNumber = 1154;
    row.signature = "EE8C63A206A7C912AE9B4F36B5BBAE5204EF5FEC";
    row.secondSignature = "FF54C54DD0EC01D866402C79CC65FB01DD3122CA";
    // The disconnections are left at their default and must still be written, as the 0 before
    // 1;22;3.
    row.counts = {.faults = 1, .headerChanges = 22, .interventions = 3};
    return row;
}

// Compared as bytes, so a Greek letter replaced by a Latin one that looks the same would fail.
const QByteArray Fp500Captions = utf8(
    "Ημερομηνία - Ώρα;α/α Ζ;Γεν. ΔΦΣΣ.;Γενική Ημερήσια Υπογραφή;Αποσυνδέσεις;Βλάβες;"
    "Αλλ. Λεκτικών;Επεμβάσεις\r\n");
const QByteArray Fp700Captions = utf8(
    "Ημερομηνία - Ώρα;α/α Ζ;Γεν. ΔΦΣΣ.;Γενική Ημερήσια Υπογραφή;Hμερήσια Σύνοψη Υπογραφής "
    "Δεδομένων;Αποσυνδέσεις;Βλάβες;Αλλ. Λεκτικών;Επεμβάσεις\r\n");

TEST(ZCsvExport, AnEmptyTableGivesTheMarkAndTheCaptions) {
    EXPECT_EQ(csvRows({}, false), Bom + Fp500Captions);
    EXPECT_EQ(csvRows({}, true), Bom + Fp700Captions);
}

TEST(ZCsvExport, AnFP500RowLeavesTheSecondSignatureOut) {
    EXPECT_EQ(csvRows({sample()}, false),
              Bom + Fp500Captions +
                  "06/02/2024 09:05;12;1154;EE8C63A206A7C912AE9B4F36B5BBAE5204EF5FEC;0;1;22;3\r\n");
}

TEST(ZCsvExport, AnFP700RowCarriesBothSignatures) {
    EXPECT_EQ(csvRows({sample()}, true),
              Bom + Fp700Captions +
                  "06/02/2024 09:05;12;1154;EE8C63A206A7C912AE9B4F36B5BBAE5204EF5FEC;"
                  "FF54C54DD0EC01D866402C79CC65FB01DD3122CA;0;1;22;3\r\n");
}

struct FieldCase {
    const char* legend;
    QByteArray ds;  // code page 1253
    QByteArray field;
};

class CsvSignature : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvSignature, IsShownAsTheGridShowsItQuotedWhereNeeded) {
    ZRow row = sample();
    // A time of 0 stands for a missing date and gives an empty first field, so the expected line
    // starts with a semicolon.
    row.madeAt = 0;
    // Counts are written in full, without padding or a limit on digits, and keep their sign.
    row.counts = {.disconnections = 1234567, .faults = -5};
    row.signature = GetParam().ds;
    EXPECT_EQ(csvRows({row}, false).mid(Bom.size() + Fp500Captions.size()),
              ";12;1154;" + GetParam().field + ";1234567;-5;0;0\r\n")
        << GetParam().legend;
}

// A field with a separator, a quote or a line break is put in quotes, and quotes inside it are
// doubled: A"B becomes "A""B". An empty signature stays empty, without quotes.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvSignature,
    ::testing::Values(FieldCase{"trailing blanks dropped, inner ones kept", "AB CD   ", "AB CD"},
                      FieldCase{"Greek from code page 1253", "\xC1\xC2\x20", utf8("ΑΒ")},
                      FieldCase{"a separator", "A;B", "\"A;B\""},
                      FieldCase{"a quote", "A\"B", "\"A\"\"B\""},
                      FieldCase{"a line break", "A\r\nB", "\"A\r\nB\""},
                      FieldCase{"empty", "", ""}));

}  // namespace
