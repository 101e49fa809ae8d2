#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <ostream>
#include <vector>

#include "tests/e2e/ProcessRun.h"

// korvalen-read's outputs as one set: the export, the image and the PDF are handed over together
// or not at all, whatever fails or stops the run before that.

namespace {

const QString EmulatorFixtures = QStringLiteral(KORVALEN_SOURCE_DIR "/emulator/fixtures/");
const QString ImageFixtures = QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/");
const QByteArray OldExport = "an older export that must survive\r\n";
const QByteArray OldImage = "an older image that must survive\n";

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

QStringList filesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// ---- Two options naming one file: refused before anything is read or the port opened.

struct SameFileCase {
    const char* legend;
    // Arguments with {dir} for the test's folder; IMG is an image there, EXP an export, LINK a
    // symbolic link to IMG, HARD a hard link to IMG, DANGLING a link to NOT-YET, which is not.
    QStringList arguments;
};

void PrintTo(const SameFileCase& c, std::ostream* os) {
    *os << c.legend;
}

class SameFile : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFile, IsAUsageErrorThatLeavesEveryFileAsItWas) {
    QTemporaryDir dir;
    const QString image = dir.filePath("IMG");
    ASSERT_TRUE(QFile::copy(ImageFixtures + "fp700-small.image", image));
    writeFile(dir.filePath("EXP"), OldExport);
    ASSERT_TRUE(QFile::link(image, dir.filePath("LINK")));
    ASSERT_EQ(::link(QFile::encodeName(image).constData(),
                     QFile::encodeName(dir.filePath("HARD")).constData()),
              0);
    ASSERT_TRUE(QFile::link(dir.filePath("NOT-YET"), dir.filePath("DANGLING")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QByteArray imageBytes = readFileBytes(image);
    const QStringList before = filesIn(dir);
    QStringList arguments;
    for (const QString& argument : GetParam().arguments)
        arguments << QString(argument).replace(QStringLiteral("{dir}"), dir.path());

    const ProgramRun run = runReader(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains("name the same file")) << run.err.constData();
    EXPECT_FALSE(run.err.contains("COM PORT ERROR")) << "refused before the port is opened";
    EXPECT_EQ(readFileBytes(image), imageBytes);
    EXPECT_EQ(readFileBytes(dir.filePath("EXP")), OldExport);
    EXPECT_EQ(filesIn(dir), before);
}

// The port is a closed one: a run that got past the check would say it could not open it.
const QStringList LivePort{"--model", "fp700", "--port", "rfc2217://127.0.0.1:1"};

INSTANTIATE_TEST_SUITE_P(
    Options, SameFile,
    ::testing::Values(
        SameFileCase{"out and image, a new file", LivePort + QStringList{"--out", "{dir}/NEW",
                                                                           "--image",
                                                                           "{dir}/NEW"}},
        SameFileCase{"out and image through another path",
                     LivePort + QStringList{"--out", "{dir}/sub/../NEW", "--image", "{dir}/NEW"}},
        SameFileCase{"out over the image replayed", {"--from-image", "{dir}/IMG", "--out",
                                                     "{dir}/IMG"}},
        SameFileCase{"out over the image replayed, through a link",
                     {"--from-image", "{dir}/IMG", "--out", "{dir}/LINK"}},
        SameFileCase{"out over the image replayed, through a hard link",
                     {"--from-image", "{dir}/IMG", "--out", "{dir}/HARD"}},
        SameFileCase{"the image compared with itself",
                     {"--from-image", "{dir}/LINK", "--compare", "{dir}/IMG"}},
        SameFileCase{"out over the earlier file",
                     LivePort + QStringList{"--compare", "{dir}/EXP", "--out", "{dir}/EXP"}},
        SameFileCase{"image over the earlier file",
                     LivePort + QStringList{"--compare", "{dir}/IMG", "--image", "{dir}/LINK"}},
        SameFileCase{"the export over the signing key",
                     LivePort + QStringList{"--image", "{dir}/NEW", "--sign", "{dir}/EXP",
                                            "--out", "{dir}/EXP"}},
        SameFileCase{"a link to a file not made yet",
                     LivePort + QStringList{"--out", "{dir}/DANGLING", "--image",
                                            "{dir}/NOT-YET"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- A destination that fails at the end leaves the others as they were.

struct FullCase {
    const char* legend;
    bool imageOnDevice;  // else the export goes to the full device
};

void PrintTo(const FullCase& c, std::ostream* os) {
    *os << c.legend;
}

class FullDestination : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullDestination, LeavesTheRegularFileAsItWas) {
    EmulatorProcess emulator({"--fixture", "fp700-small", "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    QTemporaryDir dir;
    const QString regular = dir.filePath(GetParam().imageOnDevice ? "FP700.LOG" : "read.image");
    const QByteArray old = GetParam().imageOnDevice ? OldExport : OldImage;
    writeFile(regular, old);
    const QString image = GetParam().imageOnDevice ? QStringLiteral("/dev/full") : regular;
    const QString out = GetParam().imageOnDevice ? regular : QStringLiteral("/dev/full");

    const ProgramRun run = runReader(
        {"--model", "fp700", "--port", emulator.address(), "--out", out, "--image", image});
    EXPECT_EQ(run.exitCode, 5) << run.err.constData();
    EXPECT_TRUE(run.err.contains("cannot write /dev/full")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("left as they were: " + regular.toUtf8())) << run.err.constData();
    EXPECT_EQ(readFileBytes(regular), old);
    EXPECT_EQ(filesIn(dir).size(), 1) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Devices, FullDestination,
                         ::testing::Values(FullCase{"the image", true},
                                           FullCase{"the export", false}),
                         [](const auto& info) {
                             return info.param.imageOnDevice ? std::string("Image")
                                                             : std::string("Export");
                         });

// ---- A stop after the last answer, while the outputs are being made.

// A printer whose every other Z report is dated before the one above it: the read ends with
// one integrity line each on standard error, far more than a pipe holds.
QByteArray memoryWithManyFindings(int zReports) {
    QFile fixture(EmulatorFixtures + "fp700-small.json");
    if (!fixture.open(QIODevice::ReadOnly)) return {};
    QJsonObject memory = QJsonDocument::fromJson(fixture.readAll()).object();
    QJsonArray reports;
    for (int z = 1; z <= zReports; ++z)
        reports.append(QJsonObject{
            {"z", z},
            {"date", z % 2 ? "2023-06-05 21:10" : "2001-01-01 10:00"},
            {"hourFlag", 2},
            {"signature", QStringLiteral("%1").arg(z, 40, 16, QLatin1Char('0')).toUpper()},
            {"signature2", QStringLiteral("%1").arg(z * 7, 40, 16, QLatin1Char('0')).toUpper()},
            {"counter5", 1},
            {"gpn", z},
            {"counter1", 1},
            {"disconnections", 0},
            {"counter3", 0},
            {"counter4", 0}});
    memory.insert(QStringLiteral("zReports"), reports);
    return QJsonDocument(memory).toJson(QJsonDocument::Compact);
}

// korvalen-read with its standard error on a pipe the test reads only when told: the program
// blocks in its messages once the pipe is full, at a moment the test knows.
class HeldReader {
  public:
    explicit HeldReader(const QStringList& arguments) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        ::fcntl(fds[0], F_SETPIPE_SZ, PipeBytes);
        readEnd_ = fds[0];
        std::vector<QByteArray> words{QByteArrayLiteral(KORVALEN_READ_PATH)};
        for (const QString& argument : arguments) words.push_back(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
    }
    ~HeldReader() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (readEnd_ >= 0) ::close(readEnd_);
    }

    // Waits until the program has written `bytes` to standard error and not ended; false when it
    // ended first.
    bool awaitWritten(int bytes) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 300'000) {
            int held = 0;
            ::ioctl(readEnd_, FIONREAD, &held);
            if (held >= bytes) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                status_ = status;
                return false;
            }
            QThread::msleep(20);
        }
        return false;
    }

    void signal(int number) { ::kill(pid_, number); }

    // Reads standard error to its end and waits for the program; its exit status, -1 when a
    // signal ended it.
    int finish() {
        char buffer[4096];
        for (ssize_t count; (count = ::read(readEnd_, buffer, sizeof buffer)) != 0;)
            if (count > 0) err_.append(buffer, count);
        if (!reaped_) {
            ::waitpid(pid_, &status_, 0);
            reaped_ = true;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    const QByteArray& err() const { return err_; }

    static constexpr int PipeBytes = 64 * 1024;

  private:
    pid_t pid_ = -1;
    int readEnd_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    QByteArray err_;
};

struct LateStopCase {
    const char* legend;
    bool fromImage;
    const char* format;
    int signalNumber;
    int exitCode;
};

void PrintTo(const LateStopCase& c, std::ostream* os) {
    *os << c.legend;
}

class LateStop : public ::testing::TestWithParam<LateStopCase> {};

TEST_P(LateStop, LeavesEveryDestinationAsItWas) {
    const LateStopCase& c = GetParam();
    constexpr int ZReports = 3000;  // about 1000 findings of 50 bytes: twice the pipe
    QTemporaryDir dir;
    const QString memory = dir.filePath("memory.json");
    writeFile(memory, memoryWithManyFindings(ZReports));
    EmulatorProcess emulator({"--fixture", memory, "--baud", "0"});
    ASSERT_FALSE(emulator.address().isEmpty());
    const QString recorded = dir.filePath("recorded.image");
    QStringList arguments;
    if (c.fromImage) {
        const ProgramRun record = runReader(
            {"--model", "fp700", "--port", emulator.address(), "--image", recorded, "--out",
             dir.filePath("recorded.log")});
        ASSERT_EQ(record.exitCode, 0) << record.err.constData();
        arguments << "--from-image" << recorded;
    } else {
        arguments << "--model" << "fp700" << "--port" << emulator.address() << "--image"
                  << dir.filePath("read.image");
        writeFile(dir.filePath("read.image"), OldImage);
    }
    const QString out = dir.filePath("export");
    writeFile(out, OldExport);
    arguments << "--out" << out << "--format" << c.format;
    const QStringList before = filesIn(dir);
    const QByteArray recordedBytes = readFileBytes(recorded);

    HeldReader reader(arguments);
    // Half the pipe is more than anything the program says before the read's last answer: from
    // here on it is writing the read's findings, and stops once the pipe is full.
    ASSERT_TRUE(reader.awaitWritten(HeldReader::PipeBytes / 2)) << reader.finish() << "\n"
                                                                << reader.err().constData();
    reader.signal(c.signalNumber);
    EXPECT_EQ(reader.finish(), c.exitCode) << reader.err().constData();
    EXPECT_TRUE(QString::fromUtf8(reader.err()).contains(QStringLiteral("Η ανάγνωση διακόπηκε")))
        << reader.err().right(300).constData();
    EXPECT_EQ(readFileBytes(out), OldExport);
    if (c.fromImage)
        EXPECT_EQ(readFileBytes(recorded), recordedBytes);
    else
        EXPECT_EQ(readFileBytes(dir.filePath("read.image")), OldImage);
    EXPECT_EQ(filesIn(dir), before) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    AfterTheLastAnswer, LateStop,
    ::testing::Values(LateStopCase{"read_SIGTERM", false, "log", SIGTERM, 143},
                      LateStopCase{"read_pdf_SIGINT", false, "pdf", SIGINT, 130},
                      LateStopCase{"replay_SIGINT", true, "csv", SIGINT, 130},
                      LateStopCase{"replay_pdf_SIGTERM", true, "pdf", SIGTERM, 143}),
    [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
