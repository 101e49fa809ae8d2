/*
 * Feeds hand-built Z rows, header records, comparisons and hand edits to findingsOf and compares
 * the whole list of findings, order and Greek wording included. Builders such as row, clean and
 * withCounts make the input, and their fixed values (general numbers from 1001, dates in March
 * 2024) reappear in the expected texts. Header records first pass through headerHistoryOf, which
 * needs the last Z of the rows, so the findings cases depend on both functions. A second table
 * checks headerHistoryOf alone, with the Z range and tax number of each period, and a last test
 * checks how headerTaxNumber finds the number in a line.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "common/Cp1253.h"
#include "readout/Findings.h"
#include "readout/HeaderHistory.h"

using namespace korvalen;

namespace {

// The result is dereferenced without a check, so d must be a real day of March, 1 to 31. The
// default hour of 21 is why the expected texts read 21:00.
DateTime day(int d, int hour = 21) {
    return *encodeDateTime({2024, 3, d, hour, 0, 0, 0});
}

// The general number is derived from the Z, so Z 2 gets 1002, the value the hand edit case expects
// as the printer's own. The id equals the Z as well, which keeps ids distinct as long as no Z
// repeats.
ZRow row(std::int32_t z, DateTime date, ZCounts counts = {}) {
    ZRow r;
    r.id = z;
    r.number = z;
    r.madeAt = date;
    r.generalNumber = 1000 + z;
    r.counts = counts;
    return r;
}

// Z 1 to `count`, a day apart, without events.
std::vector<ZRow> clean(int count) {
    // Each Z is used as a day of March too, so count can go up to 31. The dates rise with the Z,
    // and the rows alone give neither a gap nor a date finding.
    std::vector<ZRow> rows;
    for (int z = 1; z <= count; ++z) rows.push_back(row(z, day(z)));
    return rows;
}

// Address, city and tax office are the same in each header, so two headers differ just in the name
// or tax number the case passes. That makes the expected change text easy to derive from AlphaLine
// by replacing one part.
HeaderChangeRecord header(std::int32_t z, std::int32_t count, const QString& name,
                          const QString& taxNumber) {
    HeaderChangeRecord record{z, count, {}};
    // The loop below indexes this list up to HeaderLineCount, so it must hold at least that many
    // lines. The empty last one becomes a line of spaces.
    const QStringList lines{name,
                            QStringLiteral("ΕΡΜΟΥ 12"),
                            QStringLiteral("ΑΘΗΝΑ"),
                            QStringLiteral("ΑΦΜ ") + taxNumber,
                            QStringLiteral("ΔΟΥ ΑΘΗΝΑΣ"),
                            QString()};
    // Padding comes after encoding, so 24 counts bytes; in Cp1253 a Greek letter is one byte.
    // leftJustified does not cut a longer text, so a name given here should fit in 24 characters.
    // The findings text has to drop this padding again.
    for (int i = 0; i < HeaderLineCount; ++i)
        record.headerLines[std::size_t(i)] = encodeCp1253(lines[i]).leftJustified(24, ' ');
    return record;
}

// What a case expects of one finding.
struct Expected {
    FindingKind kind;
    std::int32_t z;
    // Zero-based position in the rows of the case, not the Z. It is -1 when the Z has no row, as
    // for a deleted or missing report; column is then -1 too.
    int row;
    int column;
    QString text;
    // Empty by default, so cases whose finding carries no pair of values can leave out both this
    // and now. They are still compared, so a finding that fills them unexpectedly fails the case.
    QString earlier{};
    QString now{};
    // Compares each member, which lets the test match two whole vectors with one EXPECT_EQ.
    bool operator==(const Expected&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expected. Without it a failed comparison would print raw bytes in place of the kind, place and
// texts.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << findingKindKey(e.kind) << " Z " << e.z << " row " << e.row << " column " << e.column
        << " " << e.text.toStdString() << " [" << e.earlier.toStdString() << " | "
        << e.now.toStdString() << "]";
}

// The cases are filled by position, so a member added or moved here shifts the meaning of the
// braces in each of them.
struct FindingsCase {
    const char* legend;
    std::vector<ZRow> rows;
    std::vector<HeaderChangeRecord> headers;
    // 0 stands for no read time. The rows of those cases would all lie after 0, yet no
    // DateAfterRead is expected from them.
    DateTime readAt;
    std::vector<ComparedRows> comparisons;
    ZHandEdits handEdits;
    std::vector<Expected> expected;
};

void PrintTo(const FindingsCase& c, std::ostream* os) {
    *os << c.legend;
}

class Findings : public ::testing::TestWithParam<FindingsCase> {};

TEST_P(Findings, NamesEachThingToLookAtWithItsZ) {
    const FindingsCase& c = GetParam();
    // back() on an empty vector is undefined, hence the 0 for a case without rows. The rows are
    // taken to be in Z order, so the last one has the highest number.
    const std::int32_t lastZ = c.rows.empty() ? 0 : c.rows.back().number;
    const auto found =
        findingsOf(c.rows, headerHistoryOf(c.headers, lastZ), c.readAt, c.comparisons, c.handEdits);
    // The findings are copied into the local type to get its comparison and printing. Vector
    // equality also checks the order: by Z first, then by kind within a Z.
    std::vector<Expected> seen;
    for (const Finding& f : found)
        seen.push_back({f.kind, f.z, f.row, f.column, f.text, f.earlier, f.now});
    EXPECT_EQ(seen, c.expected);
}

// Sets the counts from index to the end, not on one row, because a count stays on later reports
// once it has risen. Nested calls build steps: faults 2 from index 0, then 3 from index 1, give 2,
// 3, 3 and so two findings.
std::vector<ZRow> withCounts(std::vector<ZRow> rows, std::size_t index, ZCounts counts) {
    for (std::size_t i = index; i < rows.size(); ++i) rows[i].counts = counts;
    return rows;
}

// Takes its own copy of the rows, so the clean list a case also uses as the printer's original
// stays unchanged. The index is not checked and must be below the row count.
std::vector<ZRow> edited(std::vector<ZRow> rows, std::size_t index, std::int32_t gpn) {
    rows[index].generalNumber = gpn;
    return rows;
}

ZComparison oneField(std::int32_t z, int row) {
    ZComparison comparison;
    // The first value is the earlier one and the second the present one, as the expected texts
    // show: 22102 before, 21000 now. The values are fixed here and are not taken from the rows,
    // whose general number for Z 2 is 1002.
    comparison.differences.push_back({ZDifferenceKind::Field, z, ZColumn::Gpn,
                                      QStringLiteral("22102"), QStringLiteral("21000"), row});
    return comparison;
}

ZComparison oneMissing(std::int32_t z) {
    ZComparison comparison;
    // A missing report has no cell to point at, so column and row are both -1 and the two values
    // stay empty. The case passes Z 4 with rows that end at Z 3.
    comparison.differences.push_back({ZDifferenceKind::Missing, z, -1, {}, {}, -1});
    return comparison;
}

const QString Alpha = QStringLiteral("ΒΙΒΛΙΟΠΩΛΕΙΟ ΑΛΦΑ");
const QString Harbour = QStringLiteral("ΤΑΒΕΡΝΑ ΤΟ ΛΙΜΑΝΙ");
// The header as the findings show it: trimmed lines joined by a middle dot, with the blank sixth
// line left out. It must match what header builds for Alpha and 981825017.
const QString AlphaLine =
    QStringLiteral("ΒΙΒΛΙΟΠΩΛΕΙΟ ΑΛΦΑ · ΕΡΜΟΥ 12 · ΑΘΗΝΑ · ΑΦΜ 981825017 · ΔΟΥ ΑΘΗΝΑΣ");

// Expected rows are positions: with Z 1 and then Z 4, the gap 2–3 is reported on Z 4 at row 1.
// Counts are compared with the row before, and the first row with 0, so 2 faults on Z 1 already
// give 0 → 2. With interventions 0, 0, 1, 1 just Z 3 is reported. In the last case the comparison
// finding for Z 1 comes before those of Z 3, and Z 3 lists gap, late date and fault in that order.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Findings,
    ::testing::Values(
        FindingsCase{"a clean read with its first header has none",
                     clean(3),
                     {header(1, 1, Alpha, QStringLiteral("981825017"))},
                     day(9),
                     {},
                     {},
                     {}},
        FindingsCase{
            "a gap",
            {row(1, day(1)), row(4, day(2))},
            {},
            0,
            {},
            {},
            {{FindingKind::Gap, 4, 1, ZColumn::Z, QStringLiteral("Λείπουν οι αναφορές Ζ 2–3")}}},
        FindingsCase{"a repeated Z",
                     {row(1, day(1)), row(1, day(2))},
                     {},
                     0,
                     {},
                     {},
                     {{FindingKind::RepeatedZ, 1, 1, ZColumn::Z,
                       QStringLiteral("Η αναφορά Ζ 1 υπάρχει ξανά")}}},
        FindingsCase{
            "an undated Z",
            {row(1, day(1)), row(2, 0)},
            {},
            0,
            {},
            {},
            {{FindingKind::UndatedZ, 2, 1, ZColumn::ZDate, QStringLiteral("Χωρίς ημερομηνία")}}},
        FindingsCase{"a date backwards",
                     {row(1, day(5)), row(2, day(3))},
                     {},
                     0,
                     {},
                     {},
                     {{FindingKind::DateBackwards, 2, 1, ZColumn::ZDate,
                       QStringLiteral("Ημερομηνία πριν από προηγούμενη αναφορά Ζ")}}},
        FindingsCase{"a date after the read's own time; none without a read time",
                     {row(1, day(1)), row(2, day(20))},
                     {},
                     day(10, 9),
                     {},
                     {},
                     {{FindingKind::DateAfterRead, 2, 1, ZColumn::ZDate,
                       QStringLiteral("Ημερομηνία 20/03/2024 21:00 μετά από την ανάγνωση της "
                                      "10/03/2024 09:00")}}},
        FindingsCase{"a header change keeping the ΑΦΜ",
                     clean(3),
                     {header(1, 1, Alpha, QStringLiteral("981825017")),
                      header(3, 2, Harbour, QStringLiteral("981825017"))},
                     0,
                     {},
                     {},
                     {{FindingKind::HeaderChange, 3, 2, ZColumn::HeaderChanges,
                       QStringLiteral("Αλλαγή επικεφαλίδας: ") + AlphaLine + QStringLiteral(" → ") +
                           QString(AlphaLine).replace(Alpha, Harbour)}}},
        FindingsCase{"a header change with a new ΑΦΜ is also an ΑΦΜ change",
                     clean(3),
                     {header(1, 1, Alpha, QStringLiteral("981825017")),
                      header(2, 2, Alpha, QStringLiteral("934328097"))},
                     0,
                     {},
                     {},
                     {{FindingKind::HeaderChange, 2, 1, ZColumn::HeaderChanges,
                       QStringLiteral("Αλλαγή επικεφαλίδας: ") + AlphaLine + QStringLiteral(" → ") +
                           QString(AlphaLine).replace(QStringLiteral("981825017"),
                                                      QStringLiteral("934328097"))},
                      {FindingKind::AfmChange, 2, 1, ZColumn::HeaderChanges,
                       QStringLiteral("Αλλαγή ΑΦΜ: 981825017 → 934328097"),
                       QStringLiteral("981825017"), QStringLiteral("934328097")}}},
        FindingsCase{"a new intervention, then the count carried forward is none",
                     withCounts(clean(4), 2, {.interventions = 1}),
                     {},
                     0,
                     {},
                     {},
                     {{FindingKind::NewIntervention, 3, 2, ZColumn::Interventions,
                       QStringLiteral("Νέα επέμβαση: επεμβάσεις 0 → 1")}}},
        FindingsCase{"a new fault",
                     withCounts(withCounts(clean(3), 0, {.faults = 2}), 1, {.faults = 3}),
                     {},
                     0,
                     {},
                     {},
                     {{FindingKind::NewFault, 1, 0, ZColumn::Faults,
                       QStringLiteral("Νέα βλάβη: βλάβες 0 → 2")},
                      {FindingKind::NewFault, 2, 1, ZColumn::Faults,
                       QStringLiteral("Νέα βλάβη: βλάβες 2 → 3")}}},
        FindingsCase{"a new disconnection",
                     withCounts(clean(2), 1, {.disconnections = 1}),
                     {},
                     0,
                     {},
                     {},
                     {{FindingKind::NewDisconnection, 2, 1, ZColumn::Disconnections,
                       QStringLiteral("Νέα αποσύνδεση: αποσυνδέσεις 0 → 1")}}},
        FindingsCase{"a difference from an earlier file says which value is earlier",
                     clean(3),
                     {},
                     0,
                     {{ComparisonSource::EarlierFile, oneField(2, 1)}},
                     {},
                     {{FindingKind::Difference, 2, 1, ZColumn::Gpn,
                       QStringLiteral("Γεν. ΔΦΣΣ.: στο προηγούμενο αρχείο 22102, τώρα 21000"),
                       QStringLiteral("22102"), QStringLiteral("21000")}}},
        FindingsCase{"a difference from the latest archived read",
                     clean(3),
                     {},
                     0,
                     {{ComparisonSource::LatestArchivedRead, oneField(2, 1)}},
                     {},
                     {{FindingKind::Difference, 2, 1, ZColumn::Gpn,
                       QStringLiteral("Γεν. ΔΦΣΣ.: στην τελευταία αρχειοθετημένη ανάγνωση "
                                      "22102, τώρα 21000"),
                       QStringLiteral("22102"), QStringLiteral("21000")}}},
        FindingsCase{"a Z report gone since the value first recorded in the archive",
                     clean(3),
                     {},
                     0,
                     {{ComparisonSource::FirstRecorded, oneMissing(4)}},
                     {},
                     {{FindingKind::Difference, 4, -1, -1,
                       QStringLiteral("Λείπει από την ανάγνωση, υπάρχει στην πρώτη καταγραφή "
                                      "του αρχείου αναγνώσεων")}}},
        FindingsCase{
            "a cell changed by hand, a row added and a row deleted",
            {edited(clean(2), 1, 5)[0], edited(clean(2), 1, 5)[1], row(3, day(3))},
            {},
            0,
            {},
            ZHandEdits{{{2, clean(2)[1], {ZColumn::Gpn}}, {3, std::nullopt, {}}}, {row(4, day(4))}},
            {{FindingKind::HandEdit, 2, 1, ZColumn::Gpn,
              QStringLiteral("Αλλαγή με το χέρι: Γεν. ΔΦΣΣ. του Φ/Μ 1002, τώρα 5"),
              QStringLiteral("1002"), QStringLiteral("5")},
             {FindingKind::HandEdit, 3, 2, -1,
              QStringLiteral("Γραμμή που πρόσθεσε ο χρήστης, όχι ο Φ/Μ")},
             {FindingKind::HandEdit, 4, -1, -1,
              QStringLiteral("Η αναφορά Ζ 4 του Φ/Μ διαγράφηκε με το χέρι")}}},
        FindingsCase{"by Z, and within a Z in the order of the kinds",
                     withCounts({row(1, day(1)), row(3, day(30))}, 1, {.faults = 1}),
                     {},
                     day(10),
                     {{ComparisonSource::EarlierFile, oneField(1, 0)}},
                     {},
                     {{FindingKind::Difference, 1, 0, ZColumn::Gpn,
                       QStringLiteral("Γεν. ΔΦΣΣ.: στο προηγούμενο αρχείο 22102, τώρα 21000"),
                       QStringLiteral("22102"), QStringLiteral("21000")},
                      {FindingKind::Gap, 3, 1, ZColumn::Z, QStringLiteral("Λείπει η αναφορά Ζ 2")},
                      {FindingKind::DateAfterRead, 3, 1, ZColumn::ZDate,
                       QStringLiteral("Ημερομηνία 30/03/2024 21:00 μετά από την ανάγνωση της "
                                      "10/03/2024 21:00")},
                      {FindingKind::NewFault, 3, 1, ZColumn::Faults,
                       QStringLiteral("Νέα βλάβη: βλάβες 0 → 1")}}}));

struct HistoryCase {
    const char* legend;
    std::vector<HeaderChangeRecord> records;
    std::int32_t lastZ;
    // First and last Z of each period, both inclusive, in the order headerHistoryOf returns them.
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    QStringList taxNumbers;
};

void PrintTo(const HistoryCase& c, std::ostream* os) {
    *os << c.legend;
}

class HeaderHistory : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HeaderHistory, EachHeaderHoldsUntilTheNextChange) {
    const HistoryCase& c = GetParam();
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    QStringList taxNumbers;
    for (const HeaderPeriod& period : headerHistoryOf(c.records, c.lastZ)) {
        // Range and tax number go into two parallel lists, so a period with the right range but
        // the wrong header still fails.
        ranges.push_back({period.firstZ, period.lastZ});
        taxNumbers << headerTaxNumber(period);
    }
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(taxNumbers, c.taxNumbers);
}

const QString A = QStringLiteral("981825017");
const QString B = QStringLiteral("934328097");

// A period ends one Z before the next header starts: a change at 429 gives 1–428 and 429–430. Two
// records for Z 5 make one period with the later record's header, so B does not appear. Records
// may come unsorted. A header starting after the last Z still gets a period of its own, 7–7 with a
// last Z of 5, and the one before it runs to 6.
INSTANTIATE_TEST_SUITE_P(
    Records, HeaderHistory,
    ::testing::Values(
        HistoryCase{"none", {}, 10, {}, {}},
        HistoryCase{"one header over every Z", {header(1, 1, Alpha, A)}, 430, {{1, 430}}, {A}},
        HistoryCase{"changed at Z 429: the old header stood over 428 reports",
                    {header(1, 1, Alpha, A), header(429, 2, Harbour, B)},
                    430,
                    {{1, 428}, {429, 430}},
                    {A, B}},
        HistoryCase{"a later record of the same Z replaces the earlier, as the rows take it",
                    {header(1, 1, Alpha, A), header(5, 2, Alpha, B), header(5, 3, Harbour, A)},
                    9,
                    {{1, 4}, {5, 9}},
                    {A, A}},
        HistoryCase{"records out of order, one after the last Z",
                    {header(7, 2, Harbour, B), header(1, 1, Alpha, A)},
                    5,
                    {{1, 6}, {7, 7}},
                    {A, B}}));

TEST(HeaderHistoryText, FindsTheTaxNumberWrittenWithDotsOrAColon) {
    for (const QString& written :
         {QStringLiteral("Α.Φ.Μ. 981825017"), QStringLiteral("ΑΦΜ:981825017"),
          QStringLiteral("ΑΦΜ 981825017 ΔΟΥ Α")}) {
        // A new period for each spelling, with the text on a different line from the one header
        // uses, so the search cannot rely on a fixed position.
        HeaderPeriod period;
        period.lines[2] = encodeCp1253(written);
        EXPECT_EQ(headerTaxNumber(period), A) << written.toStdString();
    }
    // Ten digits in a row must give no number at all, not the first nine of them.
    HeaderPeriod tooLong;
    tooLong.lines[0] = encodeCp1253(QStringLiteral("ΑΦΜ 9818250170"));
    EXPECT_EQ(headerTaxNumber(tooLong), QString());
}

}  // namespace
