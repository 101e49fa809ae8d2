#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "tests/e2e/ProcessRun.h"

// The fiscal memory image through the programs: korvalen-read keeps it, replays it, checks it and
// compares with an earlier file; korvalen-emu serves it. Real processes, a real RFC 2217 line on
// loopback, real files.

namespace {

const QString EmulatorFixtures = QStringLiteral(KORVALEN_SOURCE_DIR "/emulator/fixtures/");
const QString ImageFixtures = QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/");

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// The lines of standard error that start with `prefix`.
QList<QByteArray> linesStartingWith(const QByteArray& text, const QByteArray& prefix) {
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(prefix)) lines << line;
    return lines;
}

// An image's JSON with its hash made right again after a change, as a careful forger would.
QByteArray rehashed(QJsonObject file) {
    file.remove(QStringLiteral("sha256"));
    const QByteArray canonical = QJsonDocument(file).toJson(QJsonDocument::Compact);
    file.insert(QStringLiteral("sha256"),
                QString::fromLatin1(
                    QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex()));
    return QJsonDocument(file).toJson();
}

QJsonObject fixtureObject(const char* name) {
    return QJsonDocument::fromJson(readFileBytes(ImageFixtures + name)).object();
}

// ---- Record, replay, serve.

struct RecordCase {
    const char* legend;
    const char* fixture;
    const char* model;
    QStringList emulatorOptions;
    bool expectRetransmissions;
};

class RecordAndReplay : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordAndReplay, TheReplayAndTheServedImageGiveTheLiveReadsExportByteForByte) {
    const RecordCase& c = GetParam();
    QTemporaryDir dir;
    const QString image = dir.filePath("read.image");
    const QString live = dir.filePath("live.log");
    const QByteArray expected = readFileBytes(EmulatorFixtures + c.fixture + ".export");
    QByteArray liveIntegrity;
    {
        EmulatorProcess emulator(QStringList{"--fixture", c.fixture} + c.emulatorOptions);
        ASSERT_FALSE(emulator.address().isEmpty());
        const ProgramRun run = runReader(
            {"--model", c.model, "--port", emulator.address(), "--out", live, "--image", image});
        ASSERT_EQ(run.exitCode, 0) << c.legend << "\n" << run.err.constData();
        ASSERT_EQ(readFileBytes(live), expected) << c.legend;
        liveIntegrity = linesStartingWith(run.err, "integrity:").join('\n');
    }
    const QJsonObject header =
        QJsonDocument::fromJson(readFileBytes(image)).object().value("header").toObject();
    EXPECT_EQ(header.value("retransmissions").toInt() > 0, c.expectRetransmissions) << c.legend;

    // Replay, in both formats.
    const QString replayed = dir.filePath("replay.log");
    const ProgramRun replay = runReader({"--from-image", image, "--out", replayed});
    ASSERT_EQ(replay.exitCode, 0) << c.legend << "\n" << replay.err.constData();
    EXPECT_EQ(readFileBytes(replayed), expected) << c.legend;
    EXPECT_EQ(linesStartingWith(replay.err, "integrity:").join('\n'), liveIntegrity) << c.legend;
    const ProgramRun csvReplay = runReader({"--from-image", image, "--format", "csv"});
    ASSERT_EQ(csvReplay.exitCode, 0) << c.legend;
    EXPECT_TRUE(csvReplay.out.startsWith("\xEF\xBB\xBF")) << c.legend;

    // Verify.
    const ProgramRun verify = runReader({"--verify-image", image});
    ASSERT_EQ(verify.exitCode, 0) << c.legend << "\n" << verify.err.constData();
    EXPECT_TRUE(
        verify.out.contains("serial number: " + header.value("serialNumber").toString().toLatin1()))
        << verify.out.constData();
    EXPECT_TRUE(verify.out.contains("sha256: " + QJsonDocument::fromJson(readFileBytes(image))
                                                     .object()
                                                     .value("sha256")
                                                     .toString()
                                                     .toLatin1()));

    // Serve: a live read of the image's printer.
    EmulatorProcess served({"--image", image});
    ASSERT_FALSE(served.address().isEmpty()) << c.legend;
    const QString again = dir.filePath("again.log");
    const ProgramRun read =
        runReader({"--model", c.model, "--port", served.address(), "--out", again});
    ASSERT_EQ(read.exitCode, 0) << c.legend << "\n" << read.err.constData();
    EXPECT_EQ(readFileBytes(again), expected) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Image, RecordAndReplay,
    ::testing::Values(RecordCase{"FP-500", "fp500-small", "fp500", {"--baud", "0"}, false},
                      RecordCase{"FP-700", "fp700-small", "fp700", {"--baud", "0"}, false},
                      RecordCase{"FP-500 with corrupted and lost answers",
                                 "fp500-small",
                                 "fp500",
                                 {"--baud", "0", "--corrupt", "0.15", "--loss", "0.05",
                                  "--noise-seed", "3"},
                                 true},
                      RecordCase{"FP-700 with corrupted answers at the line speed",
                                 "fp700-small",
                                 "fp700",
                                 {"--corrupt", "0.2", "--noise-seed", "5", "--chunk", "61"},
                                 true}));

TEST(ImageServe, AFrameTheImageHoldsNoAnswerForGetsThePrintersErrorAndIsNamed) {
    // The image without its fault read: the printer has no answer to "N".
    QJsonObject file = fixtureObject("fp700-small.image");
    QJsonArray transactions = file["transactions"].toArray();
    for (qsizetype t = transactions.size() - 1; t >= 0; --t)
        if (transactions[t].toObject()["command"].toString() == "4e") transactions.removeAt(t);
    file["transactions"] = transactions;
    QTemporaryDir dir;
    const QString image = dir.filePath("no-faults.image");
    writeFile(image, rehashed(file));

    QProcess emulator;
    emulator.start(QStringLiteral(KORVALEN_EMU_PATH), {"--image", image, "--baud", "0"});
    ASSERT_TRUE(emulator.waitForStarted(10'000));
    while (!emulator.canReadLine() && emulator.waitForReadyRead(10'000)) {
    }
    const QString address = QString::fromUtf8(emulator.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty()) << emulator.readAllStandardError().constData();
    const ProgramRun run = runReader({"--model", "fp700", "--port", address});
    emulator.kill();
    emulator.waitForFinished(10'000);
    EXPECT_EQ(run.exitCode, 4) << run.err.constData();
    EXPECT_TRUE(run.err.contains("(103)")) << run.err.constData();
    EXPECT_TRUE(run.out.isEmpty());
    const QByteArray named = emulator.readAllStandardError();
    EXPECT_TRUE(named.contains("korvalen-emu: the image holds no answer for the frame aa fd 22"))
        << named.constData();
    EXPECT_TRUE(named.contains("answered with error 103")) << named.constData();
}

TEST(ImageServe, TheImageExcludesTheOptionsOfAnotherMemory) {
    const ProgramRun run =
        runProgram(QStringLiteral(KORVALEN_EMU_PATH),
                   {"--image", ImageFixtures + "fp700-small.image", "--fixture", "fp700-small"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("--image excludes --fixture")) << run.err.constData();
    const ProgramRun damaged = runProgram(QStringLiteral(KORVALEN_EMU_PATH),
                                          {"--image", KORVALEN_SOURCE_DIR "/README.md"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.err.contains("is not JSON")) << damaged.err.constData();
}

TEST(ImageRecord, AFailedReadWritesNoImageAndLeavesAnOldOneWhole) {
    EmulatorProcess emulator({"--fixture", "fp700-small", "--baud", "0", "--fail-command", "I:92"});
    ASSERT_FALSE(emulator.address().isEmpty());
    QTemporaryDir dir;
    const QString image = dir.filePath("read.image");
    writeFile(image, "an older image\n");
    const ProgramRun run =
        runReader({"--model", "fp700", "--port", emulator.address(), "--image", image});
    EXPECT_EQ(run.exitCode, 4) << run.err.constData();
    EXPECT_EQ(readFileBytes(image), QByteArray("an older image\n"));
}

// ---- Damaged images: refused with a sentence, exit 7, nothing written.

struct DamageCase {
    const char* legend;
    std::function<QByteArray()> make;
    const char* sentence;  // a part of the error line
};

class DamagedImage : public ::testing::TestWithParam<DamageCase> {};

QByteArray withChange(const std::function<void(QJsonObject&)>& change) {
    QJsonObject file = fixtureObject("fp700-small.image");
    change(file);
    return rehashed(file);
}

// Changes one exchange of the read's transaction `t`, frame `e`.
QByteArray withExchange(int t, int e, const std::function<void(QJsonObject&)>& change) {
    return withChange([&](QJsonObject& file) {
        QJsonArray transactions = file.value("transactions").toArray();
        QJsonObject transaction = transactions[t].toObject();
        QJsonArray exchanges = transaction.value("exchanges").toArray();
        QJsonObject exchange = exchanges[e].toObject();
        change(exchange);
        exchanges[e] = exchange;
        transaction["exchanges"] = exchanges;
        transactions[t] = transaction;
        file["transactions"] = transactions;
    });
}

// An answer frame whose last data byte is changed and whose checksum is made right again.
QString forgedAnswer(const QString& hex, int fromEnd, char value) {
    QByteArray frame = QByteArray::fromHex(hex.toLatin1());
    frame[frame.size() - 1 - fromEnd] = value;
    char sum = 0;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) sum ^= frame[i];
    frame[frame.size() - 1] = sum;
    return QString::fromLatin1(frame.toHex());
}

TEST_P(DamagedImage, IsRefusedWithASentenceAndNothingIsWritten) {
    const DamageCase& c = GetParam();
    QTemporaryDir dir;
    const QString image = dir.filePath("damaged.image");
    writeFile(image, c.make());
    const ProgramRun verify = runReader({"--verify-image", image});
    EXPECT_EQ(verify.exitCode, 7) << c.legend << "\n" << verify.err.constData();
    EXPECT_TRUE(verify.err.contains(c.sentence)) << c.legend << "\n" << verify.err.constData();
    EXPECT_TRUE(verify.out.isEmpty()) << c.legend;

    const QString out = dir.filePath("export.log");
    writeFile(out, "older export\r\n");
    const ProgramRun replay = runReader({"--from-image", image, "--out", out});
    EXPECT_EQ(replay.exitCode, 7) << c.legend << "\n" << replay.err.constData();
    EXPECT_EQ(readFileBytes(out), QByteArray("older export\r\n")) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Image, DamagedImage,
    ::testing::Values(
        DamageCase{"a changed byte",
                   [] {
                       QByteArray bytes = readFileBytes(ImageFixtures + "fp700-small.image");
                       const qsizetype at = bytes.indexOf("\"answer\": \"aa") + 14;
                       bytes[at] = bytes[at] == '0' ? '1' : '0';
                       return bytes;
                   },
                   "SHA-256 does not match"},
        DamageCase{"a truncated file",
                   [] { return readFileBytes(ImageFixtures + "fp700-small.image").left(4000); },
                   "is not JSON"},
        DamageCase{"an empty file", [] { return QByteArray(); }, "is not JSON"},
        DamageCase{"an array, not an object", [] { return QByteArray("[1, 2]"); },
                   "not a JSON object"},
        DamageCase{"another format",
                   [] { return withChange([](QJsonObject& f) { f["format"] = "zip"; }); },
                   "not a fiscal memory image"},
        DamageCase{"an unknown version",
                   [] { return withChange([](QJsonObject& f) { f["version"] = 2; }); },
                   "version 2 is unknown"},
        DamageCase{"no hash",
                   [] {
                       QJsonObject f = fixtureObject("fp700-small.image");
                       f.remove("sha256");
                       return QJsonDocument(f).toJson();
                   },
                   "\"sha256\" is missing"},
        DamageCase{"an unknown member",
                   [] { return withChange([](QJsonObject& f) { f["extra"] = 1; }); },
                   "unknown member \"extra\""},
        DamageCase{"a header field of the wrong type",
                   [] {
                       return withChange([](QJsonObject& f) {
                           QJsonObject h = f["header"].toObject();
                           h["lastZ"] = "5";
                           f["header"] = h;
                       });
                   },
                   "\"lastZ\" is missing or not a whole number"},
        DamageCase{"an unknown printer type",
                   [] {
                       return withChange([](QJsonObject& f) {
                           QJsonObject h = f["header"].toObject();
                           h["printerType"] = "fp900";
                           f["header"] = h;
                       });
                   },
                   "printer type \"fp900\" is unknown"},
        DamageCase{"transactions that are no array",
                   [] { return withChange([](QJsonObject& f) { f["transactions"] = "none"; }); },
                   "\"transactions\" is missing or not an array"},
        DamageCase{"hex with an odd number of digits",
                   [] {
                       return withExchange(2, 1, [](QJsonObject& e) {
                           e["answer"] = e["answer"].toString() + "0";
                       });
                   },
                   "odd number of hex digits"},
        DamageCase{"hex with a letter that is no digit",
                   [] {
                       return withExchange(2, 1, [](QJsonObject& e) {
                           e["sent"] = "zz" + e["sent"].toString().mid(2);
                       });
                   },
                   "not a hex digit"},
        DamageCase{"a huge length in an answer frame",
                   [] {
                       return withExchange(2, 1, [](QJsonObject& e) {
                           QString answer = e["answer"].toString();
                           answer.replace(6, 4, "ffff");
                           e["answer"] = answer;
                       });
                   },
                   "is not a whole frame"},
        DamageCase{"a time that is no number",
                   [] { return withExchange(0, 0, [](QJsonObject& e) { e["atMs"] = "soon"; }); },
                   "\"atMs\" is missing or not a whole number"},
        DamageCase{"a header that names another printer than the answers",
                   [] {
                       return withChange([](QJsonObject& f) {
                           QJsonObject h = f["header"].toObject();
                           h["serialNumber"] = "CAS70000000";
                           f["header"] = h;
                       });
                   },
                   "name another printer than its header"},
        DamageCase{"a status answer that decodes to nonsense",
                   [] {
                       // The status read's answer, its last Z no longer digits.
                       return withChange([](QJsonObject& f) {
                           QJsonArray ts = f["transactions"].toArray();
                           for (qsizetype t = 0; t < ts.size(); ++t) {
                               QJsonObject tr = ts[t].toObject();
                               if (tr["command"].toString() != "53") continue;  // "S"
                               QJsonArray es = tr["exchanges"].toArray();
                               QJsonObject e = es[1].toObject();
                               QString answer = e["answer"].toString();
                               const QByteArray frame = QByteArray::fromHex(answer.toLatin1());
                               for (int k = 1; k < frame.size() - 14; ++k)
                                   answer = forgedAnswer(answer, k, 'x');
                               e["answer"] = answer;
                               es[1] = e;
                               tr["exchanges"] = es;
                               ts[t] = tr;
                           }
                           f["transactions"] = ts;
                       });
                   },
                   "do not"}));

// ---- Images beyond what a read can make: whole frames and a right hash, refused by the bounds of
// a read before anything is replayed, exit 7 from every command that takes an image.

// Every exchange preceded by a copy of it answering another sequence number.
QByteArray withLateCopies() {
    return withChange([](QJsonObject& file) {
        QJsonArray transactions = file.value("transactions").toArray();
        for (qsizetype t = 0; t < transactions.size(); ++t) {
            QJsonObject transaction = transactions[t].toObject();
            QJsonArray exchanges;
            for (const QJsonValue& value : transaction.value("exchanges").toArray()) {
                QJsonObject copy = value.toObject();
                QByteArray answer = QByteArray::fromHex(copy["answer"].toString().toLatin1());
                answer[7] = char(std::uint8_t(answer[7]) ^ 0x40);
                char sum = 0;
                for (qsizetype i = 0; i + 1 < answer.size(); ++i) sum ^= answer[i];
                answer[answer.size() - 1] = sum;
                copy["answer"] = QString::fromLatin1(answer.toHex());
                exchanges.append(copy);
                exchanges.append(value);
            }
            transaction["exchanges"] = exchanges;
            transactions[t] = transaction;
        }
        file["transactions"] = transactions;
    });
}

struct BeyondCase {
    const char* legend;
    std::function<QByteArray()> make;
    const char* sentence;
};

class ImageBeyondARead : public ::testing::TestWithParam<BeyondCase> {};

TEST_P(ImageBeyondARead, IsRefusedByEveryCommandThatTakesAnImage) {
    const BeyondCase& c = GetParam();
    QTemporaryDir dir;
    const QString image = dir.filePath("beyond.image");
    writeFile(image, c.make());
    const QString out = dir.filePath("export.log");
    writeFile(out, "older export\r\n");
    const QList<QStringList> commands = {
        {"--verify-image", image},
        {"--from-image", image, "--out", out},
        {"--from-image", ImageFixtures + "fp700-small.image", "--compare", image, "--out", out},
    };
    for (const QStringList& arguments : commands) {
        const ProgramRun run = runReader(arguments);
        EXPECT_EQ(run.exitCode, 7) << c.legend << " " << qPrintable(arguments.first()) << "\n"
                                   << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.sentence))
            << c.legend << " " << qPrintable(arguments.join(' ')) << "\n"
            << run.err.constData();
        EXPECT_EQ(readFileBytes(out), QByteArray("older export\r\n")) << c.legend;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ImageBeyondARead,
    ::testing::Values(BeyondCase{"late copies", &withLateCopies,
                                 "is answered with another frame's sequence number"},
                      BeyondCase{"no transactions",
                                 [] {
                                     return withChange(
                                         [](QJsonObject& f) { f["transactions"] = QJsonArray(); });
                                 },
                                 "the image holds 0 transactions: a read makes 5 to 13"},
                      BeyondCase{"too many transactions",
                                 [] {
                                     return withChange([](QJsonObject& f) {
                                         QJsonArray transactions = f["transactions"].toArray();
                                         const QJsonArray read = transactions;
                                         for (const QJsonValue& t : read) transactions.append(t);
                                         f["transactions"] = transactions;
                                     });
                                 },
                                 "holds 16 transactions: a read makes 5 to 13"}),
    [](const auto& info) {
        std::string name = info.param.legend;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(DamagedImage, ADirectoryOrAMissingFileIsNoImage) {
    QTemporaryDir dir;
    const ProgramRun directory = runReader({"--verify-image", dir.path()});
    EXPECT_EQ(directory.exitCode, 7);
    EXPECT_TRUE(directory.err.contains("is not a regular file")) << directory.err.constData();
    const ProgramRun missing = runReader({"--verify-image", dir.filePath("none.image")});
    EXPECT_EQ(missing.exitCode, 7);
    EXPECT_TRUE(missing.err.contains("does not exist")) << missing.err.constData();
}

TEST(DamagedImage, AFileLargerThanAnyImageIsRefusedUnread) {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.image");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(9 * 1024 * 1024));
    file.close();
    const ProgramRun run = runReader({"--verify-image", path});
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_TRUE(run.err.contains("is larger than")) << run.err.constData();
}

// ---- Compare with an earlier file.

struct CompareCase {
    const char* legend;
    std::function<QByteArray()> earlier;
    int exitCode;
    QList<QByteArray> lines;  // the compare: lines, in order
};

class CompareWithEarlier : public ::testing::TestWithParam<CompareCase> {};

QByteArray fixtureExport(const char* name) {
    return readFileBytes(EmulatorFixtures + name + ".export");
}

QList<QByteArray> exportLines(const char* name) {
    QList<QByteArray> lines = fixtureExport(name).split('\n');
    lines.removeLast();  // after the last CR LF
    return lines;
}

QByteArray csvOfFixture() {
    return runReader({"--from-image", ImageFixtures + "fp700-small.image", "--format", "csv"}).out;
}

TEST_P(CompareWithEarlier, NamesEveryEarlierReportThatDiffersOrIsMissing) {
    const CompareCase& c = GetParam();
    QTemporaryDir dir;
    const QString earlier = dir.filePath("earlier");
    writeFile(earlier, c.earlier());
    const QString out = dir.filePath("now.log");
    const ProgramRun run = runReader(
        {"--from-image", ImageFixtures + "fp700-small.image", "--compare", earlier, "--out", out});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.legend << "\n" << run.err.constData();
    EXPECT_EQ(linesStartingWith(run.err, "compare:"), c.lines) << c.legend << "\n"
                                                               << run.err.constData();
    // The export is written either way.
    EXPECT_EQ(readFileBytes(out), fixtureExport("fp700-small")) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Image, CompareWithEarlier,
    ::testing::Values(
        CompareCase{"the same export",
                    [] { return fixtureExport("fp700-small"); },
                    0,
                    {"compare: 0 differences, 0 new Z reports"}},
        CompareCase{"the same CSV, with its byte order mark",
                    csvOfFixture,
                    0,
                    {"compare: 0 differences, 0 new Z reports"}},
        CompareCase{"the same CSV without a byte order mark",
                    [] { return csvOfFixture().mid(3); },
                    0,
                    {"compare: 0 differences, 0 new Z reports"}},
        CompareCase{"the same image",
                    [] { return readFileBytes(ImageFixtures + "fp700-small.image"); },
                    0,
                    {"compare: 0 differences, 0 new Z reports"}},
        CompareCase{
            "an edited GPN",
            [] {
                QList<QByteArray> lines = exportLines("fp700-small");
                lines[2].replace(16, 8, "00000999");
                return lines.join('\n') + '\n';
            },
            6,
            {"compare: Z 3: GPN 00000999 → 00000301", "compare: 1 differences, 0 new Z reports"}},
        CompareCase{"an edited count in the CSV",
                    [] {
                        QByteArray csv = csvOfFixture();
                        csv.replace(";301;", ";302;");
                        return csv;
                    },
                    6,
                    {"compare: Z 3: GPN 302 → 301", "compare: 1 differences, 0 new Z reports"}},
        CompareCase{"earlier reports missing now",
                    [] {
                        QList<QByteArray> lines = exportLines("fp700-small");
                        QByteArray extra = lines[4];
                        extra.replace(11, 4, "0009");
                        lines << extra;
                        return lines.join('\n') + '\n';
                    },
                    6,
                    {"compare: Z 9: missing", "compare: 1 differences, 0 new Z reports"}},
        CompareCase{"new reports since",
                    [] { return exportLines("fp700-small").mid(0, 3).join('\n') + '\n'; },
                    0,
                    {"compare: 0 differences, 2 new Z reports"}},
        CompareCase{
            "another printer's export",
            [] {
                QList<QByteArray> lines = exportLines("fp700-small");
                lines[0].replace(25, 40, QByteArray(40, 'A'));
                lines[1].replace(16, 8, "00000001");
                return lines.mid(0, 2).join('\n') + '\n';
            },
            6,
            {"compare: Z 1: DS AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA → "
             "56E6A0257A959AAC7221BC1D1F25D3C1DD69BB19",
             "compare: Z 2: GPN 00000001 → 00000240", "compare: 2 differences, 3 new Z reports"}}));

struct BadEarlierCase {
    const char* legend;
    QByteArray bytes;
    const char* sentence;
};

class BadEarlierFile : public ::testing::TestWithParam<BadEarlierCase> {};

TEST_P(BadEarlierFile, IsRefusedBeforeTheReadAndNothingIsWritten) {
    const BadEarlierCase& c = GetParam();
    QTemporaryDir dir;
    const QString earlier = dir.filePath("earlier");
    writeFile(earlier, c.bytes);
    const QString out = dir.filePath("now.log");
    const ProgramRun run = runReader(
        {"--from-image", ImageFixtures + "fp700-small.image", "--compare", earlier, "--out", out});
    EXPECT_EQ(run.exitCode, 7) << c.legend << "\n" << run.err.constData();
    EXPECT_TRUE(run.err.contains(c.sentence)) << c.legend << "\n" << run.err.constData();
    EXPECT_FALSE(QFileInfo::exists(out)) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Image, BadEarlierFile,
    ::testing::Values(
        BadEarlierCase{"a log with a short line",
                       fixtureExport("fp700-small").left(130) + "2306\r\n",
                       "line 2 is too short for an export line"},
        BadEarlierCase{"a log line with letters for the Z",
                       QByteArray(10, '2') + " 00X1 00000108" + QByteArray(111, ' ') + "\r\n",
                       "line 1 has no Z number"},
        BadEarlierCase{"a CSV with a row of too few fields",
                       "\xEF\xBB\xBF"
                       "a;b;c;d;e;f;g;h\r\n1;2\r\n",
                       "line 2 of the CSV file has 2 fields, not 8"},
        BadEarlierCase{"a CSV with letters for a count",
                       "a;b;c;d;e;f;g;h\r\n01/01/2024 10:00;1;5;X;0;0;zero;0\r\n",
                       "has no number as ERR3: \"zero\""},
        BadEarlierCase{"a CSV that ends inside quotes", "a;b;c;d;e;f;g;h\r\n\"open",
                       "ends inside a quoted field"},
        BadEarlierCase{"an image with a wrong hash",
                       "{\"format\": \"korvalen-fiscal-memory-image\", \"version\": 1, "
                       "\"sha256\": \"00\"}",
                       "SHA-256 does not match"}));

// ---- The command line.

struct RefusedCase {
    const char* legend;
    QStringList arguments;
    const char* sentence;
};

class ImageOptionsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ImageOptionsRefused, WithStatus1) {
    const RefusedCase& c = GetParam();
    const ProgramRun run = runReader(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.legend << "\n" << run.err.constData();
    EXPECT_TRUE(run.err.contains(c.sentence)) << c.legend << "\n" << run.err.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Image, ImageOptionsRefused,
    ::testing::Values(RefusedCase{"--from-image with --model",
                                  {"--from-image", "x.image", "--model", "fp700"},
                                  "--from-image takes no --model"},
                      RefusedCase{"--from-image with --port",
                                  {"--from-image", "x.image", "--port", "COM1"},
                                  "--from-image takes no --port"},
                      RefusedCase{"--from-image in an unknown format",
                                  {"--from-image", "x.image", "--format", "xls"},
                                  "--format takes log, csv or pdf, not xls"},
                      RefusedCase{"--verify-image with --out",
                                  {"--verify-image", "x.image", "--out", "y"},
                                  "--verify-image takes no --out"},
                      RefusedCase{"--image without a file",
                                  {"--model", "fp700", "--port", "COM1", "--image="},
                                  "--image needs a value"},
                      RefusedCase{"--compare twice",
                                  {"--from-image", "x.image", "--compare", "a", "--compare", "b"},
                                  "compare"}));

}  // namespace
