/*
 * Takes a progress object through the calls a read makes, startPhase and then update with the
 * bytes done and the total, and checks the text and the seconds left that follow. Time is
 * simulated, so the rate behind an estimate is exact. Each test declares the clock before the
 * progress object that uses it, so the clock is destroyed last.
 */
#include <gtest/gtest.h>

#include "readout/ReadProgressText.h"
#include "tests/support/ManualTickSource.h"

// A read's progress in Z reports and time left, on a clock the test drives.

namespace korvalen {
namespace {

constexpr qint64 Fp700Block = 126;

TEST(ReadProgressText, CountsZReportsNotBytes) {
    ManualTickSource clock;
    ReadProgressText progress(clock);
    progress.startPhase(ReadPhase::ZReports, 300);
    EXPECT_EQ(progress.text(), QStringLiteral("Ζ 0 από 300"));
    progress.update(123 * Fp700Block + 60, 300 * Fp700Block);  // 123 whole, one half in
    EXPECT_EQ(progress.zDone(), 123);
    EXPECT_EQ(progress.text(), QStringLiteral("Ζ 123 από 300"));
    progress.update(300 * Fp700Block, 300 * Fp700Block);
    EXPECT_EQ(progress.zDone(), 300);
}

TEST(ReadProgressText, EstimatesTheTimeLeftOnceAFewBlocksAreIn) {
    ManualTickSource clock;
    ReadProgressText progress(clock);
    const qint64 total = 300 * Fp700Block;
    progress.startPhase(ReadPhase::ZReports, 300);
    // The first block comes late: the line claim and the printer's start.
    clock.advance(2'000);
    // The rate is measured from this first update; counting the 2 seconds before it would make the
    // estimate much too long.
    progress.update(256, total);
    for (int block = 2; block <= ReadProgressText::BlocksBeforeEstimate; ++block) {
        clock.advance(100);
        progress.update(256 * block, total);
        EXPECT_FALSE(progress.secondsLeft()) << "block " << block;
    }
    // 256 bytes every 100 ms from the first block on, whatever it waited before.
    clock.advance(100);
    progress.update(256 * 4, total);
    const qint64 left = total - 256 * 4;
    // Rounds up to whole seconds: 37800 - 1024 leaves 36776 bytes, 14.4 seconds at 256 bytes per
    // 100 ms, so 15. The 4 blocks above go with BlocksBeforeEstimate being 3.
    const int expected = int((left * 100 + 256 * 1000 - 1) / (256 * 1000));
    ASSERT_TRUE(progress.secondsLeft());
    EXPECT_EQ(*progress.secondsLeft(), expected);
    EXPECT_EQ(progress.text(),
              QStringLiteral("Ζ 8 από 300 · απομένουν %1").arg(timeLeftText(expected)));
}

TEST(ReadProgressText, NamesTheHeaderChangeAndFaultReads) {
    ManualTickSource clock;
    ReadProgressText progress(clock);
    progress.startPhase(ReadPhase::ZReports, 10);
    progress.update(10 * Fp700Block, 10 * Fp700Block);
    progress.startPhase(ReadPhase::HeaderChanges);
    // With a total of 0 there is no remainder to estimate, so the text names just the phase.
    progress.update(152, 0);
    EXPECT_EQ(progress.text(), QStringLiteral("Ανάγνωση αλλαγών επικεφαλίδας…"));
    EXPECT_FALSE(progress.secondsLeft());
    progress.startPhase(ReadPhase::FaultRecords);
    EXPECT_EQ(progress.text(), QStringLiteral("Ανάγνωση βλαβών και επεμβάσεων…"));
}

TEST(ReadProgressText, SaysMinutesAndSeconds) {
    EXPECT_EQ(timeLeftText(8), QStringLiteral("περίπου 8 δευτ."));
    EXPECT_EQ(timeLeftText(125), QStringLiteral("περίπου 2 λεπ. 5 δευτ."));
}

}  // namespace
}  // namespace korvalen
