#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <set>

#include "emulator/FiscalMemory.h"
#include "emulator/MemoryGenerator.h"

namespace {

FiscalMemory Fixture(const QString& name) {
    QString error;
    const auto memory = FiscalMemory::LoadBuiltIn(name, &error);
    EXPECT_TRUE(memory) << error.toStdString();
    return memory.value_or(FiscalMemory{});
}

ZReportRecord SampleZ() {
    ZReportRecord r;
    r.ZNo = 57;
    r.Stamp = MakeStamp(2024, 3, 5, 23, 30);
    r.HourFlag = 2;
    r.Signature = QByteArray("0123456789").repeated(4);
    r.Signature2 = QByteArray("ABCDEFGHIJ").repeated(4);
    r.Counter5 = 42;
    r.GPN = 12345678;
    r.Counter1 = 1;
    r.Disconnections = 2;
    r.Counter3 = 3;
    r.Counter4 = 4;
    r.Spare = "9876";
    r.Tail = "XY";
    return r;
}

TEST(RecordBlocks, FP500ZBlockHasItsFieldsAtTheirPositions) {
    FiscalMemory m;
    const QByteArray block = m.ZBlock(SampleZ());
    ASSERT_EQ(block.size(), 86);
    EXPECT_EQ(block,
              "0057"
              "2403052330" +
                  QByteArray("0123456789").repeated(4) +
                  "9876"
                  "12345678"
                  "0001"
                  "0002"
                  "0003"
                  "0004"
                  "02"
                  "XY");
}

TEST(RecordBlocks, FP700ZBlockCarriesTheSecondSignature) {
    FiscalMemory m;
    m.Model = PrinterModel::FP700;
    const QByteArray block = m.ZBlock(SampleZ());
    ASSERT_EQ(block.size(), 126);
    EXPECT_EQ(block,
              "0057"
              "2403052330" +
                  QByteArray("0123456789").repeated(4) + QByteArray("ABCDEFGHIJ").repeated(4) +
                  "0042"
                  "12345678"
                  "0001"
                  "0002"
                  "0003"
                  "0004"
                  "02"
                  "XY");
}

TEST(RecordBlocks, ShortTextsArePaddedAndRawBlocksSentAsTheyAre) {
    FiscalMemory m;
    ZReportRecord r = SampleZ();
    r.Signature = "SHORT";
    EXPECT_EQ(m.ZBlock(r).mid(14, 40), QByteArray("SHORT").leftJustified(40, ' '));
    r.Raw = "0057240305";
    EXPECT_EQ(m.ZBlock(r), "0057240305");
}

TEST(RecordBlocks, HeaderAndFaultBlocks) {
    HeaderChangeRecord h;
    h.ZNo = 5;
    h.Count = 2;
    h.Lines = {"LINE ONE", QByteArray(30, 'L'), "", "", "", "SIX"};
    const QByteArray header = FiscalMemory::HeaderBlock(h);
    ASSERT_EQ(header.size(), 152);
    EXPECT_EQ(header, "000502" + QByteArray("LINE ONE").leftJustified(24, ' ') +
                          QByteArray(24, 'L') + QByteArray(72, ' ') +
                          QByteArray("SIX").leftJustified(24, ' ') + "00");

    FaultRecord f;
    f.ZNo = 3;
    f.Info = "2402281012000000";
    f.FaultCount = 3;
    f.InterventionCount = 2;
    f.ThirdCount = 1;
    EXPECT_EQ(FiscalMemory::FaultBlock(f),
              "0003"
              "2402281012000000"
              "0003"
              "0002"
              "0001"
              "00");
}

TEST(RecordBlocks, StatusAnswer) {
    FiscalMemory m = Fixture("fp700-small");
    EXPECT_EQ(m.StatusAnswer(),
              "0"
              "0005"
              "951"
              "2306100900"
              "2"
              "000000"
              "0000");
    m.CmosReset = true;
    m.DaySignatures.resize(12);
    EXPECT_EQ(m.StatusAnswer(),
              "1"
              "0005"
              "951"
              "2306100900"
              "2"
              "000012"
              "0000");
    m.StatusRaw = "anything";
    EXPECT_EQ(m.StatusAnswer(), "anything");
}

TEST(Fixtures, AllBuiltInOnesLoadAndSurviveARoundTrip) {
    const QStringList names = FiscalMemory::BuiltInNames();
    EXPECT_TRUE(names.contains("fp500-small"));
    EXPECT_TRUE(names.contains("fp700-small"));
    EXPECT_TRUE(names.contains("fp600-fresh"));
    for (const QString& name : names) {
        const FiscalMemory m = Fixture(name);
        EXPECT_EQ(m.Check(), QString()) << name.toStdString();
        QString error;
        const auto again = FiscalMemory::FromJson(m.ToJson(), &error);
        ASSERT_TRUE(again) << name.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(*again, m) << name.toStdString();
    }
}

TEST(Fixtures, KeepSignatureBytesThatAreNoText) {
    const FiscalMemory fp500 = Fixture("fp500-small");
    ASSERT_EQ(fp500.ZReports.size(), 7u);
    EXPECT_TRUE(fp500.ZReports[3].Signature.startsWith("\xC1\xC2\x81\xFF"));
    EXPECT_EQ(fp500.ZReports[3].Signature.size(), 40);
    const FiscalMemory fp700 = Fixture("fp700-small");
    EXPECT_EQ(fp700.Model, PrinterModel::FP700);
    EXPECT_TRUE(fp700.ZReports[1].Signature2.startsWith("\xFF\x81\xE1\xE2"));
    EXPECT_TRUE(FiscalMemory::FromJson(fp700.ToJson())->ZReports[1].Signature2.startsWith("\xFF"));
}

TEST(Fixtures, KeepGreekHeaderLinesInCodePage1253) {
    const FiscalMemory m = Fixture("fp500-small");
    ASSERT_EQ(m.HeaderChanges.size(), 2u);
    // "ΚΑΦΕΤΕΡΙΑ" in code page 1253.
    EXPECT_TRUE(m.HeaderChanges[0].Lines[0].startsWith("\xCA\xC1\xD6\xC5\xD4\xC5\xD1\xC9\xC1"));
    // A line longer than 24 characters is cut in the block.
    EXPECT_EQ(FiscalMemory::HeaderBlock(m.HeaderChanges[1]).mid(6, 24),
              m.HeaderChanges[1].Lines[0].left(24));
}

// The export recorded next to each fixture: one line per Z report with its stamp (one-hour flag
// applied), number, GPN and signatures where the export puts them.
TEST(Fixtures, RecordedExportsAgreeWithTheirZReports) {
    for (const QString& name : FiscalMemory::BuiltInNames()) {
        const FiscalMemory m = Fixture(name);
        QFile file(QStringLiteral(":/emulator/fixtures/%1.export").arg(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray text = file.readAll();
        QList<QByteArray> lines = text.split('\n');
        ASSERT_TRUE(lines.takeLast().isEmpty());
        ASSERT_EQ(lines.size(), qsizetype(m.ZReports.size())) << name.toStdString();
        for (size_t i = 0; i < m.ZReports.size(); ++i) {
            const ZReportRecord& z = m.ZReports[i];
            const QByteArray& line = lines[qsizetype(i)];
            ASSERT_EQ(line.size(), 123) << name.toStdString();
            const QDateTime shown = z.HourFlag == 2 ? z.Stamp.addSecs(3600) : z.Stamp;
            EXPECT_EQ(line.left(10), shown.toString("yyMMddHHmm").toLatin1());
            EXPECT_EQ(line.mid(11, 4).toInt(), z.ZNo);
            EXPECT_EQ(line.mid(16, 8).toInt(), z.GPN);
            EXPECT_EQ(line.mid(25, 40), z.Signature.rightJustified(40, ' '));
            const QByteArray ds2 = m.Model == PrinterModel::FP700 ? z.Signature2 : QByteArray();
            EXPECT_EQ(line.mid(66, 40), ds2.rightJustified(40, ' '));
            EXPECT_TRUE(line.endsWith('\r'));
        }
    }
}

struct BadFixture {
    const char* legend;
    const char* json;
};

class RejectedFixture : public ::testing::TestWithParam<BadFixture> {};

TEST_P(RejectedFixture, SaysWhatIsWrong) {
    QString error;
    EXPECT_FALSE(FiscalMemory::FromJson(GetParam().json, &error));
    EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RejectedFixture,
    ::testing::Values(
        BadFixture{"NotJson", "{"}, BadFixture{"NoModel", R"({"clock": "2024-01-01 10:00"})"},
        BadFixture{"UnknownModel", R"({"model": "FP-900", "clock": "2024-01-01 10:00"})"},
        BadFixture{"NoClock", R"({"model": "FP-500"})"},
        BadFixture{"BadDate", R"({"model": "FP-500", "clock": "2024-01-01 10:00",
                    "zReports": [{"z": 1, "date": "2024-02-30 21:00"}]})"},
        BadFixture{"ZNumbersNotRising", R"({"model": "FP-500", "clock": "2024-01-01 10:00",
                    "zReports": [{"z": 2, "date": "2024-01-01 21:00"},
                                 {"z": 1, "date": "2024-01-02 21:00"}]})"},
        BadFixture{"GpnTooWide", R"({"model": "FP-500", "clock": "2024-01-01 10:00",
                    "zReports": [{"z": 1, "date": "2024-01-01 21:00", "gpn": 123456789}]})"},
        BadFixture{"SignatureTooLong", R"({"model": "FP-500", "clock": "2024-01-01 10:00",
                    "zReports": [{"z": 1, "date": "2024-01-01 21:00",
                    "signature": "01234567890123456789012345678901234567890"}]})"},
        BadFixture{"SignatureBeyondLatin1", R"({"model": "FP-500", "clock": "2024-01-01 10:00",
                    "zReports": [{"z": 1, "date": "2024-01-01 21:00", "signature": "Ω"}]})"},
        BadFixture{"SignatureHexNotHex", R"({"model": "FP-500", "clock": "2024-01-01 10:00",
                    "zReports": [{"z": 1, "date": "2024-01-01 21:00", "signatureHex": "G1"}]})"},
        BadFixture{"SlotNotADigit",
                   R"({"model": "FP-500", "clock": "2024-01-01 10:00", "slots": {"z": 10}})"},
        BadFixture{
            "SerialTooLong",
            R"({"model": "FP-500", "clock": "2024-01-01 10:00", "serialNumber": "CAS123456789"})"}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST(Cp1253, GreekLettersGoBothWays) {
    const QString greek =
        QStringLiteral("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρςστυφχψωάέήίόύώΆΈΉΊΌΎΏ");
    const QByteArray bytes = ToCp1253(greek);
    EXPECT_EQ(bytes.size(), greek.size());
    EXPECT_EQ(FromCp1253(bytes), greek);
    EXPECT_EQ(ToCp1253(QStringLiteral("Ω")), "\xD9");
    EXPECT_EQ(ToCp1253(QStringLiteral("Ά")), "\xA2");
    EXPECT_TRUE(IsPlainCp1253(bytes));
    EXPECT_FALSE(IsPlainCp1253("\x81"));
    EXPECT_FALSE(IsPlainCp1253("\xFF"));
    EXPECT_EQ(ToCp1253(QStringLiteral("中")), "?");
}

class Generator : public ::testing::TestWithParam<PrinterModel> {};

TEST_P(Generator, MakesARealisticMemory) {
    GeneratorOptions options;
    options.Model = GetParam();
    options.ZReports = 3000;
    options.Seed = 42;
    const FiscalMemory m = GenerateFiscalMemory(options);
    EXPECT_EQ(m.Check(), QString());
    ASSERT_EQ(m.ZReports.size(), 3000u);
    EXPECT_EQ(m.SerialNumber.size(), 11);
    const QRegularExpression hex40(QStringLiteral("^[0-9A-F]{40}$"));
    std::set<QDate> days;
    QDateTime previous;
    int previousGpn = -1;
    for (size_t i = 0; i < m.ZReports.size(); ++i) {
        const ZReportRecord& z = m.ZReports[i];
        ASSERT_EQ(z.ZNo, int(i) + 1);
        const QDateTime shown = z.HourFlag == 2 ? z.Stamp.addSecs(3600) : z.Stamp;
        EXPECT_TRUE(IsWorkingDay(shown.date()));
        EXPECT_GE(shown.time().hour(), 19);
        EXPECT_TRUE(days.insert(shown.date()).second);  // one Z per day
        EXPECT_GT(shown, previous);
        previous = shown;
        EXPECT_EQ(z.HourFlag == 2, IsSummerTime(shown.date()));
        EXPECT_TRUE(hex40.match(QString::fromLatin1(z.Signature)).hasMatch());
        EXPECT_EQ(hex40.match(QString::fromLatin1(z.Signature2)).hasMatch(),
                  GetParam() == PrinterModel::FP700);
        EXPECT_GT(z.GPN, previousGpn);
        previousGpn = z.GPN;
    }
    ASSERT_FALSE(m.HeaderChanges.empty());
    EXPECT_EQ(m.HeaderChanges.front().ZNo, 1);
    EXPECT_GT(m.HeaderChanges.size(), 10u);
    EXPECT_GT(m.Faults.size(), 20u);
    for (size_t i = 1; i < m.Faults.size(); ++i) {
        EXPECT_GT(m.Faults[i].ZNo, m.Faults[i - 1].ZNo);
        EXPECT_GE(m.Faults[i].FaultCount, m.Faults[i - 1].FaultCount);
    }
    const QDateTime lastZ = previous;
    const QDateTime clock = m.ClockHourFlag == 2 ? m.Clock.addSecs(3600) : m.Clock;
    EXPECT_GT(clock, lastZ);
    EXPECT_LT(lastZ.secsTo(clock), 24 * 3600);
    EXPECT_EQ(m.ZBlocks(1, 3000).size(), 3000 * m.ZBlockLength());
}

TEST_P(Generator, RepeatsWithItsSeed) {
    GeneratorOptions options;
    options.Model = GetParam();
    options.ZReports = 500;
    options.Seed = 9;
    EXPECT_EQ(GenerateFiscalMemory(options), GenerateFiscalMemory(options));
    const FiscalMemory nine = GenerateFiscalMemory(options);
    options.Seed = 10;
    EXPECT_NE(GenerateFiscalMemory(options).ZReports[0].Signature, nine.ZReports[0].Signature);
    const auto again = FiscalMemory::FromJson(nine.ToJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, nine);
}

INSTANTIATE_TEST_SUITE_P(Models, Generator,
                         ::testing::Values(PrinterModel::FP500, PrinterModel::FP700));

}  // namespace
