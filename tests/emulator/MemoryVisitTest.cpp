// A later visit to the same printer: a larger generated memory begins with the smaller one, and a
// tampered field of an old Z report changes that block only.
#include <gtest/gtest.h>

#include "emulator/MemoryGenerator.h"
#include "emulator/MemoryTamper.h"

namespace korvalen::emu {
namespace {

// Runs once for each printer model in the instantiation below; GetParam() hands the model to the
// generator options.
class LaterVisit : public ::testing::TestWithParam<PrinterModel> {};

TEST_P(LaterVisit, KeepsEveryRecordOfTheEarlierVisit) {
    GeneratorOptions options;
    options.model = GetParam();
    options.seed = 77;
    options.headerChangeRate = 0.2;  // enough header changes and faults to tell
    options.faultRate = 0.3;
    // Model, seed and rates stay the same within a pair and only zReports changes, so a difference
    // in the common part can come only from the count. The pairs cover growth by a single report
    // (1 to 2, 40 to 41) and a long gap (300 to 2000).
    for (const auto& [earlierCount, laterCount] : {std::pair{1, 2}, {40, 41}, {300, 2000}}) {
        SCOPED_TRACE(earlierCount);
        options.zReports = earlierCount;
        const FiscalMemory earlier = generateFiscalMemory(options);
        options.zReports = laterCount;
        const FiscalMemory later = generateFiscalMemory(options);

        EXPECT_EQ(later.serialNumber, earlier.serialNumber);
        // Has to stop the test when it fails: the three-iterator std::equal below reads as many
        // records from later as earlier holds, and would run past the end of a shorter list.
        ASSERT_EQ(int(later.zReports.size()), laterCount);
        EXPECT_TRUE(
            std::equal(earlier.zReports.begin(), earlier.zReports.end(), later.zReports.begin()));
        EXPECT_EQ(later.zBlocks(1, earlierCount), earlier.zBlocks(1, earlierCount));
        // Cuts a record list back to the earlier visit by Z number: for the pair 40 and 41 a
        // record with zNo 41 is dropped and one with zNo 40 stays. The result is compared with the
        // whole earlier list, so a missing, added or reordered record fails as well.
        const auto upTo = [&](const auto& records) {
            std::decay_t<decltype(records)> kept;
            for (const auto& record : records)
                if (record.zNo <= earlierCount) kept.push_back(record);
            return kept;
        };
        EXPECT_EQ(upTo(later.headerChanges), earlier.headerChanges);
        EXPECT_EQ(upTo(later.faults), earlier.faults);
        // Strictly later, even when the second visit adds just one Z report.
        EXPECT_GT(later.clock, earlier.clock);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, LaterVisit,
                         ::testing::Values(PrinterModel::FP500, PrinterModel::FP700));

// The seed is fixed, so each call for a model starts from the same 20 reports. The table below
// relies on that count: Z 21 is the first number that must be refused as absent.
FiscalMemory memoryOf(PrinterModel model) {
    GeneratorOptions options;
    options.model = model;
    options.zReports = 20;
    options.seed = 3;
    return generateFiscalMemory(options);
}

// One tamper text and its outcome. With a refusal text, offset and bytes are not looked at; with
// an empty one, both describe the changed block.
struct TamperCase {
    const char* text;
    PrinterModel model;
    // Matched as a part of the error message, so the wording around it may change.
    const char* refusal;  // empty: applied
    int offset;           // where the new value stands in the Z block
    // Its length decides how much of the block is compared, padding included: "X " checks the X
    // and one blank after it, not the rest of the field.
    const char* bytes;
};

// Offsets belong to the model: gpn stands at 58 on the FP500 and at 98 on the FP700, where
// signature2 begins at 54. Numbers are filled with zeros on the left (7 becomes 00000007),
// signatures with blanks on the right, and a date is written as yyMMddHHmm. The long signature has
// 41 characters, one above the limit.
const TamperCase TamperCases[] = {
    {"5:gpn:12345678", PrinterModel::FP500, "", 58, "12345678"},
    {"5:GPN:7", PrinterModel::FP700, "", 98, "00000007"},
    {"6:date:2013-02-03 21:07", PrinterModel::FP500, "", 4, "1302032107"},
    {"7:signature:EDITED", PrinterModel::FP700, "", 14, "EDITED                                  "},
    {"7:signature2:X", PrinterModel::FP700, "", 54, "X "},
    {"8:disconnections:12", PrinterModel::FP500, "", 70, "0012"},
    {"9:counter5:4321", PrinterModel::FP700, "", 94, "4321"},
    {"21:gpn:1", PrinterModel::FP500, "no Z report 21", 0, ""},
    {"5:ds:1", PrinterModel::FP500, "no field ds", 0, ""},
    {"5:signature2:X", PrinterModel::FP500, "has no signature2", 0, ""},
    {"5:gpn:123456789", PrinterModel::FP500, "GPN beyond 8 digits", 0, ""},
    {"5:gpn:many", PrinterModel::FP500, "gpn takes a whole number", 0, ""},
    {"5:date:yesterday", PrinterModel::FP500, "date takes YYYY-MM-DD HH:MM", 0, ""},
    {"5:signature:"
     "0123456789012345678901234567890123456789X",
     PrinterModel::FP500, "signature longer than 40", 0, ""},
};

TEST(MemoryTamper, ChangesOneFieldOfOneZReportOrSaysWhyNot) {
    for (const TamperCase& c : TamperCases) {
        SCOPED_TRACE(c.text);
        FiscalMemory memory = memoryOf(c.model);
        const FiscalMemory before = memory;
        const auto tamper = parseZTamper(QString::fromUtf8(c.text));
        // Refused cases must get through the parser too, so an unknown field or a bad value is
        // turned down by applyZTamper, which knows the memory and its model.
        ASSERT_TRUE(tamper) << tamper.error().toStdString();
        const auto applied = applyZTamper(memory, *tamper);
        if (*c.refusal) {
            ASSERT_FALSE(applied);
            EXPECT_TRUE(applied.error().contains(QString::fromUtf8(c.refusal)))
                << applied.error().toStdString();
            // A refusal must leave the memory untouched, with no partly written field.
            EXPECT_EQ(memory, before);
            continue;
        }
        ASSERT_TRUE(applied) << applied.error().toStdString();
        for (const ZReportRecord& record : before.zReports) {
            const QByteArray was = before.zBlock(record);
            const QByteArray now = memory.zBlock(*memory.findZ(record.zNo));
            if (record.zNo != tamper->zNo) {
                EXPECT_EQ(now, was);
                continue;
            }
            const QByteArray expected(c.bytes);
            EXPECT_EQ(now.mid(c.offset, expected.size()), expected) << now.constData();
            // The block keeps its length, so the fields behind the changed one stay at their
            // offsets.
            EXPECT_EQ(now.size(), was.size());
            // Catches a case whose new value happens to equal the generated one, which would
            // otherwise pass without any change.
            EXPECT_NE(now, was);
        }
        EXPECT_EQ(memory.headerChanges, before.headerChanges);
        EXPECT_EQ(memory.faults, before.faults);
    }
}

// Only the first two colons separate, so the time 20:30 stays whole inside the value, and the
// field name comes back in lower case. The refused texts lack a value, begin with a word or with
// nothing, or give a number below 1.
TEST(MemoryTamper, ReadsZFieldAndAValueThatHoldsColons) {
    const auto tamper = parseZTamper(QStringLiteral("12:Date:2014-01-02 20:30"));
    ASSERT_TRUE(tamper);
    EXPECT_EQ(tamper->zNo, 12);
    EXPECT_EQ(tamper->field, QStringLiteral("date"));
    EXPECT_EQ(tamper->value, QStringLiteral("2014-01-02 20:30"));
    for (const char* bad : {"12:gpn", "gpn:12:1", "0:gpn:1", ":gpn:1", "-3:gpn:1"}) {
        const auto refused = parseZTamper(QString::fromUtf8(bad));
        ASSERT_FALSE(refused) << bad;
        EXPECT_TRUE(refused.error().contains(QStringLiteral("Z:FIELD:VALUE"))) << bad;
    }
}

}  // namespace
}  // namespace korvalen::emu
