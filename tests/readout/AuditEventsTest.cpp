// Each kind of finding end to end: an emulated printer whose memory holds the event at a chosen
// Z, read through the driver and the read of both programs (performRead), then the findings of
// the read as the report gathers them.
#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/MemoryGenerator.h"
#include "emulator/MemoryTamper.h"
#include "readout/AuditReport.h"
#include "readout/ExportFile.h"
#include "tests/readout/EmulatedReads.h"

using namespace korvalen;

namespace {

constexpr int ZReports = 60;

// A quiet memory (no drawn events) with the chosen ones, its later Z reports on the given days.
emu::FiscalMemory memoryWith(const emu::GeneratorOptions::Events& events) {
    emu::GeneratorOptions options;
    options.model = emu::PrinterModel::FP700;
    options.zReports = ZReports;
    options.seed = 11;
    options.firstDay = QDate(2024, 1, 2);
    options.headerChangeRate = 0;
    options.faultRate = 0;
    options.disconnectionRate = 0;
    options.events = events;
    return emu::generateFiscalMemory(options);
}

DateTime dateTimeOf(const QDateTime& stamp) {
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    return encodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), 0, 0}).value_or(0);
}

// The report of a read of `memory` at the printer's own clock, its headers from the read.
AuditReport reportOf(const emu::FiscalMemory& memory) {
    const ReadReport read = test::readEmulated(memory, PrinterType::CasioFp700);
    EXPECT_EQ(read.outcome.result, ReadResult::Done);
    AuditReport report =
        makeAuditReport(PrinterType::CasioFp700, read.outcome.records.printer.serialNumber,
                        QStringLiteral("emulated"), dateTimeOf(memory.clock), read.rows);
    setAuditHeaders(report, read.outcome.records.headerChanges);
    return report;
}

struct EventCase {
    const char* legend;
    emu::GeneratorOptions::Events events;
    std::vector<QString> tampers;  // "Z:FIELD:VALUE"
    // The findings expected, by kind and Z; nothing else is found.
    std::vector<std::pair<FindingKind, std::int32_t>> found;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.legend;
}

class AuditEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(AuditEvents, TheReadFindsTheEventAtItsZ) {
    const EventCase& c = GetParam();
    emu::FiscalMemory memory = memoryWith(c.events);
    for (const QString& text : c.tampers) {
        const auto tamper = emu::parseZTamper(text);
        ASSERT_TRUE(tamper) << tamper.error().toStdString();
        ASSERT_TRUE(emu::applyZTamper(memory, *tamper));
    }
    std::vector<std::pair<FindingKind, std::int32_t>> found;
    for (const Finding& finding : auditFindings(reportOf(memory)))
        found.push_back({finding.kind, finding.z});
    EXPECT_EQ(found, c.found);
}

using Events = emu::GeneratorOptions::Events;

INSTANTIATE_TEST_SUITE_P(
    Emulated, AuditEvents,
    ::testing::Values(
        EventCase{"a quiet memory has none", {}, {}, {}},
        EventCase{"a header change with a new ΑΦΜ",
                  Events{.headerChanges = {41}},
                  {},
                  {{FindingKind::HeaderChange, 41}, {FindingKind::AfmChange, 41}}},
        EventCase{"two interventions, each also a fault",
                  Events{.interventions = {12, 30}},
                  {},
                  {{FindingKind::NewIntervention, 12},
                   {FindingKind::NewFault, 12},
                   {FindingKind::NewIntervention, 30},
                   {FindingKind::NewFault, 30}}},
        EventCase{"a fault", Events{.faults = {20}}, {}, {{FindingKind::NewFault, 20}}},
        EventCase{"a disconnection",
                  Events{.disconnections = {25}},
                  {},
                  {{FindingKind::NewDisconnection, 25}}},
        EventCase{"the last Z dated after the read",
                  Events{.datesAfterClock = {ZReports}},
                  {},
                  {{FindingKind::DateAfterRead, ZReports}}},
        EventCase{"an old Z dated after the read: those after it are then dated backwards",
                  Events{.datesAfterClock = {58}},
                  {},
                  {{FindingKind::DateAfterRead, 58},
                   {FindingKind::DateBackwards, 59},
                   {FindingKind::DateBackwards, 60}}},
        EventCase{"a Z report's date set back",
                  {},
                  {QStringLiteral("10:date:2023-12-01 21:00")},
                  {{FindingKind::DateBackwards, 10}}}));

// A tampered old Z report is a difference from the read before it, which the report names with
// both values and the earlier file as the earlier side.
TEST(AuditEventsCompared, ATamperedOldZIsADifferenceFromTheEarlierRead) {
    const emu::FiscalMemory before = memoryWith({});
    emu::FiscalMemory after = before;
    ASSERT_TRUE(emu::applyZTamper(after, *emu::parseZTamper(QStringLiteral("7:gpn:4242"))));
    const AuditReport earlier = reportOf(before);
    AuditReport report = reportOf(after);
    EarlierFile file;
    file.fileName = QStringLiteral("earlier.image");
    file.contents = {ExportFileKind::Image, earlierRowsOf(earlier.rows, ExportFileKind::Image)};
    report.comparison = makeAuditComparison(file, compareWithEarlier(file.contents, report.rows));

    const std::vector<Finding> findings = auditFindings(report);
    ASSERT_EQ(findings.size(), 1u);
    const Finding& difference = findings.front();
    EXPECT_EQ(difference.kind, FindingKind::Difference);
    EXPECT_EQ(difference.z, 7);
    EXPECT_EQ(difference.row, 6);
    EXPECT_EQ(difference.column, int(ZColumn::Gpn));
    EXPECT_EQ(difference.source, ComparisonSource::EarlierFile);
    EXPECT_EQ(difference.earlier, QString::number(earlier.rows[6].generalNumber));
    EXPECT_EQ(difference.now, QStringLiteral("4242"));
}

// The events take no draws: apart from them the memory is the one its seed makes.
TEST(AuditEventsMemory, EventsLeaveEveryOtherRecordAsTheSeedMakesIt) {
    const emu::FiscalMemory quiet = memoryWith({});
    const emu::FiscalMemory eventful =
        memoryWith(Events{.headerChanges = {41}, .interventions = {12}});
    ASSERT_EQ(quiet.zReports.size(), eventful.zReports.size());
    for (std::size_t i = 0; i < quiet.zReports.size(); ++i)
        EXPECT_EQ(quiet.zReports[i].signature, eventful.zReports[i].signature) << i;
    EXPECT_EQ(eventful.headerChanges.size(), quiet.headerChanges.size() + 1);
    EXPECT_EQ(eventful.faults.size(), quiet.faults.size() + 1);
}

}  // namespace
