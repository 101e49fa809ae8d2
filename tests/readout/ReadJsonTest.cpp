// The JSON export: valid against its schema (docs/read-json.schema.json, checked by Debian's
// python3-jsonschema), read back into the same rows, and taken as an earlier file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "emulator/FiscalMemory.h"
#include "emulator/MemoryGenerator.h"
#include "readout/AuditReport.h"
#include "readout/EarlierFileLoad.h"
#include "readout/ReadJson.h"
#include "readout/ZCompare.h"
#include "tests/readout/EmulatedReads.h"

using namespace korvalen;

namespace {

// The emulator and the readout have separate types for the printer. Any model other than FP700
// counts as FP500 here, so a further model needs its own branch.
PrinterType typeOf(const emu::FiscalMemory& memory) {
    return memory.model == emu::PrinterModel::FP700 ? PrinterType::CasioFp700
                                                    : PrinterType::CasioFp500;
}

// The report of a read of `memory` as both programs gather it, with where its Z reports came
// from and the headers through time.
AuditReport reportOfRead(const emu::FiscalMemory& memory) {
    const PrinterType type = typeOf(memory);
    const ReadReport read = test::readEmulated(memory, type);
    // Not fatal, as a function that returns a value cannot use ASSERT: the report is still built
    // from whatever rows there are.
    EXPECT_EQ(read.outcome.result, ReadResult::Done);
    // The date is fixed and not taken from the clock, so the exports do not change from one run to
    // the next.
    AuditReport report = makeAuditReport(type, read.outcome.records.printer.serialNumber,
                                         QStringLiteral("rfc2217://127.0.0.1:4000"),
                                         *encodeDateTime({2026, 12, 18, 14, 5, 0, 0}), read.rows);
    report.readUtcOffset = 7200;
    // Greek letters, so that each export carries text beyond ASCII through the writer, the parser
    // and the validator.
    report.operatorName = QStringLiteral("Ελεγκτής Α.");
    if (read.image) report.imageSha256 = read.image->sha256();
    // `back()` is undefined on an empty list, hence the 0 for a read without rows.
    report.zSources = auditZSources(read.rows.empty() ? 0 : read.rows.back().number,
                                    read.firstZFromPrinter, read.buildsOnSha256);
    setAuditHeaders(report, read.outcome.records.headerChanges);
    return report;
}

// Validates each file against the schema; the validator's complaints when any.
QString schemaComplaints(const QStringList& files) {
    // With `-c`, `sys.argv[0]` is the option itself, so the schema is argument 1 and the files
    // follow from 2. `check_schema` raises when the schema itself is invalid, which also ends in a
    // nonzero exit code.
    const QString script = QStringLiteral(
        "import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "jsonschema.Draft7Validator.check_schema(schema)\n"
        "bad = 0\n"
        "for name in sys.argv[2:]:\n"
        "    for error in jsonschema.Draft7Validator(schema).iter_errors(json.load(open(name, "
        "encoding='utf-8'))):\n"
        "        bad += 1\n"
        "        print(name, list(error.absolute_path), error.message)\n"
        "sys.exit(1 if bad else 0)\n");
    QProcess python;
    // The arguments go to the process as a list, without a shell, so paths with spaces need no
    // quoting.
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"), script,
                             QStringLiteral(KORVALEN_SOURCE_DIR "/docs/read-json.schema.json")} +
                     files);
    // Also false when python3 cannot be started, so a machine without it fails the test instead of
    // passing it unchecked.
    if (!python.waitForFinished(60'000)) return QStringLiteral("python3 did not finish");
    // Standard error is included because a missing module or an invalid schema is reported there,
    // not by the script's own print.
    const QString output =
        QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    return python.exitCode() == 0 ? QString() : output;
}

bool writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    // `write` returns the bytes taken or -1, so a short write counts as failure. The file is
    // closed on return, which flushes it before the validator or the loader opens it.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every built-in fixture and a generated memory with every event, so that each part of the
// format is in some export.
std::vector<emu::FiscalMemory> memories() {
    std::vector<emu::FiscalMemory> all;
    for (const QString& name : emu::FiscalMemory::builtInNames()) {
        auto memory = emu::FiscalMemory::loadBuiltIn(name);
        EXPECT_TRUE(memory) << name.toStdString();
        // A fixture that does not load fails the test but is left out, so the others are still
        // checked.
        if (memory) all.push_back(*memory);
    }
    emu::GeneratorOptions options;
    options.model = emu::PrinterModel::FP500;
    options.zReports = 80;
    options.firstDay = QDate(2024, 1, 2);
    // Designated initializers must keep the order in which the fields are declared.
    options.events = {.headerChanges = {40},
                      .interventions = {10, 20},
                      .faults = {30},
                      .disconnections = {50},
                      .datesAfterClock = {80}};
    all.push_back(emu::generateFiscalMemory(options));
    return all;
}

TEST(ReadJson, EveryFixturesExportMatchesTheSchemaAndReadsBackIntoTheSameRows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    for (const emu::FiscalMemory& memory : memories()) {
        const AuditReport report = reportOfRead(memory);
        const QByteArray bytes = readJson(report);
        // A second export of the same report must not differ, for instance in the order of its
        // keys or by a time of writing.
        EXPECT_EQ(readJson(report), bytes) << "the same report, the same bytes";
        const auto back = parseReadJson(bytes);
        ASSERT_TRUE(back) << back.error().toStdString();
        EXPECT_EQ(back->rows, report.rows);
        // Trimmed on both sides, so padding around the serial number does not count as a
        // difference.
        EXPECT_EQ(back->serialNumber.trimmed(), memory.serialNumber.trimmed());
        EXPECT_EQ(back->printerModel, report.printerModel);
        // The size is taken before the name is added, so the files are read-0.json, read-1.json
        // and so on, and none overwrites another.
        files << dir.filePath(QStringLiteral("read-%1.json").arg(files.size()));
        ASSERT_TRUE(writeFile(files.back(), bytes));
    }
    // One run of the validator covers all files. Comparing with an empty string, not just testing
    // for one, makes a failure print the complaints.
    EXPECT_EQ(schemaComplaints(files), QString());
}

// Hand edits, a comparison and a read built on the archive: the parts a plain read lacks.
TEST(ReadJson, HandEditsAndAComparisonKeepThePrinterValuesAndBothSides) {
    emu::GeneratorOptions options;
    options.zReports = 12;
    AuditReport report = reportOfRead(emu::generateFiscalMemory(options));
    // A copy taken before the edit; it serves below both as the printer's values and as the
    // earlier file's row.
    const ZRow printerRow = report.rows[3];
    report.rows[3].generalNumber = 77;
    // Changing the row does not record the edit. The original row and the edited column have to be
    // entered here for the export to show both values.
    report.handEdits.rows.push_back({printerRow.id, printerRow, {ZColumn::Gpn}});
    // Must come before `pop_back`, which destroys the row. Of the 12 rows 11 remain, hence the 11
    // given to `auditZSources`.
    report.handEdits.removedRows.push_back(report.rows.back());
    report.rows.pop_back();
    // Z 8 is the first from the printer, so those before it come from the earlier read: two
    // sources, checked below.
    report.zSources = auditZSources(11, 8, QString(64, u'b'));
    EarlierFile earlier;
    earlier.fileName = QStringLiteral("earlier.log");
    earlier.contents = {ExportFileKind::Image, earlierRowsOf({printerRow}, ExportFileKind::Image)};
    // Has to follow the edits, since it compares the rows as they now stand: the earlier row holds
    // the printer's number, the present one 77.
    report.comparison =
        makeAuditComparison(earlier, compareWithEarlier(earlier.contents, report.rows));

    const QByteArray bytes = readJson(report);
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    const QJsonObject edited = root["rows"].toArray()[3].toObject();
    EXPECT_EQ(edited["gpn"].toInt(), 77);
    EXPECT_EQ(edited["handEdit"].toObject()["printerValues"].toObject()["gpn"].toInt(),
              printerRow.generalNumber);
    EXPECT_EQ(root["removedByHand"].toArray().size(), 1);
    const QJsonArray sources = root["read"].toObject()["zSources"].toArray();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].toObject()["from"].toString(), QStringLiteral("archive"));
    EXPECT_EQ(sources[1].toObject()["firstZ"].toInt(), 8);
    QStringList kinds;
    for (const QJsonValue finding : root["findings"].toArray())
        kinds << finding.toObject()["kind"].toString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("hand-edit")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("difference")));
    // Stays empty when no difference of kind "field" is found; the checks below then fail on empty
    // strings.
    QJsonObject difference;
    for (const QJsonValue d : root["comparison"].toObject()["differences"].toArray())
        if (d.toObject()["kind"].toString() == QStringLiteral("field")) difference = d.toObject();
    EXPECT_EQ(difference["column"].toString(), QStringLiteral("gpn"));
    // A difference gives its values as text, whatever the column, while the row itself holds `gpn`
    // as a number.
    EXPECT_EQ(difference["earlier"].toString(), QString::number(printerRow.generalNumber));
    EXPECT_EQ(difference["now"].toString(), QStringLiteral("77"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("edited.json"));
    ASSERT_TRUE(writeFile(file, bytes));
    EXPECT_EQ(schemaComplaints({file}), QString());
    const auto back = parseReadJson(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rows.size(), report.rows.size());
    EXPECT_EQ(back->rows[3].generalNumber, 77) << "the rows as shown, edits and all";
}

// The earlier-file loader takes the JSON export as it takes the other formats: the same read
// compares without a difference, and a JSON export of another printer is refused by name.
TEST(ReadJson, IsAnEarlierFileLikeTheOtherFormats) {
    emu::GeneratorOptions options;
    options.model = emu::PrinterModel::FP700;
    options.zReports = 15;
    const emu::FiscalMemory memory = emu::generateFiscalMemory(options);
    const AuditReport report = reportOfRead(memory);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("earlier.json"));
    ASSERT_TRUE(writeFile(file, readJson(report)));

    const auto earlier = loadEarlierFile(file);
    ASSERT_TRUE(earlier) << earlier.error().toStdString();
    // The rows went through the file and back, so a value lost or changed on the way would show up
    // here.
    EXPECT_TRUE(compareWithEarlier(earlier->contents, report.rows).differences.empty());
    EXPECT_EQ(earlierPrinterRefusal(*earlier, PrinterType::CasioFp700, memory.serialNumber),
              std::nullopt);
    // The printer type is the right one here; the serial number alone is enough for a refusal.
    EXPECT_TRUE(earlierPrinterRefusal(*earlier, PrinterType::CasioFp700, "CAS00000001"));

    // A copy, so the report keeps its rows and the one altered signature must give exactly one
    // difference.
    std::vector<ZRow> changed = report.rows;
    changed[4].signature = "OTHER";
    const ZComparison comparison = compareWithEarlier(earlier->contents, changed);
    ASSERT_EQ(comparison.differences.size(), 1u);
    EXPECT_EQ(comparison.differences[0].z, changed[4].number);

    // Replaces the good export. This is well-formed JSON with a format and version, so what is
    // left to refuse is the row, whose `z` is text where a number belongs.
    ASSERT_TRUE(writeFile(file, QByteArray("{\"format\": \"korvalen-read\", \"version\": 1, "
                                           "\"printer\": {\"serialNumber\": \"A\"}, "
                                           "\"rows\": [{\"z\": \"one\"}]}")));
    const auto broken = loadEarlierFile(file);
    ASSERT_FALSE(broken);
    // The message must name the place in the file, counted from 0, so that a user can find the bad
    // row.
    EXPECT_TRUE(broken.error().contains(QStringLiteral("rows[0]"))) << broken.error().toStdString();
}

}  // namespace
