/*
 * Checks the fiscal memory behind the emulator: the fixed-width blocks it sends, the JSON fixtures
 * it is loaded from, the code page of its texts and the generator for large memories. Records are
 * either built by hand and compared with the exact block, or loaded and sent through toJson and
 * fromJson, which must lose nothing. Faulty fixtures have to be refused with an error text. The
 * generated memories are checked for rules that hold across records, such as rising numbers and
 * times.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "common/Cp1253.h"
#include "emulator/FiscalMemory.h"
#include "emulator/MemoryGenerator.h"
#include "tests/support/KeepingError.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

// A fixture that does not load fails the test with its error text, and an empty memory is returned
// so that the caller can go on without dereferencing nothing.
FiscalMemory fixture(const QString& name) {
    QString error;
    const auto memory = keepingError(FiscalMemory::loadBuiltIn(name), error);
    EXPECT_TRUE(memory) << error.toStdString();
    return memory.value_or(FiscalMemory{});
}

// Nearly every field has a value of its own, so two swapped fields show up in the block. It fills
// spare as well as counter5, because the two models send different ones.
ZReportRecord sampleZ() {
    ZReportRecord r;
    r.zNo = 57;
    r.stamp = makeStamp(2024, 3, 5, 23, 30);
    r.hourFlag = 2;
    r.signature = QByteArray("0123456789").repeated(4);
    r.signature2 = QByteArray("ABCDEFGHIJ").repeated(4);
    r.counter5 = 42;
    r.gpn = 12345678;
    r.counter1 = 1;
    r.disconnections = 2;
    r.counter3 = 3;
    r.counter4 = 4;
    r.spare = "9876";
    r.tail = "XY";
    return r;
}

TEST(RecordBlocks, FP500ZBlockHasItsFieldsAtTheirPositions) {
    FiscalMemory m;
    const QByteArray block = m.zBlock(sampleZ());
    // 4 number + 10 stamp + 40 signature + 4 spare + 8 GPN + 4 * 4 counters + 2 hour flag + 2 tail
    // = 86. The stamp goes out as stored, with the hour flag beside it and not added in.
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
    m.model = PrinterModel::FP700;
    const QByteArray block = m.zBlock(sampleZ());
    // The second signature adds 40 to the 86 of the FP500. The four characters after the
    // signatures now come from counter5, not from spare, so the rest keeps its width.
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
    ZReportRecord r = sampleZ();
    r.signature = "SHORT";
    // The signature starts at 14, after the number (4) and the stamp (10). Padding on the right
    // keeps all later fields in place.
    EXPECT_EQ(m.zBlock(r).mid(14, 40), QByteArray("SHORT").leftJustified(40, ' '));
    // A raw text replaces the whole block, whatever the other fields hold, and is neither padded
    // nor cut. This allows blocks of a wrong length.
    r.raw = "0057240305";
    EXPECT_EQ(m.zBlock(r), "0057240305");
}

TEST(RecordBlocks, HeaderAndFaultBlocks) {
    emu::HeaderChangeRecord h;
    h.zNo = 5;
    h.count = 2;
    h.lines = {"LINE ONE", QByteArray(30, 'L'), "", "", "", "SIX"};
    const QByteArray header = FiscalMemory::headerBlock(h);
    // 4 number + 2 count + 6 lines of 24 + 2 closing zeros = 152.
    ASSERT_EQ(header.size(), 152);
    // The 30 letters are cut to 24, and the three empty lines become 72 blanks, so SIX stays in
    // the sixth place.
    EXPECT_EQ(header, "000502" + QByteArray("LINE ONE").leftJustified(24, ' ') +
                          QByteArray(24, 'L') + QByteArray(72, ' ') +
                          QByteArray("SIX").leftJustified(24, ' ') + "00");

    emu::FaultRecord f;
    f.zNo = 3;
    f.info = "2402281012000000";
    f.faults = 3;
    f.interventions = 2;
    f.thirdCount = 1;
    // The info text is sent unchanged between the number and the three four-digit counts.
    EXPECT_EQ(FiscalMemory::faultBlock(f),
              "0003"
              "2402281012000000"
              "0003"
              "0002"
              "0001"
              "00");
}

TEST(RecordBlocks, StatusAnswer) {
    FiscalMemory m = fixture("fp700-small");
    EXPECT_EQ(m.statusAnswer(),
              "0"
              "0005"
              "951"
              "2306100900"
              "2"
              "000000"
              "0000");
    m.cmosReset = true;
    // Only the number of signatures matters here, so twelve empty ones do: they turn the six-digit
    // field into 000012, while cmosReset turns the first digit into 1.
    m.daySignatures.resize(12);
    EXPECT_EQ(m.statusAnswer(),
              "1"
              "0005"
              "951"
              "2306100900"
              "2"
              "000012"
              "0000");
    // As with a raw Z block, this text overrides everything computed from the fields.
    m.statusRaw = "anything";
    EXPECT_EQ(m.statusAnswer(), "anything");
}

TEST(Fixtures, AllBuiltInOnesLoadAndSurviveARoundTrip) {
    const QStringList names = FiscalMemory::builtInNames();
    EXPECT_TRUE(names.contains("fp500-small"));
    EXPECT_TRUE(names.contains("fp700-small"));
    EXPECT_TRUE(names.contains("fp600-fresh"));
    for (const QString& name : names) {
        const FiscalMemory m = fixture(name);
        // check() answers with a text about what is wrong; an empty one means that it found
        // nothing.
        EXPECT_EQ(m.check(), QString()) << name.toStdString();
        QString error;
        const auto again = keepingError(FiscalMemory::fromJson(m.toJson()), error);
        ASSERT_TRUE(again) << name.toStdString() << ": " << error.toStdString();
        // Compares whole memories, so a field that toJson or fromJson leaves out shows up as soon
        // as a fixture gives it a value other than its default.
        EXPECT_EQ(*again, m) << name.toStdString();
    }
}

TEST(Fixtures, KeepSignatureBytesThatAreNoText) {
    const FiscalMemory fp500 = fixture("fp500-small");
    ASSERT_EQ(fp500.zReports.size(), 7u);
    // 0x81 and 0xFF stand for no character in code page 1253, so these bytes are lost if a
    // signature is ever passed through a text conversion.
    EXPECT_TRUE(fp500.zReports[3].signature.startsWith("\xC1\xC2\x81\xFF"));
    EXPECT_EQ(fp500.zReports[3].signature.size(), 40);
    const FiscalMemory fp700 = fixture("fp700-small");
    EXPECT_EQ(fp700.model, PrinterModel::FP700);
    EXPECT_TRUE(fp700.zReports[1].signature2.startsWith("\xFF\x81\xE1\xE2"));
    // The same must hold after writing the memory out and reading it back.
    EXPECT_TRUE(FiscalMemory::fromJson(fp700.toJson())->zReports[1].signature2.startsWith("\xFF"));
}

TEST(Fixtures, KeepGreekHeaderLinesInCodePage1253) {
    const FiscalMemory m = fixture("fp500-small");
    ASSERT_EQ(m.headerChanges.size(), 2u);
    // "ΚΑΦΕΤΕΡΙΑ" in code page 1253.
    EXPECT_TRUE(m.headerChanges[0].lines[0].startsWith("\xCA\xC1\xD6\xC5\xD4\xC5\xD1\xC9\xC1"));
    // A line longer than 24 characters is cut in the block.
    EXPECT_EQ(FiscalMemory::headerBlock(m.headerChanges[1]).mid(6, 24),
              m.headerChanges[1].lines[0].left(24));
}

// The export recorded next to each fixture: one line per Z report with its stamp (one-hour flag
// applied), number, GPN and signatures where the export puts them.
TEST(Fixtures, RecordedExportsAgreeWithTheirZReports) {
    for (const QString& name : FiscalMemory::builtInNames()) {
        const FiscalMemory m = fixture(name);
        QFile file(QStringLiteral(":/emulator/fixtures/%1.export").arg(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray text = file.readAll();
        QList<QByteArray> lines = text.split('\n');
        // The file ends with a line feed, so split leaves an empty last element. It is taken off
        // here, or the count below would be one too high.
        ASSERT_TRUE(lines.takeLast().isEmpty());
        ASSERT_EQ(lines.size(), qsizetype(m.zReports.size())) << name.toStdString();
        for (size_t i = 0; i < m.zReports.size(); ++i) {
            const ZReportRecord& z = m.zReports[i];
            const QByteArray& line = lines[qsizetype(i)];
            // The length includes the carriage return, since split removed only the line feed. The
            // columns compared below end at 106.
            ASSERT_EQ(line.size(), 123) << name.toStdString();
            // Flag 2 means that the stored stamp is an hour behind the shown one: 23:30 on 5 March
            // appears as 00:30 on 6 March, so the date can change too.
            const QDateTime shown = z.hourFlag == 2 ? z.stamp.addSecs(3600) : z.stamp;
            EXPECT_EQ(line.left(10), shown.toString("yyMMddHHmm").toLatin1());
            EXPECT_EQ(line.mid(11, 4).toInt(), z.zNo);
            EXPECT_EQ(line.mid(16, 8).toInt(), z.gpn);
            // The export pads signatures on the left, whereas the printer's blocks pad them on the
            // right.
            EXPECT_EQ(line.mid(25, 40), z.signature.rightJustified(40, ' '));
            // Other models have no second signature in the export, so the column must be blank
            // even if the record held one.
            const QByteArray ds2 = m.model == PrinterModel::FP700 ? z.signature2 : QByteArray();
            EXPECT_EQ(line.mid(66, 40), ds2.rightJustified(40, ' '));
            EXPECT_TRUE(line.endsWith('\r'));
        }
    }
}

// The legend becomes part of the test name, so GoogleTest accepts only letters, digits and
// underscores in it.
struct BadFixture {
    const char* legend;
    const char* json;
};

class RejectedFixture : public ::testing::TestWithParam<BadFixture> {};

TEST_P(RejectedFixture, SaysWhatIsWrong) {
    QString error;
    EXPECT_FALSE(keepingError(FiscalMemory::fromJson(GetParam().json), error));
    // Any text will do here; the exact wording is checked by FixtureWithAWrongType.
    EXPECT_FALSE(error.isEmpty());
}

// Model and clock are the required fields, and the later cases give both, so that only the one
// flaw can cause the refusal. Several go just past a limit: 9 digits for the 8 of the GPN, 41
// characters for the 40 of a signature, 12 for the 11 of a serial number, slot 10 where one digit
// fits. 30 February is well formed but no date.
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

// A field of the wrong type is no empty or default value: the fixture is refused, naming it.
struct WrongType {
    const char* legend;
    // Written without the outer braces, which the test adds.
    const char* fields;  // JSON members put into a plain FP-500 fixture, replacing its own
    const char* error;
};

class FixtureWithAWrongType : public ::testing::TestWithParam<WrongType> {};

TEST_P(FixtureWithAWrongType, IsRefusedNamingTheField) {
    // Valid by itself, so the refusal can only come from the fields put in below.
    QJsonObject object{{"model", "FP-500"}, {"clock", "2024-01-01 10:00"}};
    const QJsonDocument fields = QJsonDocument::fromJson(QByteArray("{") + GetParam().fields + "}");
    // Catches a slip in the test case itself, which would otherwise leave the plain fixture
    // unchanged.
    ASSERT_TRUE(fields.isObject()) << GetParam().fields;
    const QJsonObject replacing = fields.object();
    // insert replaces a key that is already there, so "model": 700 takes the place of the valid
    // model.
    for (auto field = replacing.begin(); field != replacing.end(); ++field)
        object.insert(field.key(), field.value());
    QString error;
    EXPECT_FALSE(keepingError(FiscalMemory::fromJson(QJsonDocument(object).toJson()), error));
    // The error gives the full path with list positions counted from 0, such as
    // headerChanges[0].lines[1].
    EXPECT_EQ(error.toStdString(), GetParam().error);
}

// 1e12 is whole but does not fit a 32-bit int, so it gets the same message as 1.5. A null is
// refused like any other wrong type. The last case has two wrong fields and pins down which one is
// reported.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureWithAWrongType,
    ::testing::Values(
        WrongType{"ModelNotText", R"("model": 700)", "model is not a text"},
        WrongType{"SerialNumberNotText", R"("serialNumber": 12345)", "serialNumber is not a text"},
        WrongType{"ClockNotText", R"("clock": 20240101)", "clock is not a text"},
        WrongType{"CmosResetNotTrueOrFalse", R"("cmosReset": "yes")",
                  "cmosReset is not true or false"},
        WrongType{"SlotsNotAnObject", R"("slots": [1, 2, 3])", "slots is not an object"},
        WrongType{"SlotAsText", R"("slots": {"z": "3"})", "slots.z is not a whole number"},
        WrongType{"ZReportsNotAList", R"("zReports": {"z": 1})", "zReports is not a list"},
        WrongType{"ZReportNotAnObject", R"("zReports": [7])", "zReports[0] is not an object"},
        WrongType{"GpnNotWhole",
                  R"("zReports": [{"z": 1, "date": "2024-01-01 21:00", "gpn": 1.5}])",
                  "zReports[0].gpn is not a whole number"},
        WrongType{"GpnBeyondAnInteger",
                  R"("zReports": [{"z": 1, "date": "2024-01-01 21:00", "gpn": 1e12}])",
                  "zReports[0].gpn is not a whole number"},
        WrongType{"SignatureNotText",
                  R"("zReports": [{"z": 1, "date": "2024-01-01 21:00", "signature": ["AB"]}])",
                  "zReports[0].signature is not a text"},
        WrongType{"SignatureHexNotText",
                  R"("zReports": [{"z": 1, "date": "2024-01-01 21:00", "signature2Hex": 12}])",
                  "zReports[0].signature2Hex is not a text"},
        WrongType{"DateNotText", R"("zReports": [{"z": 1, "date": null}])",
                  "zReports[0].date is not a text"},
        WrongType{"HeaderLinesNotAList", R"("headerChanges": [{"z": 1, "lines": "ΚΑΦΕ"}])",
                  "headerChanges[0].lines is not a list"},
        WrongType{"HeaderLineNotText", R"("headerChanges": [{"z": 1, "lines": ["A", 5]}])",
                  "headerChanges[0].lines[1] is not a text"},
        WrongType{"HeaderLineHexNotText", R"("headerChanges": [{"z": 1, "lines": [{"hex": 41}]}])",
                  "headerChanges[0].lines[0].hex is not a text"},
        WrongType{"FaultCountAsText", R"("faults": [{"z": 1, "faults": "2"}])",
                  "faults[0].faults is not a whole number"},
        WrongType{"DaySignaturesNotAList", R"("daySignatures": 0)", "daySignatures is not a list"},
        WrongType{"TheFirstOfTwoWrongFieldsIsNamed", R"("serialNumber": 1, "totalSignatures": "x")",
                  "serialNumber is not a text"}),
    [](const auto& info) { return std::string(info.param.legend); });

// Only a regular file of bounded size is read: a device could be read for ever.
TEST(FixtureFiles, OnlyARegularFileOfBoundedSizeIsRead) {
    QString error;
    EXPECT_FALSE(keepingError(FiscalMemory::load(QStringLiteral("/dev/null")), error));
    EXPECT_EQ(error, QStringLiteral("/dev/null is not a regular file"));

    QTemporaryDir dir;
    // A directory can be opened by path like a file, so it needs the same refusal as the device.
    EXPECT_FALSE(keepingError(FiscalMemory::load(dir.path()), error));
    EXPECT_EQ(error, dir.path() + QStringLiteral(" is not a regular file"));

    const QString large = dir.filePath(QStringLiteral("large.json"));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused.
    ASSERT_TRUE(file.resize(FiscalMemory::MaxFixtureBytes + 1));  // sparse: no disk is used
    file.close();
    EXPECT_FALSE(keepingError(FiscalMemory::load(large), error));
    // The content is no JSON either, so this message shows that the size is checked before
    // anything is parsed.
    EXPECT_EQ(
        error,
        QStringLiteral("%1 is larger than %2 bytes").arg(large).arg(FiscalMemory::MaxFixtureBytes));
}

TEST(FixtureFiles, TheLargestGeneratedMemoryFitsTheBound) {
    GeneratorOptions options;
    options.model = PrinterModel::FP700;
    // 9999 is the highest number that fits the four digits of a Z block, and the FP700 has the
    // longer records with two signatures. Staying below half the limit leaves room for longer
    // texts.
    options.zReports = 9999;
    EXPECT_LT(generateFiscalMemory(options).toJson().size(), FiscalMemory::MaxFixtureBytes / 2);
}

TEST(Cp1253, GreekLettersGoBothWays) {
    const QString greek =
        QStringLiteral("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρςστυφχψωάέήίόύώΆΈΉΊΌΎΏ");
    const QByteArray bytes = encodeCp1253(greek);
    // The code page has one byte per character, so the sizes agree only if no letter was dropped
    // or split.
    EXPECT_EQ(bytes.size(), greek.size());
    EXPECT_EQ(decodeCp1253(bytes), greek);
    EXPECT_EQ(encodeCp1253(QStringLiteral("Ω")), "\xD9");
    EXPECT_EQ(encodeCp1253(QStringLiteral("Ά")), "\xA2");
    EXPECT_TRUE(isPlainCp1253(bytes));
    // 0x81 and 0xFF have no character assigned in code page 1253.
    EXPECT_FALSE(isPlainCp1253("\x81"));
    EXPECT_FALSE(isPlainCp1253("\xFF"));
    // A character outside the code page becomes a question mark and still takes one byte.
    EXPECT_EQ(encodeCp1253(QStringLiteral("中")), "?");
}

class Generator : public ::testing::TestWithParam<PrinterModel> {};

TEST_P(Generator, MakesARealisticMemory) {
    GeneratorOptions options;
    options.model = GetParam();
    options.zReports = 3000;
    options.seed = 42;
    const FiscalMemory m = generateFiscalMemory(options);
    EXPECT_EQ(m.check(), QString());
    ASSERT_EQ(m.zReports.size(), 3000u);
    EXPECT_EQ(m.serialNumber.size(), 11);
    const QRegularExpression hex40(QStringLiteral("^[0-9A-F]{40}$"));
    std::set<QDate> days;
    QDateTime previous;
    int previousGpn = -1;
    for (size_t i = 0; i < m.zReports.size(); ++i) {
        const ZReportRecord& z = m.zReports[i];
        // Z numbers start at 1 and have no gaps, so the record at index i has number i + 1.
        ASSERT_EQ(z.zNo, int(i) + 1);
        // The day, hour and order rules hold for the shown time, with the summer hour added, not
        // for the stored stamp.
        const QDateTime shown = z.hourFlag == 2 ? z.stamp.addSecs(3600) : z.stamp;
        EXPECT_TRUE(isWorkingDay(shown.date()));
        EXPECT_GE(shown.time().hour(), 19);
        EXPECT_TRUE(days.insert(shown.date()).second);  // one Z per day
        // For the first report previous is still an invalid QDateTime, which Qt sorts before every
        // valid one.
        EXPECT_GT(shown, previous);
        previous = shown;
        EXPECT_EQ(z.hourFlag == 2, isSummerTime(shown.date()));
        EXPECT_TRUE(hex40.match(QString::fromLatin1(z.signature)).hasMatch());
        // Holds both ways: the FP700 needs 40 hex digits in the second signature, and the FP500
        // must not have them.
        EXPECT_EQ(hex40.match(QString::fromLatin1(z.signature2)).hasMatch(),
                  GetParam() == PrinterModel::FP700);
        // The start value of -1 would let the first GPN be 0; after that each must be higher than
        // the last.
        EXPECT_GT(z.gpn, previousGpn);
        previousGpn = z.gpn;
    }
    ASSERT_FALSE(m.headerChanges.empty());
    EXPECT_EQ(m.headerChanges.front().zNo, 1);
    EXPECT_GT(m.headerChanges.size(), 10u);
    EXPECT_GT(m.faults.size(), 20u);
    for (size_t i = 1; i < m.faults.size(); ++i) {
        EXPECT_GT(m.faults[i].zNo, m.faults[i - 1].zNo);
        // Fault counts are running totals, so they may stay level but never fall, while the Z
        // numbers of the faults must rise.
        EXPECT_GE(m.faults[i].faults, m.faults[i - 1].faults);
    }
    const QDateTime lastZ = previous;
    // The clock has an hour flag of its own and must be shifted in the same way before it is
    // compared with the last shown Z time.
    const QDateTime clock = m.clockHourFlag == 2 ? m.clock.addSecs(3600) : m.clock;
    EXPECT_GT(clock, lastZ);
    EXPECT_LT(lastZ.secsTo(clock), 24 * 3600);
    // The blocks follow each other without separators, so the size is exactly the count times the
    // block length of the model.
    EXPECT_EQ(m.zBlocks(1, 3000).size(), 3000 * m.zBlockLength());
}

TEST_P(Generator, RepeatsWithItsSeed) {
    GeneratorOptions options;
    options.model = GetParam();
    options.zReports = 500;
    options.seed = 9;
    // Two separate calls must agree in every field, so nothing may depend on the current time or
    // on state left by the first call.
    EXPECT_EQ(generateFiscalMemory(options), generateFiscalMemory(options));
    const FiscalMemory nine = generateFiscalMemory(options);
    options.seed = 10;
    // The first signature is enough to show that the seed reaches the generated data.
    EXPECT_NE(generateFiscalMemory(options).zReports[0].signature, nine.zReports[0].signature);
    const auto again = FiscalMemory::fromJson(nine.toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, nine);
}

// Both generator tests run once for each of these models, which differ in the second signature and
// so in block length.
INSTANTIATE_TEST_SUITE_P(Models, Generator,
                         ::testing::Values(PrinterModel::FP500, PrinterModel::FP700));

}  // namespace
