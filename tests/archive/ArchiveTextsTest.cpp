// korvalen-read's archive lines, word for word: scripts read them.
#include <gtest/gtest.h>

#include "archive/ArchiveTexts.h"
#include "archive/ArchivedRead.h"

namespace korvalen {
namespace {

// The 59 seconds show that the lines cut the time to the minute: 18:05, not 18:06.
const QDateTime ReadEnd(QDate(2026, 11, 30), QTime(18, 5, 59), Qt::OffsetFromUTC, 7200);

// The time is printed in the offset the summary carries, with no conversion: the same moment reads
// 16:05 when handed over in UTC and 18:05 at +02:00. The count is followed by "reads" even when it
// is 1.
TEST(ArchiveTextsTest, ThePrinterLineGivesTheReadersLocalTime) {
    const PrinterSummary printer{QStringLiteral("CAS12345678"), "fp700", 24, 2031, ReadEnd.toUTC()};
    EXPECT_EQ(printerListLine(printer),
              QStringLiteral("archive: CAS12345678 fp700 24 reads, last Z 2031, last read "
                             "2026-11-30 16:05"));
    EXPECT_EQ(printerListLine({QStringLiteral("CAS1"), "fp500", 1, 7, ReadEnd}),
              QStringLiteral("archive: CAS1 fp500 1 reads, last Z 7, last read 2026-11-30 18:05"));
}

TEST(ArchiveTextsTest, ADamagedReadIsOneLineWithEveryFault) {
    // The line feed in the serial must come out as the four characters \x0A, or one damaged read
    // would spread over two lines.
    DamagedRead read{QStringLiteral("CAS\n1"),
                     9,
                     3,
                     ReadEnd,
                     {imageHashMismatchText(), previousHashMismatchText()}};
    EXPECT_EQ(damagedReadLine(read), QStringLiteral("archive: CAS\\x0A1 read 2026-11-30 18:05: ") +
                                         imageHashMismatchText() + QStringLiteral("; ") +
                                         previousHashMismatchText());
    VerifyReport report;
    report.readsChecked = 12;
    report.damaged = {read, read};
    EXPECT_EQ(verifySummaryLine(report), QStringLiteral("archive: 12 reads checked, 2 damaged"));
}

}  // namespace
}  // namespace korvalen
