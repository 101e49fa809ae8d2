/*
 * Runs integrityFindings over small hand-built tables and compares the complete list of findings,
 * including their order and Greek text. Each case pairs rows made by row and day with the findings
 * expected, and an empty list means that nothing may be marked. A finding starts with the
 * zero-based row index, followed by that row's Z number.
 */
#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "readout/ZIntegrity.h"

using namespace korvalen;

namespace {

// Days of March 2024, all at 21:00, so equal arguments give equal dates and d must stay within 1
// to 31.
DateTime day(int d) {
    return *encodeDateTime({2024, 3, d, 21, 0, 0, 0});
}

// A date of 0 stands for a row whose date is unknown.
ZRow row(std::int32_t z, DateTime date) {
    ZRow r;
    r.number = z;
    r.madeAt = date;
    return r;
}

struct IntegrityCase {
    const char* legend;
    std::vector<ZRow> rows;
    std::vector<IntegrityFinding> findings;
};

class Integrity : public ::testing::TestWithParam<IntegrityCase> {};

TEST_P(Integrity, MarksWhatAnAuditorMustLookAt) {
    EXPECT_EQ(integrityFindings(GetParam().rows), GetParam().findings) << GetParam().legend;
}

const QString Undated = QStringLiteral("Χωρίς ημερομηνία");
const QString Earlier = QStringLiteral("Ημερομηνία πριν από προηγούμενη αναφορά Ζ");

// Equal dates pass; only an earlier one is marked. With days 5, 3, 4, 6 the third row is marked
// too: 4 follows 3 but is still before 5. Cases that only miss reports omit the kind and so rely
// on its default. The last case spans the whole 32-bit range, where subtracting the two numbers in
// 32 bits would overflow; its lowest value is written as -2147483647 - 1 because 2147483648 does
// not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, Integrity,
    ::testing::Values(
        IntegrityCase{"an empty table", {}, {}},
        IntegrityCase{"a clean memory", {row(1, day(1)), row(2, day(2)), row(3, day(2))}, {}},
        IntegrityCase{"a first row need not be Z 1", {row(40, day(1)), row(41, day(2))}, {}},
        IntegrityCase{"a date not learnt",
                      {row(1, day(1)), row(2, 0)},
                      {{1, 2, Undated, FindingKind::UndatedZ}}},
        IntegrityCase{"the clock set back, measured against the latest date above",
                      {row(1, day(5)), row(2, day(3)), row(3, day(4)), row(4, day(6))},
                      {{1, 2, Earlier, FindingKind::DateBackwards},
                       {2, 3, Earlier, FindingKind::DateBackwards}}},
        IntegrityCase{"an undated row is no date to compare with",
                      {row(1, day(1)), row(2, 0), row(3, day(2))},
                      {{1, 2, Undated, FindingKind::UndatedZ}}},
        IntegrityCase{"one report missing",
                      {row(11, day(1)), row(13, day(2))},
                      {{1, 13, QStringLiteral("Λείπει η αναφορά Ζ 12")}}},
        IntegrityCase{"several reports missing",
                      {row(11, day(1)), row(15, day(2))},
                      {{1, 15, QStringLiteral("Λείπουν οι αναφορές Ζ 12–14")}}},
        IntegrityCase{
            "a repeat",
            {row(7, day(1)), row(7, day(2))},
            {{1, 7, QStringLiteral("Η αναφορά Ζ 7 υπάρχει ξανά"), FindingKind::RepeatedZ}}},
        IntegrityCase{"a row with two findings, the date's first",
                      {row(1, day(2)), row(3, day(1))},
                      {{1, 3, Earlier, FindingKind::DateBackwards},
                       {1, 3, QStringLiteral("Λείπει η αναφορά Ζ 2"), FindingKind::Gap}}},
        IntegrityCase{
            "numbers at the ends of the range",
            {row(-2147483647 - 1, day(1)), row(2147483647, day(2))},
            {{1, 2147483647, QStringLiteral("Λείπουν οι αναφορές Ζ -2147483647–2147483646")}}}));

}  // namespace
