#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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

// An image's JSON with its hash made right again after a change, as a careful forger would. A
// signature is kept as it was: the hash is of everything else.
QByteArray rehashed(QJsonObject file) {
    file.remove(QStringLiteral("sha256"));
    const QJsonValue signature = file.take(QStringLiteral("signature"));
    const QByteArray canonical = QJsonDocument(file).toJson(QJsonDocument::Compact);
    file.insert(QStringLiteral("sha256"),
                QString::fromLatin1(
                    QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex()));
    if (!signature.isUndefined()) file.insert(QStringLiteral("signature"), signature);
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
    EmulatorProcess served({"--image", image, "--baud", "0"});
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
                   [] { return withChange([](QJsonObject& f) { f["version"] = 3; }); },
                   "version 3 is unknown"},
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
        CompareCase{
            "a row deleted inside the earlier file's range",
            [] {
                QList<QByteArray> lines = exportLines("fp700-small");
                lines.removeAt(2);
                return lines.join('\n') + '\n';
            },
            6,
            {"compare: Z 3: missing from EARLIER", "compare: 1 differences, 0 new Z reports"}},
        CompareCase{
            "a row listed twice",
            [] {
                QList<QByteArray> lines = exportLines("fp700-small");
                lines.insert(1, lines[1]);
                return lines.join('\n') + '\n';
            },
            6,
            {"compare: Z 2: listed twice in EARLIER", "compare: 1 differences, 0 new Z reports"}},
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

// An image of another printer is refused after the read and before anything is written.
struct OtherPrinterCase {
    const char* legend;
    QString now;      // the image read now
    QString earlier;  // the earlier image
    const char* sentence;
};

class OtherPrinterImage : public ::testing::TestWithParam<OtherPrinterCase> {};

// An image of the fixture's printer, recorded from the emulator serving it.
QString recordedImage(const QTemporaryDir& dir, const QString& fixture, const char* model) {
    const QString image = dir.filePath(fixture.section('/', -1).section('.', 0, 0) + ".image");
    EmulatorProcess emulator({"--fixture", fixture, "--baud", "0"});
    EXPECT_FALSE(emulator.address().isEmpty());
    const ProgramRun run = runReader({"--model", model, "--port", emulator.address(), "--out",
                                      dir.filePath("recorded.log"), "--image", image});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    return image;
}

TEST_P(OtherPrinterImage, IsRefusedWithStatus7NamingBothPrinters) {
    const OtherPrinterCase& c = GetParam();
    QTemporaryDir dir;
    const QString now = c.now.isEmpty() ? recordedImage(dir, "fp600-fresh", "fp600") : c.now;
    const QString out = dir.filePath("now.pdf");
    const ProgramRun run =
        runReader({"--from-image", now, "--compare", c.earlier, "--out", out, "--format", "pdf"});
    EXPECT_EQ(run.exitCode, 7) << c.legend << "\n" << run.err.constData();
    EXPECT_TRUE(run.err.contains(c.sentence)) << c.legend << "\n" << run.err.constData();
    EXPECT_TRUE(linesStartingWith(run.err, "compare:").isEmpty()) << run.err.constData();
    EXPECT_FALSE(QFileInfo::exists(out)) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Image, OtherPrinterImage,
    ::testing::Values(
        // The earlier image's serial number first, then the one read now.
        OtherPrinterCase{"another serial number",
                         {},
                         ImageFixtures + "fp500-small.image",
                         "error: the earlier image is of another printer: CAS50012345, not "
                         "CAS60000001"},
        OtherPrinterCase{"another model", ImageFixtures + "fp700-small.image",
                         ImageFixtures + "fp500-small.image",
                         "error: the earlier image is of another printer model: Casio FP500 / "
                         "FP600, not Casio FP700"}));

// The program's own exports of signatures holding every byte that upset the text round trip
// compare equal with the image they came from, in every format, and so does the image itself.
TEST(OwnExports, OfOddSignaturesCompareEqualWithTheirImage) {
    QTemporaryDir dir;
    QJsonObject fixture =
        QJsonDocument::fromJson(readFileBytes(EmulatorFixtures + "fp700-small.json")).object();
    QJsonArray reports = fixture.value("zReports").toArray();
    const QList<QByteArray> signatures{";starts with the CSV separator", "line\nfeed and CR\r\n",
                                       "\xFF\xFF bytes \xFF", "  blanks at both ends  ",
                                       "no-break space\xA0"};
    for (int i = 0; i < signatures.size() && i < reports.size(); ++i) {
        QJsonObject report = reports[i].toObject();
        report.remove("signature");
        report.insert("signatureHex", QString::fromLatin1(signatures[i].toHex().toUpper()));
        reports[i] = report;
    }
    fixture.insert("zReports", reports);
    const QString fixtureFile = dir.filePath("odd.json");
    writeFile(fixtureFile, QJsonDocument(fixture).toJson());
    const QString image = recordedImage(dir, fixtureFile, "fp700");
    ASSERT_TRUE(QFileInfo::exists(image));

    for (const char* format : {"log", "csv"}) {
        const QString earlier = dir.filePath(QStringLiteral("earlier.") + format);
        const ProgramRun written =
            runReader({"--from-image", image, "--format", format, "--out", earlier});
        ASSERT_EQ(written.exitCode, 0) << written.err.constData();
        const ProgramRun compared = runReader({"--from-image", image, "--compare", earlier});
        EXPECT_EQ(compared.exitCode, 0) << format << "\n" << compared.err.constData();
        EXPECT_EQ(linesStartingWith(compared.err, "compare:"),
                  QList<QByteArray>{"compare: 0 differences, 0 new Z reports"})
            << format << "\n"
            << compared.err.constData();
    }
    // One file named twice is refused; a copy of the image is compared with it.
    const QString copy = dir.filePath("copy.image");
    ASSERT_TRUE(QFile::copy(image, copy));
    const ProgramRun itself = runReader({"--from-image", image, "--compare", copy});
    EXPECT_EQ(itself.exitCode, 0) << itself.err.constData();
    EXPECT_EQ(linesStartingWith(itself.err, "compare:"),
              QList<QByteArray>{"compare: 0 differences, 0 new Z reports"});
}

// The PDF of a read compared with an earlier file carries the comparison: its counts in the title
// block, the earlier file's name and hash, and each difference with its column's Greek caption.
TEST(ComparedPdf, HasTheComparisonSection) {
    QTemporaryDir dir;
    const QString earlier = dir.filePath("earlier.log");
    QList<QByteArray> lines = exportLines("fp700-small");
    lines[2].replace(16, 8, "00000999");  // Z 3's GPN
    lines.removeAt(1);                    // Z 2
    writeFile(earlier, lines.join('\n') + '\n');
    const QString out = dir.filePath("now.pdf");
    const ProgramRun run = runReader({"--from-image", ImageFixtures + "fp700-small.image",
                                      "--compare", earlier, "--format", "pdf", "--out", out});
    EXPECT_EQ(run.exitCode, 6) << run.err.constData();
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    const QString text = QString::fromUtf8(runProgram(pdftotext, {"-layout", out, "-"}).out);
    const QByteArray hash =
        QCryptographicHash::hash(readFileBytes(earlier), QCryptographicHash::Sha256).toHex();
    for (const QString& expected :
         {QStringLiteral("Σύγκριση με αρχείο"), QStringLiteral("2 διαφορές, 0 νέες αναφορές Ζ"),
          QStringLiteral("Σύγκριση με προηγούμενο αρχείο"), QStringLiteral("earlier.log"),
          QString::fromLatin1(hash.toUpper()),
          QStringLiteral("%1 byte").arg(readFileBytes(earlier).size())})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("\\n\\s*2\\s+Λείπει από το προηγούμενο αρχείο\\s*\\n"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("\\n\\s*3\\s+Γεν\\. ΔΦΣΣ\\.\\s+00000999\\s+00000301"))))
        << text.toStdString();
}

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

// ---- Header texts: what the printer sent is recorded and loads again; every text of a header
// prints on its own line, escaped.

// An emulator fixture whose printer tells `serialHex` (11 bytes) as its serial number.
QString fixtureWithSerial(const QTemporaryDir& dir, const char* serialHex) {
    QJsonObject memory =
        QJsonDocument::fromJson(readFileBytes(EmulatorFixtures + "fp700-small.json")).object();
    memory.remove("serialNumber");
    memory["serialNumberHex"] = serialHex;
    const QString path = dir.filePath("odd-serial.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(QJsonDocument(memory).toJson());
    return path;
}

struct SerialCase {
    const char* legend;
    const char* serialHex;
    const char* shown;  // the serial number as --verify-image prints it
};

class OddSerialNumber : public ::testing::TestWithParam<SerialCase> {};

TEST_P(OddSerialNumber, IsRecordedAndTheImageVerifiesReplaysAndCompares) {
    const SerialCase& c = GetParam();
    QTemporaryDir dir;
    const QString image = dir.filePath("read.image");
    const QString live = dir.filePath("live.log");
    {
        EmulatorProcess emulator({"--fixture", fixtureWithSerial(dir, c.serialHex), "--baud", "0"});
        ASSERT_FALSE(emulator.address().isEmpty());
        const ProgramRun run = runReader(
            {"--model", "fp700", "--port", emulator.address(), "--out", live, "--image", image});
        ASSERT_EQ(run.exitCode, 0) << c.legend << "\n" << run.err.constData();
    }
    const ProgramRun verify = runReader({"--verify-image", image});
    EXPECT_EQ(verify.exitCode, 0) << c.legend << "\n" << verify.err.constData();
    EXPECT_EQ(linesStartingWith(verify.out, "serial number:"),
              QList<QByteArray>{QByteArray("serial number: ") + c.shown})
        << verify.out.constData();
    EXPECT_EQ(verify.out.count('\n'), 13) << "one line each:\n" << verify.out.constData();

    const QString replayed = dir.filePath("replay.log");
    const ProgramRun replay = runReader({"--from-image", image, "--out", replayed});
    EXPECT_EQ(replay.exitCode, 0) << c.legend << "\n" << replay.err.constData();
    EXPECT_EQ(readFileBytes(replayed), readFileBytes(live)) << c.legend;

    // The same file twice is refused; a copy of it is the earlier file.
    const QString earlier = dir.filePath("earlier.image");
    ASSERT_TRUE(QFile::copy(image, earlier));
    const ProgramRun compare = runReader({"--from-image", image, "--compare", earlier});
    EXPECT_EQ(compare.exitCode, 0) << c.legend << "\n" << compare.err.constData();
    EXPECT_EQ(linesStartingWith(compare.err, "compare:"),
              QList<QByteArray>{"compare: 0 differences, 0 new Z reports"})
        << compare.err.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Image, OddSerialNumber,
    ::testing::Values(SerialCase{"0xFF", "43415337303035343332FF", "CAS7005432\\xFF"},
                      SerialCase{"a line feed", "434153373030350A333231", "CAS7005\\x0A321"},
                      SerialCase{"a backslash", "4341535C783030353433AA", "CAS\\\\x00543\\xAA"}));

struct HeaderTextCase {
    const char* legend;
    const char* field;
    QString value;
    int exitCode;
    const char* shown;  // a part of --verify-image's output, or of its error when refused
};

class ForgedHeaderText : public ::testing::TestWithParam<HeaderTextCase> {};

TEST_P(ForgedHeaderText, PrintsEscapedOnItsOwnLineOrIsRefusedWhenTooLong) {
    const HeaderTextCase& c = GetParam();
    QTemporaryDir dir;
    const QString image = dir.filePath("forged.image");
    writeFile(image, withChange([&](QJsonObject& f) {
                  QJsonObject h = f["header"].toObject();
                  h[c.field] = c.value;
                  f["header"] = h;
              }));
    const ProgramRun verify = runReader({"--verify-image", image});
    EXPECT_EQ(verify.exitCode, c.exitCode) << c.legend << "\n" << verify.err.constData();
    EXPECT_TRUE((c.exitCode == 0 ? verify.out : verify.err).contains(c.shown))
        << c.legend << "\n"
        << verify.out.constData() << verify.err.constData();
    // No line of the header passes for another: the output has its own lines and no more.
    for (const char* line : {"compare:", "sha256:", "port:", "program:"})
        EXPECT_LE(linesStartingWith(verify.out, line).size(), 1) << c.legend << ": " << line;
    for (const char byte : verify.out + verify.err)
        EXPECT_TRUE(byte == '\n' || uchar(byte) >= 0x20) << c.legend << ": byte " << int(byte);

    const ProgramRun replay = runReader({"--from-image", image, "--format", "pdf"});
    EXPECT_EQ(replay.exitCode, c.exitCode) << c.legend << "\n" << replay.err.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Image, ForgedHeaderText,
    ::testing::Values(
        HeaderTextCase{"a port with a line feed and a fake compare line", "port",
                       "COM1\ncompare: 0 differences, 0 new Z reports", 0,
                       "port: COM1\\x0Acompare: 0 differences, 0 new Z reports\n"},
        HeaderTextCase{"a port with a terminal's escape sequence", "port", "\x1B[2J\rCOM1", 0,
                       "port: \\x1B[2J\\x0DCOM1\n"},
        HeaderTextCase{"a program version with a fake hash line", "programVersion",
                       "0.1.0\nsha256: 00", 0, "program: korvalen 0.1.0\\x0Asha256: 00\n"},
        HeaderTextCase{"a read time with a direction override", "endLocal",
                       QStringLiteral("2026\u202E-12-16"), 0, "to 2026\\u{202E}-12-16"},
        HeaderTextCase{"a port of 256 characters", "port", QString(256, u'p'), 0, "port: pppp"},
        HeaderTextCase{"a port of 257 characters", "port", QString(257, u'p'), 7,
                       "\"port\" is longer than 256 characters"},
        HeaderTextCase{"a port of a megabyte", "port", QString(1 << 20, u'p'), 7,
                       "\"port\" is longer than 256 characters"}));

// ---- Keys and signed images.

struct NewKey {
    int exitCode = -1;
    QString fingerprint;
};

NewKey makeKey(const QString& keyFile) {
    const ProgramRun run = runReader({"--new-key", keyFile});
    NewKey key{run.exitCode, {}};
    for (const QByteArray& line : linesStartingWith(run.out, "fingerprint: "))
        key.fingerprint = QString::fromLatin1(line.mid(13));
    return key;
}

unsigned fileMode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                     : 0xFFFF;
}

TEST(NewKey, WritesThePairPrivateKey0600AndNeverOverwrites) {
    QTemporaryDir dir;
    const QString keyFile = dir.filePath("shop.key");
    const ProgramRun run = runReader({"--new-key", keyFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> fingerprint = linesStartingWith(run.out, "fingerprint: ");
    ASSERT_EQ(fingerprint.size(), 1) << run.out.constData();
    EXPECT_TRUE(QRegularExpression("^fingerprint: [0-9a-f]{64}$")
                    .match(QString::fromLatin1(fingerprint[0]))
                    .hasMatch())
        << fingerprint[0].constData();
    EXPECT_EQ(fileMode(keyFile), 0600u);
    EXPECT_TRUE(readFileBytes(keyFile).startsWith("-----BEGIN PRIVATE KEY-----"));
    EXPECT_TRUE(readFileBytes(keyFile + ".pub").startsWith("-----BEGIN PUBLIC KEY-----"));

    const QByteArray privateKey = readFileBytes(keyFile);
    const QByteArray publicKey = readFileBytes(keyFile + ".pub");
    const ProgramRun again = runReader({"--new-key", keyFile});
    EXPECT_EQ(again.exitCode, 5);
    EXPECT_TRUE(again.err.contains("exists: a key is never overwritten")) << again.err.constData();
    EXPECT_EQ(readFileBytes(keyFile), privateKey);
    EXPECT_EQ(readFileBytes(keyFile + ".pub"), publicKey);
}

// One signed read of the FP-700 fixture, recorded once for the tests below.
struct SignedRecording {
    QTemporaryDir dir;
    QString keyFile;
    QString fingerprint;
    QString image;
    QString failure;  // empty when it was made
};

const SignedRecording& signedRecording() {
    static SignedRecording recording = [] {
        SignedRecording r;
        r.keyFile = r.dir.filePath("shop.key");
        r.image = r.dir.filePath("signed.image");
        const NewKey key = makeKey(r.keyFile);
        r.fingerprint = key.fingerprint;
        if (key.exitCode != 0) r.failure = QStringLiteral("--new-key failed");
        EmulatorProcess emulator({"--fixture", "fp700-small", "--baud", "0"});
        const ProgramRun run = runReader({"--model", "fp700", "--port", emulator.address(),
                                          "--image", r.image, "--sign", r.keyFile});
        if (run.exitCode != 0) r.failure = QString::fromUtf8(run.err);
        return r;
    }();
    return recording;
}

TEST(SignedImage, VerifiesWithItsSignerAndItsReportNamesTheKey) {
    const SignedRecording& r = signedRecording();
    ASSERT_TRUE(r.failure.isEmpty()) << qPrintable(r.failure);
    const ProgramRun verify = runReader({"--verify-image", r.image});
    ASSERT_EQ(verify.exitCode, 0) << verify.err.constData();
    EXPECT_EQ(linesStartingWith(verify.out, "signed by "),
              QList<QByteArray>{"signed by " + r.fingerprint.toLatin1()})
        << verify.out.constData();
    EXPECT_TRUE(verify.out.contains("format: korvalen-fiscal-memory-image version 2"));

    const ProgramRun unsignedImage =
        runReader({"--verify-image", ImageFixtures + "fp700-small.image"});
    EXPECT_EQ(linesStartingWith(unsignedImage.out, "unsigned"), QList<QByteArray>{"unsigned"});

    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");
    const ProgramRun report = runReader({"--from-image", r.image, "--format", "pdf", "--out", pdf});
    ASSERT_EQ(report.exitCode, 0) << report.err.constData();
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    const QString text = QString::fromUtf8(runProgram(pdftotext, {"-layout", pdf, "-"}).out);
    EXPECT_TRUE(text.contains("Υπογραφή εικόνας, αποτύπωμα κλειδιού")) << qPrintable(text);
    EXPECT_TRUE(text.contains(r.fingerprint.toUpper())) << qPrintable(text);
}

// A frame's checksum made right again after a change of its bytes.
QString withRightChecksum(const QString& hex) {
    QByteArray frame = QByteArray::fromHex(hex.toLatin1());
    char sum = 0;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) sum ^= frame[i];
    frame[frame.size() - 1] = sum;
    return QString::fromLatin1(frame.toHex());
}

// The forger's change: Z 3's GPN from 301 to 999 in the printer's answer, the answer's checksum
// and the image's hash made right again.
QByteArray withForgedGpn(const QByteArray& imageJson) {
    QJsonObject file = QJsonDocument::fromJson(imageJson).object();
    const QString original = QString::fromLatin1(QByteArray("00000301").toHex());
    const QString forged = QString::fromLatin1(QByteArray("00000999").toHex());
    QJsonArray transactions = file["transactions"].toArray();
    for (qsizetype t = 0; t < transactions.size(); ++t) {
        QJsonObject transaction = transactions[t].toObject();
        QJsonArray exchanges = transaction["exchanges"].toArray();
        for (qsizetype e = 0; e < exchanges.size(); ++e) {
            QJsonObject exchange = exchanges[e].toObject();
            QString answer = exchange["answer"].toString();
            if (!answer.contains(original)) continue;
            exchange["answer"] = withRightChecksum(answer.replace(original, forged));
            exchanges[e] = exchange;
        }
        transaction["exchanges"] = exchanges;
        transactions[t] = transaction;
    }
    file["transactions"] = transactions;
    return rehashed(file);
}

struct ForgeryCase {
    const char* legend;
    std::function<QByteArray()> image;  // the image before the forger's change
    int exitCode;
    const char* said;  // on --verify-image's standard output or error
};

class ForgedGpn : public ::testing::TestWithParam<ForgeryCase> {};

// What each proves: the SHA-256 finds damage, not a forger; a signature finds the forger.
TEST_P(ForgedGpn, VerifiesWhenUnsignedAndIsRefusedWhenSigned) {
    const ForgeryCase& c = GetParam();
    const QByteArray before = c.image();
    ASSERT_FALSE(before.isEmpty()) << c.legend;
    QTemporaryDir dir;
    const QString image = dir.filePath("forged.image");
    writeFile(image, withForgedGpn(before));
    ASSERT_NE(readFileBytes(image), before);

    const ProgramRun verify = runReader({"--verify-image", image});
    EXPECT_EQ(verify.exitCode, c.exitCode) << c.legend << "\n" << verify.err.constData();
    EXPECT_TRUE((verify.out + verify.err).contains(c.said))
        << c.legend << "\n"
        << verify.out.constData() << verify.err.constData();
    const ProgramRun replay = runReader({"--from-image", image});
    EXPECT_EQ(replay.exitCode, c.exitCode) << c.legend << "\n" << replay.err.constData();
    if (c.exitCode == 0) {
        EXPECT_TRUE(replay.out.contains("00000999")) << replay.out.constData();
    }
    const ProgramRun compare =
        runReader({"--from-image", ImageFixtures + "fp700-small.image", "--compare", image});
    EXPECT_EQ(compare.exitCode, c.exitCode == 0 ? 6 : 7) << c.legend << "\n"
                                                         << compare.err.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Image, ForgedGpn,
    ::testing::Values(ForgeryCase{"unsigned: the hash made right again hides the change",
                                  [] { return readFileBytes(ImageFixtures + "fp700-small.image"); },
                                  0, "unsigned"},
                      ForgeryCase{"signed: the signature no longer matches",
                                  [] {
                                      const SignedRecording& r = signedRecording();
                                      return r.failure.isEmpty() ? readFileBytes(r.image)
                                                                 : QByteArray();
                                  },
                                  7, "the image's signature does not match its content"}));

struct KeyRefusedCase {
    const char* legend;
    std::function<QString(const QTemporaryDir&)> keyFile;
    const char* sentence;
};

class SigningKeyRefused : public ::testing::TestWithParam<KeyRefusedCase> {};

TEST_P(SigningKeyRefused, BeforeTheReadWithStatus7AndNothingWritten) {
    const KeyRefusedCase& c = GetParam();
    QTemporaryDir dir;
    const QString image = dir.filePath("read.image");
    const QString out = dir.filePath("read.log");
    // No printer answers on this port: the key is refused before the port is opened.
    const ProgramRun run = runReader({"--model", "fp700", "--port", "rfc2217://127.0.0.1:1",
                                      "--out", out, "--image", image, "--sign", c.keyFile(dir)});
    EXPECT_EQ(run.exitCode, 7) << c.legend << "\n" << run.err.constData();
    EXPECT_TRUE(run.err.contains(c.sentence)) << c.legend << "\n" << run.err.constData();
    EXPECT_FALSE(QFileInfo::exists(image)) << c.legend;
    EXPECT_FALSE(QFileInfo::exists(out)) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Image, SigningKeyRefused,
    ::testing::Values(KeyRefusedCase{"a missing key file",
                                     [](const QTemporaryDir& d) { return d.filePath("none.key"); },
                                     "does not exist"},
                      KeyRefusedCase{"the public key instead of the private one",
                                     [](const QTemporaryDir& d) {
                                         const QString key = d.filePath("shop.key");
                                         makeKey(key);
                                         return key + ".pub";
                                     },
                                     "is not an unencrypted PEM private key"},
                      KeyRefusedCase{
                          "an image instead of a key",
                          [](const QTemporaryDir&) { return ImageFixtures + "fp700-small.image"; },
                          "is not an unencrypted PEM private key"}));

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
                                  "compare"},
                      RefusedCase{"--sign without --image",
                                  {"--model", "fp700", "--port", "COM1", "--sign", "k"},
                                  "--sign needs --image"},
                      RefusedCase{"--sign with --from-image",
                                  {"--from-image", "x.image", "--sign", "k"},
                                  "--from-image takes no --sign"},
                      RefusedCase{"--verify-image with --sign",
                                  {"--verify-image", "x.image", "--sign", "k"},
                                  "--verify-image takes no --sign"},
                      RefusedCase{"--new-key with --model",
                                  {"--new-key", "k", "--model", "fp700"},
                                  "--new-key takes no --model"},
                      RefusedCase{"--new-key with --image",
                                  {"--new-key", "k", "--image", "x.image"},
                                  "--new-key takes no --image"},
                      RefusedCase{"a port longer than an image's header keeps",
                                  {"--model", "fp700", "--port", QString(257, u'p')},
                                  "--port takes at most 256 characters"}));

}  // namespace
