#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "archive/Archive.h"
#include "readout/ZExport.h"
#include "tests/e2e/ProcessRun.h"
#include "tests/support/MessageCapture.h"
#include "ui/MainWindow.h"
#include "ui/WindowSettings.h"
#include "visit/ArchiveSession.h"

using namespace korvalen;

// The window and korvalen-read over one emulated printer and one archive: a full read, a read of
// the new Z reports, an image's replay and an archived read give both the same rows and exports,
// the same words about the archive, and keep the archive alike.

namespace {

constexpr int DeviceWaitMs = 60000;
constexpr char Serial[] = "CAS50012345";

QList<QByteArray> linesStarting(const QByteArray& err, const QByteArray& start) {
    QList<QByteArray> lines;
    for (const QByteArray& line : err.split('\n'))
        if (line.startsWith(start)) lines << line;
    return lines;
}

class BothPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(emulator_.address().isEmpty());
        qputenv("KORVALEN_COM3", emulator_.address().toUtf8());
        qputenv("KORVALEN_COM4", "/nonexistent/ttyKorvalen");
        settings_ = std::make_unique<WindowSettings>(dir_.filePath("korvalen.ini"));
        settings_->setArchiveLocation(archivePath());
        form_ = std::make_unique<MainWindow>();
        form_->setDeviceMessages(&deviceMessages_);
        form_->setMessageDialog([this](const QString& text, MessageKind) {
            dialogs_.push_back(text);
            return 1;
        });
        form_->setSettings(settings_.get());
        form_->controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp500));
        windowOnLine(false);
    }
    void TearDown() override {
        form_.reset();
        qunsetenv("KORVALEN_COM3");
        qunsetenv("KORVALEN_COM4");
    }

    QString archivePath() const { return dir_.filePath("archive.sqlite"); }
    // The emulated printer takes one line at a time: the window is connected to it (COM3), or
    // to a port that leads nowhere (COM4) while korvalen-read takes it.
    void windowOnLine(bool on) {
        form_->controls().portList->setCurrentIndex(form_->controls().portList->findData(
            on ? QStringLiteral("COM3:") : QStringLiteral("COM4:"), PortList::NameRole));
        form_->applyDeviceSelection();
        ASSERT_TRUE(waitIdle());
    }
    bool waitIdle() {
        if (!form_->deviceBusy()) return true;
        QSignalSpy idle(form_.get(), &MainWindow::deviceIdle);
        return idle.wait(DeviceWaitMs);
    }
    // `start` in the window (a read, a read of the new reports, an image's opening), then the
    // archive's answer to it.
    void inWindow(const std::function<void()>& start) {
        QSignalSpy ended(form_.get(), &MainWindow::readEnded);
        QSignalSpy answered(form_.get(), &MainWindow::archiveAnswered);
        start();
        ASSERT_TRUE(ended.count() > 0 || ended.wait(DeviceWaitMs)) << "nothing ended";
        ASSERT_TRUE(answered.count() > 0 || answered.wait(DeviceWaitMs)) << "no answer";
        ASSERT_TRUE(waitIdle());
        ASSERT_TRUE(dialogs_.empty()) << qPrintable(dialogs_.front());
    }
    ProgramRun reader(const QStringList& arguments) {
        return runReader(QStringList{"--archive", archivePath()} + arguments);
    }
    std::vector<ReadSummary> archived() {
        auto archive = Archive::open(archivePath());
        EXPECT_TRUE(archive.hasValue()) << qPrintable(archive.error().message);
        if (!archive) return {};
        auto reads = (*archive)->readsOf(QString::fromLatin1(Serial));
        return reads ? *reads : std::vector<ReadSummary>{};
    }
    QString strip() const { return form_->controls().archiveLabel->text(); }
    // The information line korvalen-read gives of the archive (after `information: `).
    static QString archiveLine(const ProgramRun& run) {
        const QList<QByteArray> lines = linesStarting(run.err, "information: ");
        return lines.isEmpty()
                   ? QString()
                   : QString::fromUtf8(lines.last().mid(int(sizeof "information: ") - 1));
    }

    EmulatorProcess emulator_{{"--fixture", "fp500-small", "--baud", "0"}};
    QTemporaryDir dir_;
    MessageCapture deviceMessages_;
    std::vector<QString> dialogs_;
    std::unique_ptr<WindowSettings> settings_;
    std::unique_ptr<MainWindow> form_;
};

TEST_F(BothPrograms, GiveTheSameRowsAndKeepTheArchiveAlike) {
    // A full read by korvalen-read, then by the window: the same rows, compared alike.
    const QString image = dir_.filePath("first.image");
    const ProgramRun first = reader({"--port", "COM3", "--model", "fp500", "--out",
                                     dir_.filePath("first.log"), "--image", image});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    const QByteArray rows = readFileBytes(dir_.filePath("first.log"));
    windowOnLine(true);
    inWindow([this] { form_->readFiscalMemory(); });
    windowOnLine(false);
    EXPECT_EQ(exportZTable(form_->table()), rows);
    auto reads = archived();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(strip().startsWith(QStringLiteral("Καμία διαφορά από την ανάγνωση της ")))
        << qPrintable(strip());

    // The new Z reports only, by each: the full rows, and the same words of what was compared.
    const ProgramRun newOnly = reader(
        {"--port", "COM3", "--model", "fp500", "--new-only", "--out", dir_.filePath("new.log")});
    ASSERT_EQ(newOnly.exitCode, 0) << newOnly.err.constData();
    EXPECT_EQ(readFileBytes(dir_.filePath("new.log")), rows);
    const QString readerWords = archiveLine(newOnly);
    windowOnLine(true);
    QTRY_VERIFY_WITH_TIMEOUT(form_->controls().readNewAction->isEnabled(), DeviceWaitMs);
    inWindow([this] { form_->readNewReports(); });
    windowOnLine(false);
    EXPECT_EQ(exportZTable(form_->table()), rows);
    EXPECT_EQ(strip().section(QStringLiteral(" της "), 0, 0),
              readerWords.section(QStringLiteral(" της "), 0, 0));
    EXPECT_TRUE(strip().contains(QStringLiteral("που διαβάστηκαν ξανά"))) << qPrintable(strip());
    reads = archived();
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[2].buildsOnSha256, reads[1].readSha256);
    EXPECT_EQ(reads[3].buildsOnSha256, reads[2].readSha256);

    // The first read's image replayed by each: the archive holds it, so neither stores it again,
    // and both say so in the same words.
    const ProgramRun replay = reader({"--from-image", image, "--out", dir_.filePath("replay.log")});
    ASSERT_EQ(replay.exitCode, 0) << replay.err.constData();
    EXPECT_EQ(readFileBytes(dir_.filePath("replay.log")), rows);
    form_->setOpenDialog(
        [image](QWidget*, const QString&, const QString&, const QStringList&) { return image; });
    inWindow([this] { form_->openImage(); });
    EXPECT_EQ(exportZTable(form_->table()), rows);
    EXPECT_EQ(strip(), archiveLine(replay));
    EXPECT_EQ(strip(),
              QStringLiteral("Η εικόνα είναι ήδη στο αρχείο αναγνώσεων: η ανάγνωση της %1.")
                  .arg(reads[0].ended.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    EXPECT_EQ(archived().size(), 4u);

    // The latest archived read, out of each: the same rows again, nothing stored.
    const ProgramRun fromArchive =
        reader({"--from-archive", Serial, "--out", dir_.filePath("archived.log")});
    ASSERT_EQ(fromArchive.exitCode, 0) << fromArchive.err.constData();
    EXPECT_EQ(readFileBytes(dir_.filePath("archived.log")), rows);
    QSignalSpy answered(form_.get(), &MainWindow::archiveAnswered);
    form_->openArchivedRead(reads[1].id);
    ASSERT_TRUE(answered.wait(DeviceWaitMs));
    EXPECT_EQ(exportZTable(form_->table()), rows);
    EXPECT_EQ(archived().size(), 4u);
}

}  // namespace
