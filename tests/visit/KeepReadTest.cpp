#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchiveComparison.h"
#include "tests/archive/ArchiveTestData.h"
#include "visit/KeepRead.h"

using namespace korvalen;

namespace {

constexpr char Serial[] = "CAS70012345";

// The archive holds reads of the printer made on `archivedDays` (of March), in that order; a
// read of `keptDay` is kept. What came of it: stored or not, and which archived reads it was
// held to, compared with or found newer, each by its day (0: none).
struct KeepCase {
    const char* name;
    std::vector<int> archivedDays;
    int keptDay;
    bool stored;
    int alreadyArchivedDay;
    int newerDay;
    int comparedWithDay;
};

class KeepRule : public ::testing::TestWithParam<KeepCase> {};

int dayOf(const std::optional<ReadSummary>& read) {
    return read ? read->ended.date().day() : 0;
}

TEST_P(KeepRule, StoresOnlyANewReadAndComparesWithTheReadBeforeIt) {
    const KeepCase& c = GetParam();
    QTemporaryDir dir;
    auto archive = Archive::open(dir.filePath("archive.sqlite"));
    ASSERT_TRUE(archive.hasValue()) << qPrintable(archive.error().message);
    for (const int day : c.archivedDays)
        ASSERT_TRUE((*archive)->store(test::makeRead(Serial, 10 + day, "fp700", day)).hasValue());

    const ReadToStore read = test::makeRead(Serial, 10 + c.keptDay, "fp700", c.keptDay);
    const auto kept = keepRead(**archive, read, rowsOfRead(read));
    ASSERT_TRUE(kept.hasValue()) << qPrintable(kept.error().message);

    EXPECT_EQ(kept->stored.has_value(), c.stored);
    EXPECT_EQ(dayOf(kept->alreadyArchived), c.alreadyArchivedDay);
    EXPECT_EQ(dayOf(kept->newerRead), c.newerDay);
    EXPECT_EQ(kept->comparison ? kept->comparison->earlier.ended.date().day() : 0,
              c.comparedWithDay);
    EXPECT_EQ(notStoredLine(*kept).isEmpty(), c.stored);
    auto reads = (*archive)->readsOf(QString::fromLatin1(Serial));
    ASSERT_TRUE(reads.hasValue());
    EXPECT_EQ(reads->size(), c.archivedDays.size() + (c.stored ? 1 : 0));
    // The chain never goes back in time.
    for (std::size_t i = 1; i < reads->size(); ++i)
        EXPECT_LE((*reads)[i - 1].ended, (*reads)[i].ended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepRule,
    ::testing::Values(KeepCase{"FirstRead", {}, 5, true, 0, 0, 0},
                      KeepCase{"NewerRead", {2, 4}, 6, true, 0, 0, 4},
                      KeepCase{"ImageHeldAlready", {2, 4}, 2, false, 2, 0, 0},
                      KeepCase{"LatestImageHeldAlready", {2, 4}, 4, false, 4, 0, 0},
                      KeepCase{"OlderImage", {2, 6}, 4, false, 0, 6, 2},
                      KeepCase{"OlderThanEveryRead", {4, 6}, 2, false, 0, 6, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A difference an older image shows against the read just before it is found all the same.
TEST(KeepRule, AnOlderImageIsComparedWithTheReadJustBeforeIt) {
    QTemporaryDir dir;
    auto archive = Archive::open(dir.filePath("archive.sqlite"));
    ASSERT_TRUE(archive.hasValue());
    ASSERT_TRUE((*archive)->store(test::makeRead(Serial, 12, "fp700", 2)).hasValue());
    ASSERT_TRUE((*archive)->store(test::makeRead(Serial, 16, "fp700", 6)).hasValue());
    ReadToStore older = test::makeRead(Serial, 14, "fp700", 4);
    older.zRecords[2].gpn += 1;
    const auto kept = keepRead(**archive, older, rowsOfRead(older));
    ASSERT_TRUE(kept.hasValue());
    ASSERT_TRUE(kept->comparison.has_value());
    EXPECT_EQ(kept->comparison->earlier.ended.date().day(), 2);
    ASSERT_FALSE(kept->comparison->comparison.differences.empty());
    EXPECT_EQ(kept->comparison->comparison.differences.front().z, 3);
    EXPECT_EQ(notStoredLine(*kept),
              QStringLiteral("Η εικόνα είναι παλαιότερη από την τελευταία ανάγνωση αυτού του Φ/Μ "
                             "στο αρχείο (της 06/03/2026 10:16) και δεν φυλάχτηκε· συγκρίθηκε με "
                             "την ανάγνωση της 02/03/2026 10:16."));
}

}  // namespace
