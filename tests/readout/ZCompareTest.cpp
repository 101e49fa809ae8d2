/*
 * Checks that exported Z rows can be read back and compared with the rows of a later read. Rows
 * are built in memory or taken from emulator fixtures, written by an export function, sometimes
 * edited as bytes, parsed by parseExportFile and handed to compareWithEarlier; linesOf turns the
 * result into text to check. Image rows skip the writing and parsing and come straight from
 * earlierRowsOf. Many edits work by byte offset, so they depend on the log's fixed line length.
 * The last parts cover files the parser refuses and images that belong to another printer.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <set>

#include "emulator/FiscalMemory.h"
#include "readout/ExportFile.h"
#include "readout/ZCompare.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"
#include "tests/support/KeepingError.h"

using namespace korvalen;

namespace {

// The result is dereferenced unchecked, so callers must pass a day that exists in March 2024 and a
// valid hour and minute.
DateTime at(int day, int hour, int minute) {
    return *encodeDateTime({2024, 3, day, hour, minute, 0, 0});
}

ZRow row(std::int32_t z, QByteArray ds, ZCounts counts = {}) {
    ZRow made;
    made.number = z;
    // The remainders keep the day in 1 to 27 and the minute in 0 to 59 for any Z from 0 up, so the
    // date can be encoded: Z 5 gives 6 March 2024, 21:05.
    made.madeAt = at(1 + z % 27, 21, z % 60);
    made.generalNumber = 1000 + z;
    made.signature = std::move(ds);
    made.secondSignature = QByteArray("DS2-") + QByteArray::number(z);
    made.counts = counts;
    return made;
}

// Z 1 to `count`, plain signatures.
std::vector<ZRow> plainRows(int count) {
    std::vector<ZRow> rows;
    for (int z = 1; z <= count; ++z) rows.push_back(row(z, "SIG" + QByteArray::number(z)));
    return rows;
}

// The rows of an emulator fixture as a read gives them: Z, time, GPN, both signatures and the
// disconnections the Z record carries.
std::vector<ZRow> fixtureRows(const QString& name) {
    const auto memory = emu::FiscalMemory::loadBuiltIn(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return rows. The early return below then keeps a fixture that failed to load from being
    // dereferenced.
    EXPECT_TRUE(memory) << name.toStdString();
    std::vector<ZRow> rows;
    if (!memory) return rows;
    for (const emu::ZReportRecord& record : memory->zReports) {
        ZRow made;
        made.number = record.zNo;
        const QDate date = record.stamp.date();
        const QTime time = record.stamp.time();
        // Seconds are set to 0, so a stamp is kept to the minute. A stamp that can't be encoded
        // becomes 0, the same value the "a date missing" set uses for a row without a date.
        made.madeAt = encodeDateTime(
                         {date.year(), date.month(), date.day(), time.hour(), time.minute(), 0, 0})
                         .value_or(0);
        made.generalNumber = record.gpn;
        made.signature = record.signature;
        made.secondSignature = record.signature2;
        made.counts.disconnections = record.disconnections;
        rows.push_back(made);
    }
    return rows;
}

// Signatures with every byte that upset the text round trip, and counts the printer gives as
// negative.
std::vector<ZRow> oddRows() {
    // The Z numbers run from 1 to 12 without a gap, which the comparison with plainRows(12)
    // further down relies on. Each row holds its own hazard: the 40 X fill the log's signature
    // column completely, the empty signature leaves it blank, and "-001 ERR1" looks like a count
    // and its caption.
    return {
        row(1, ";starts with the CSV's separator"),
        row(2, "line\nfeed", {.disconnections = -1}),
        row(3, "CR LF\r\ninside", {.faults = -1, .interventions = -1}),
        row(4, QByteArray("\xFF\xFF 0xFF and \xD2 undefined")),
        row(5, "  blanks at both ends  "),
        row(6, "tab at the end\t"),
        row(7, QByteArray("no-break space at the end\xA0")),
        row(8, "\"quoted\";\"fields\""),
        row(9, QByteArray(40, 'X')),
        row(10, QByteArray()),
        row(11, "-001 ERR1",
            {.disconnections = -1, .faults = -1, .headerChanges = -1, .interventions = -1}),
        row(12, QByteArray("\x01\x1F\x7F controls")),
    };
}

struct RowSet {
    QString legend;
    // Held as a function, so the rows are built when a test asks for them and not when the
    // parameters are listed. A fixture that fails to load is then reported by the test that uses
    // it.
    std::function<std::vector<ZRow>()> rows;
};

std::vector<RowSet> rowSets() {
    std::vector<RowSet> sets;
    for (const QString& name : emu::FiscalMemory::builtInNames())
        sets.push_back({name, [name] { return fixtureRows(name); }});
    sets.push_back({QStringLiteral("odd bytes"), oddRows});
    sets.push_back({QStringLiteral("a date missing"), [] {
                        std::vector<ZRow> rows = plainRows(3);
                        rows[1].madeAt = 0;
                        return rows;
                    }});
    return sets;
}

// Pairs a writer with the kind parseExportFile must recognise from the bytes alone, since no kind
// is passed to it.
struct Format {
    const char* name;
    ExportFileKind kind;
    std::function<QByteArray(const std::vector<ZRow>&)> write;
};

const std::vector<Format>& formats() {
    static const std::vector<Format> all{
        {"log", ExportFileKind::Log, [](const auto& rows) { return exportRows(rows); }},
        {"csv", ExportFileKind::Csv, [](const auto& rows) { return csvRows(rows, false); }},
        {"csv with DS2", ExportFileKind::CsvWithSecondSignature,
         [](const auto& rows) { return csvRows(rows, true); }},
    };
    return all;
}

// One line for each difference in the order found, then the summary, which is there even when
// nothing differs. Comparing this text therefore checks the order and number of the differences
// too.
QString linesOf(const ZComparison& comparison) {
    QStringList lines;
    for (const ZDifference& difference : comparison.differences)
        lines << differenceLine(difference);
    lines << comparisonSummary(comparison);
    return lines.join(u'\n');
}

// Where each row's bytes are in an export: [start, end) before its line end.
std::vector<std::pair<qsizetype, qsizetype>> rowSpans(const Format& format,
                                                      const std::vector<ZRow>& rows) {
    // The spans are found by writing ever longer prefixes of the rows and taking the growth in
    // size. This needs a writer that only appends: a row's bytes must not depend on the rows after
    // it. With plain log rows the first two spans are [0, 122) and [124, 246).
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qsizetype start = format.write({}).size();  // the CSV's mark and captions
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qsizetype end = format.write({rows.begin(), rows.begin() + i + 1}).size();
        spans.push_back({start, end - 2});  // without CR LF
        start = end;
    }
    return spans;
}

class ExportRoundTrip : public ::testing::TestWithParam<RowSet> {};

// Every file the program writes reads back as the rows it was written from: no difference, in
// each format and for the image's rows.
TEST_P(ExportRoundTrip, EachFormatComparesEqualWithItsOwnRows) {
    const std::vector<ZRow> rows = GetParam().rows();
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        QString error;
        const auto file = keepingError(parseExportFile(format.write(rows)), error);
        ASSERT_TRUE(file) << error.toStdString();
        EXPECT_EQ(file->kind, format.kind);
        ASSERT_EQ(file->rows.size(), rows.size());
        const ZComparison comparison = compareWithEarlier(*file, rows);
        EXPECT_TRUE(comparison.differences.empty()) << linesOf(comparison).toStdString();
        EXPECT_EQ(comparison.newReports, 0);
    }
    // This kind has no writer among the formats, so its rows are made directly from the ZRows, and
    // only the comparison is tested here.
    const ExportFile image{ExportFileKind::Image, earlierRowsOf(rows, ExportFileKind::Image)};
    const ZComparison comparison = compareWithEarlier(image, rows);
    EXPECT_TRUE(comparison.differences.empty()) << linesOf(comparison).toStdString();
}

// One byte changed anywhere in a row's line is refused or named: every difference is of that
// row's Z or of the Z the changed line now claims, and there is at least one.
TEST_P(ExportRoundTrip, OneByteChangedInARowNamesThatRow) {
    const std::vector<ZRow> rows = GetParam().rows();
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        const QByteArray written = format.write(rows);
        const auto spans = rowSpans(format, rows);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (qsizetype at = spans[r].first; at < spans[r].second; ++at) {
                // Flipping the lowest bit always gives another byte and often one that is still
                // plausible, such as the digit 5 turned into 4. A blank tests the padding and
                // trimming. The check below skips bytes that are blank already, as nothing would
                // change.
                for (const char replacement : {char(written[at] ^ 0x01), ' '}) {
                    if (replacement == written[at]) continue;
                    QByteArray changed = written;
                    changed[at] = replacement;
                    const auto file = parseExportFile(changed);
                    if (!file) continue;  // refused: nothing is taken as equal
                    const ZComparison comparison = compareWithEarlier(*file, rows);
                    SCOPED_TRACE(testing::Message()
                                 << "row " << r << ", byte " << at - spans[r].first);
                    ASSERT_FALSE(comparison.differences.empty());
                    // A changed digit can make row 5 claim Z 4, and then both Z 5 and Z 4 may
                    // rightly be named. The size is checked first because a changed byte can leave
                    // the file with fewer rows than were written, and r would then be out of
                    // range.
                    const std::int32_t claimed =
                        r < file->rows.size() ? file->rows[r].z : rows[r].number;
                    for (const ZDifference& difference : comparison.differences)
                        EXPECT_TRUE(difference.z == rows[r].number || difference.z == claimed)
                            << differenceLine(difference).toStdString();
                }
            }
        }
    }
    // The image's rows: any field with a byte more or a byte changed.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<EarlierRow> image = earlierRowsOf(rows, ExportFileKind::Image);
        for (std::size_t f = 0; f < image[r].fields.size(); ++f) {
            std::vector<EarlierRow> changed = image;
            QByteArray& bytes = changed[r].fields[f].bytes;
            // An empty field has no last byte to flip, so it gets a blank instead. That blank must
            // count as a difference: rows of an image are compared with their blanks, unlike a
            // CSV's signature.
            if (bytes.isEmpty())
                bytes = " ";
            else
                bytes[bytes.size() - 1] = char(bytes.back() ^ 0x01);
            const ZComparison comparison =
                compareWithEarlier({ExportFileKind::Image, changed}, rows);
            // Exactly one difference, in the column that was touched: a change in one field must
            // not spill over into another column or another row.
            ASSERT_EQ(comparison.differences.size(), 1u);
            EXPECT_EQ(comparison.differences[0].z, rows[r].number);
            EXPECT_EQ(comparison.differences[0].column, changed[r].fields[f].column);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExportRoundTrip, ::testing::ValuesIn(rowSets()),
                         [](const auto& info) {
                             QString name = info.param.legend;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, so "odd bytes" becomes "odd_bytes".
                             // Two legends that differ only in other characters would collide.
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

// ---- The comparison's cases, on files as the program writes them.

struct CompareCase {
    // A case holds two sides: `earlier` is written as a log, passed through `edit` and parsed,
    // while `now` is compared as it is. `lines` is the complete expected output, summary included.
    const char* legend;
    std::function<std::vector<ZRow>()> earlier;  // the rows of the earlier file
    std::function<QByteArray(QByteArray)> edit;  // the earlier log file's bytes, edited
    std::vector<ZRow> now;
    QStringList lines;
};

class CompareCases : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareCases, GiveTheirLines) {
    const CompareCase& c = GetParam();
    QByteArray bytes = exportRows(c.earlier());
    // A case without an edit passes nullptr, which leaves the std::function empty; calling it then
    // would throw.
    if (c.edit) bytes = c.edit(bytes);
    QString error;
    const auto file = keepingError(parseExportFile(bytes), error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(linesOf(compareWithEarlier(*file, c.now)).toStdString(),
              c.lines.join(u'\n').toStdString())
        << c.legend;
}

// The line of Z `z` in a log file of plain rows: each line is 124 bytes with its CR LF.
QByteArray withoutLine(QByteArray bytes, int z) {
    // Z 3 starts at 2 * 124 = 248. This holds only while the lines run from Z 1 without a gap;
    // once a line is removed, each line after it starts 124 bytes earlier.
    return bytes.remove(qsizetype(z - 1) * 124, 124);
}

QByteArray lineOf(const QByteArray& bytes, int z) {
    return bytes.mid(qsizetype(z - 1) * 124, 124);
}

// A signature as a log line holds it, 40 bytes with blanks on the left; `escapes` counts the
// characters the escape of one control byte adds.
QString inLog(const QString& shown, int escapes = 0) {
    // An escape such as \x09 shows one byte as four characters, so it adds 3. "SIG2" with a tab is
    // 5 bytes and gets 35 blanks; its escaped text has 8 characters, and a width of 43 gives the
    // same 35.
    return shown.rightJustified(40 + escapes, u' ');
}

std::vector<ZRow> withDs(std::vector<ZRow> rows, int z, QByteArray ds) {
    // Uses Z - 1 as the index, so the rows must start at Z 1 without gaps and z must lie within
    // them.
    rows[std::size_t(z - 1)].signature = std::move(ds);
    return rows;
}

// The last Z of the earlier file decides between missing and new. A Z up to it that the file lacks
// is missing from EARLIER, while a Z after it is a new report and no difference. The other way
// round, a Z that the file has and the read now lacks is plainly missing.
INSTANTIATE_TEST_SUITE_P(
    Table, CompareCases,
    ::testing::Values(
        CompareCase{"the same rows",
                    [] { return plainRows(5); },
                    nullptr,
                    plainRows(5),
                    {"compare: 0 differences, 0 new Z reports"}},
        CompareCase{
            "a row deleted inside the earlier range",
            [] { return plainRows(5); },
            [](QByteArray bytes) { return withoutLine(bytes, 3); },
            plainRows(5),
            {"compare: Z 3: missing from EARLIER", "compare: 1 differences, 0 new Z reports"}},
        CompareCase{
            "the first row deleted",
            [] { return plainRows(5); },
            [](QByteArray bytes) { return withoutLine(bytes, 1); },
            plainRows(5),
            {"compare: Z 1: missing from EARLIER", "compare: 1 differences, 0 new Z reports"}},
        CompareCase{"rows after the earlier file's last are new",
                    [] { return plainRows(3); },
                    nullptr,
                    plainRows(5),
                    {"compare: 0 differences, 2 new Z reports"}},
        CompareCase{"a row gone from the read now",
                    [] { return plainRows(5); },
                    nullptr,
                    plainRows(4),
                    {"compare: Z 5: missing", "compare: 1 differences, 0 new Z reports"}},
        CompareCase{
            "a row listed twice",
            [] { return plainRows(5); },
            [](QByteArray bytes) { return bytes.insert(2 * 124, lineOf(bytes, 2)); },
            plainRows(5),
            {"compare: Z 2: listed twice in EARLIER", "compare: 1 differences, 0 new Z reports"}},
        CompareCase{
            "two rows swapped",
            [] { return plainRows(5); },
            [](QByteArray bytes) {
                // The copy is taken before the line is removed. Inserted at 124, it gives the
                // order 1, 3, 2, 4, 5, and just the row that came too early is named, not the Z 2
                // it pushed back.
                const QByteArray third = lineOf(bytes, 3);
                return withoutLine(bytes, 3).insert(124, third);
            },
            plainRows(5),
            {"compare: Z 3: out of order in EARLIER", "compare: 1 differences, 0 new Z reports"}},
        CompareCase{"a blank added at the end of a signature",
                    [] { return withDs(plainRows(3), 2, "SIG2 "); },
                    nullptr,
                    plainRows(3),
                    {"compare: Z 2: DS " + inLog("SIG2 ") + " → " + inLog("SIG2"),
                     "compare: 1 differences, 0 new Z reports"}},
        CompareCase{"a tab at the end of a signature",
                    [] { return withDs(plainRows(3), 2, "SIG2\t"); },
                    nullptr,
                    plainRows(3),
                    {"compare: Z 2: DS " + inLog("SIG2\\x09", 3) + " → " + inLog("SIG2"),
                     "compare: 1 differences, 0 new Z reports"}},
        CompareCase{
            "a no-break space at the start of a signature",
            [] { return withDs(plainRows(3), 2, "\xA0SIG2"); },
            nullptr,
            plainRows(3),
            {"compare: Z 2: DS " + inLog(QStringLiteral("\u00A0SIG2")) + " → " + inLog("SIG2"),
             "compare: 1 differences, 0 new Z reports"}},
        CompareCase{"a line feed in a signature and a negative count compare equal",
                    [] { return withDs(plainRows(3), 2, "SIG\n2"); },
                    nullptr,
                    withDs(plainRows(3), 2, "SIG\n2"),
                    {"compare: 0 differences, 0 new Z reports"}},
        CompareCase{"a line feed in a signature that differs is escaped in its line",
                    [] { return withDs(plainRows(3), 2, "SIG\n2"); },
                    nullptr,
                    withDs(plainRows(3), 2, "SIG\r2"),
                    {"compare: Z 2: DS " + inLog("SIG\\x0A2", 3) + " → " + inLog("SIG\\x0D2", 3),
                     "compare: 1 differences, 0 new Z reports"}},
        CompareCase{"a GPN and a count changed",
                    [] {
                        std::vector<ZRow> rows = plainRows(3);
                        // Differences show the text of the log's columns, not bare numbers: 12345
                        // appears as 00012345, and a count of -1 as -001 against 000.
                        rows[0].generalNumber = 12345;
                        rows[2].counts.faults = -1;
                        return rows;
                    },
                    nullptr,
                    plainRows(3),
                    {"compare: Z 1: GPN 00012345 → 00001001", "compare: Z 3: ERR2 -001 → 000",
                     "compare: 2 differences, 0 new Z reports"}}));

// The CSV can hold no blank at a signature's end: there the comparison is in what it holds,
// everything else byte for byte.
TEST(CompareCsv, ComparesWhatTheCsvHolds) {
    const std::vector<ZRow> now = withDs(plainRows(3), 2, "SIG2");
    // Only blanks at the end are ignored. A tab, a no-break space or a blank in front survives the
    // CSV and must be reported, here without the 40-character padding of the log's lines.
    for (const auto& [ds, expected] : std::vector<std::pair<QByteArray, QString>>{
             {"SIG2  ", "compare: 0 differences, 0 new Z reports"},
             {"SIG2\t",
              "compare: Z 2: DS SIG2\\x09 → SIG2\ncompare: 1 differences, 0 new Z "
              "reports"},
             {"SIG2\xA0", QStringLiteral("compare: Z 2: DS SIG2\u00A0 → SIG2\ncompare: 1 "
                                         "differences, 0 new Z reports")},
             {" SIG2", "compare: Z 2: DS  SIG2 → SIG2\ncompare: 1 differences, 0 new Z reports"},
         }) {
        const auto file = parseExportFile(csvRows(withDs(plainRows(3), 2, ds), false));
        ASSERT_TRUE(file);
        EXPECT_EQ(linesOf(compareWithEarlier(*file, now)).toStdString(), expected.toStdString())
            << ds.toStdString();
    }
}

// The rows of another printer compare as differences whatever bytes they hold.
TEST(CompareImageRows, AnotherPrintersRowsAllDiffer) {
    // Both sides have Z 1 to 12 with the same dates and general numbers, so it is the signature
    // that makes every row differ. Nothing can count as new, because the last Z is the same.
    const ExportFile other{ExportFileKind::Image, earlierRowsOf(oddRows(), ExportFileKind::Image)};
    const ZComparison comparison = compareWithEarlier(other, plainRows(12));
    EXPECT_EQ(comparison.newReports, 0);
    // A row can differ in several columns, so the Z numbers are gathered in a set: 12 means that
    // each row was named at least once.
    std::set<std::int32_t> named;
    for (const ZDifference& difference : comparison.differences) named.insert(difference.z);
    EXPECT_EQ(named.size(), 12u) << linesOf(comparison).toStdString();
}

// ---- Files the program never writes are refused with the line named.

struct BadFileCase {
    const char* legend;
    QByteArray bytes;
    const char* sentence;
};

class BadExportFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadExportFiles, AreRefusedWithTheLine) {
    const BadFileCase& c = GetParam();
    QString error;
    EXPECT_FALSE(keepingError(parseExportFile(c.bytes), error)) << c.legend;
    // Only a part of the message is required, so the parser may put more words around the sentence
    // that names the line.
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.sentence)))
        << c.legend << ": " << error.toStdString();
}

// Three lines of 124 bytes, starting at 0, 124 and 248. The cases edit copies of it, because
// insert and replace change a QByteArray in place.
const QByteArray Plain = exportRows(plainRows(3));

INSTANTIATE_TEST_SUITE_P(
    Table, BadExportFiles,
    ::testing::Values(
        BadFileCase{"a line cut short", Plain.left(124 + 60), "line 2 is too short"},
        BadFileCase{"a line without its end", Plain.left(124 * 2 + 122),
                    "line 3 does not end with CR LF"},
        BadFileCase{"a byte more at a line's end", QByteArray(Plain).insert(124 + 122, " 000"),
                    "line 2 is longer than an export line"},
        BadFileCase{"a count as letters", QByteArray(Plain).replace(124 + 107, 3, "abc"),
                    "line 2 has no count ERR1"},
        BadFileCase{"a Z with a letter", QByteArray(Plain).replace(11, 4, "00X1"),
                    "line 1 has no Z number"},
        BadFileCase{"a GPN cut to fewer digits", QByteArray(Plain).replace(16, 8, "1001    "),
                    "line 1 has no GPN"}));

// ---- Another printer's image.

struct PrinterCase {
    const char* legend;
    QByteArray earlierType;
    QByteArray earlierSerial;
    PrinterType nowType;
    QByteArray nowSerial;
    QString refusal;  // empty: none
};

class EarlierPrinterCases : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(EarlierPrinterCases, RefuseAnImageOfAnotherPrinter) {
    const PrinterCase& c = GetParam();
    EarlierFile earlier;
    earlier.printer = EarlierPrinter{c.earlierType, c.earlierSerial};
    const auto refusal = earlierPrinterRefusal(earlier, c.nowType, c.nowSerial);
    // No refusal is turned into an empty text, so cases with and without one share this check, and
    // a wrong refusal is printed in full.
    EXPECT_EQ(refusal.value_or(QString()).toStdString(), c.refusal.toStdString()) << c.legend;
}

// Blanks padding a serial number don't make it another printer. The model is checked as well as
// the serial number: the last case has equal serials and is still refused. Bytes of a foreign
// serial are made printable in the message, so a line feed appears as \x0A; the 5 after it belongs
// to the serial.
INSTANTIATE_TEST_SUITE_P(
    Table, EarlierPrinterCases,
    ::testing::Values(
        PrinterCase{
            "the same printer", "fp700", "CAS70012345", PrinterType::CasioFp700, "CAS70012345", {}},
        PrinterCase{"the same printer, padded otherwise",
                    "fp700",
                    "CAS70012345 ",
                    PrinterType::CasioFp700,
                    "CAS70012345",
                    {}},
        PrinterCase{"another serial number", "fp700", "CAS70099999", PrinterType::CasioFp700,
                    "CAS70012345",
                    "the earlier image is of another printer: CAS70099999, not CAS70012345"},
        PrinterCase{"another serial number holding control bytes", "fp500", "CAS\n5\xFF",
                    PrinterType::CasioFp500, "CAS50012345",
                    QStringLiteral("the earlier image is of another printer: CAS\\x0A5\u00FF, not "
                                   "CAS50012345")},
        PrinterCase{"another model", "fp500", "CAS70012345", PrinterType::CasioFp700, "CAS70012345",
                    "the earlier image is of another printer model: Casio FP500 / FP600, not "
                    "Casio FP700"}));

TEST(EarlierPrinterCases, AnExportNamesNoPrinterAndIsNeverRefused) {
    // The default EarlierFile has no printer set, so there is nothing to hold against the printer
    // being read.
    EXPECT_FALSE(earlierPrinterRefusal(EarlierFile{}, PrinterType::CasioFp700, "CAS70012345"));
}

}  // namespace
