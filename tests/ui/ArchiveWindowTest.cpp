/*
 * Tests the window's archive of reads end to end: an emulated printer is read, the result is
 * stored, and the strip, the grid's marks, the archive dialog and the stored reads are checked
 * against each other. In ArchiveReads, start() comes first, then readAndStore() for each read. The
 * archive answers by signal, so a spy has to exist before the action that leads to the answer.
 * archivedReads() opens the archive separately, which checks what was stored apart from what the
 * window shows. BadArchiveSetting repeats a read with locations that cannot be opened, and the
 * last test needs no printer.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "archive/Archive.h"
#include "emulator/MemoryTamper.h"
#include "readout/ZExport.h"
#include "tests/ui/PrinterTestSupport.h"
#include "tests/ui/RecordedCasioDevices.h"
#include "tests/ui/UiTestSupport.h"
#include "readout/ReadBase.h"
#include "ui/ArchiveDialog.h"
#include "visit/ArchiveSession.h"
#include "ui/WindowSettings.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

// Has to equal the serial number the emulated printer reports, or archivedReads() finds no reads
// and the dialog's printer row does not match.
constexpr char Serial[] = "CAS50012345";

// The window reading an emulated printer, with an archive of the test's own in a temporary
// folder. The archive answers on its own thread: each step waits for the window to hear back.
class ArchiveReads : public WindowTest {
  protected:
    void TearDown() override {
        form_.reset();  // the devices and their ports go before the emulated printer
        printer_.reset();
        WindowTest::TearDown();
    }

    void start(const QString& archiveLocation) {
        printer_ = std::make_unique<EmulatedPrinter>(QStringLiteral("fp500-small"));
        newWindow();
        captureModalMessages();
        settings_ = std::make_unique<WindowSettings>(dir_.filePath("korvalen.ini"));
        // The location is in the settings before the window receives them, and both are in place
        // before the printer is selected, so the first read already has its archive.
        settings_->setArchiveLocation(archiveLocation);
        form_->setSettings(settings_.get());
        form_->setDeviceMaker(made_.maker());
        form_->controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp500));
        selectAndWait(*form_);
    }
    QString archivePath() const { return dir_.filePath("archive.sqlite"); }

    // A read, then the archive's answer to its store.
    void readAndStore() {
        // The spy is created before the read because the answer may come while readAndWait() is
        // still running. In that case count() is already above zero, and a wait for one more
        // signal would time out.
        QSignalSpy answered(form_.get(), &MainWindow::archiveAnswered);
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
        ASSERT_TRUE(answered.count() > 0 || answered.wait(DeviceWaitMs)) << "no answer";
    }
    QString strip() const { return form_->controls().archiveLabel->text(); }
    QString counts() const { return form_->controls().integrityLabel->text(); }

    std::vector<ReadSummary> archivedReads() {
        // Opens the archive anew on each call, so the result is what the file holds at that
        // moment, independent of the window's own state.
        auto archive = Archive::open(archivePath());
        EXPECT_TRUE(archive.hasValue()) << qPrintable(archive.error().message);
        // ASSERT needs a void function, so a failure is reported with EXPECT and an empty list is
        // returned, which the callers' size checks then catch.
        if (!archive) return {};
        auto reads = (*archive)->readsOf(QString::fromLatin1(Serial));
        EXPECT_TRUE(reads.hasValue());
        return reads ? *reads : std::vector<ReadSummary>{};
    }

    // Members are destroyed in reverse order, so settings_ goes before dir_, the folder its file
    // lives in. The window is handed raw pointers to settings_, which is why TearDown() drops
    // form_ before these members go.
    std::unique_ptr<EmulatedPrinter> printer_;
    RecordedCasioDevices made_;  // outlives the window
    QTemporaryDir dir_;
    std::unique_ptr<WindowSettings> settings_;
};

TEST_F(ArchiveReads, EveryReadIsStoredAndASecondReadShowsNoDifference) {
    start(archivePath());
    readAndStore();
    // The text after << is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    EXPECT_EQ(archivedReads().size(), 1u);
    EXPECT_EQ(strip(), QStringLiteral("Πρώτη ανάγνωση αυτού του Φ/Μ στο αρχείο."));

    readAndStore();
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    const auto reads = archivedReads();
    ASSERT_EQ(reads.size(), 2u);
    // The strip names the earlier read by its end time, taken here from the archive itself, so the
    // test does not depend on when it runs.
    EXPECT_EQ(strip(), QStringLiteral("Καμία διαφορά από την ανάγνωση της %1")
                           .arg(reads[0].ended.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    EXPECT_TRUE(form_->controls().archiveLabel->isVisible() ||
                !form_->isVisible());  // offscreen: shown once the window is
    EXPECT_EQ(form_->controls().grid->display()->comparisonMarkCount(), 0);
    EXPECT_TRUE(counts().contains(QStringLiteral("σύγκριση: 0 διαφέρουν, 0 λείπουν")))
        << qPrintable(counts());
    // The second read names the first as the one before it in the printer's chain.
    EXPECT_EQ(reads[1].sequence, 2);
}

TEST_F(ArchiveReads, ATamperedOldZReportShowsTheDifferenceInTheStripAndTheGrid) {
    start(archivePath());
    readAndStore();
    ASSERT_TRUE(waitDeviceIdle(*form_));
    // One field of one report changes between the two reads, with the device idle. The first
    // stored read keeps the old value and the second gets 777, which is why the counts expected
    // below are exactly 1.
    ASSERT_TRUE(applyZTamper(printer_->engine.memory(), {2, QStringLiteral("gpn"), "777"}));
    readAndStore();
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    const auto reads = archivedReads();
    ASSERT_EQ(reads.size(), 2u) << "the read is stored either way: it is what the printer holds";
    EXPECT_EQ(strip(), QStringLiteral("Διαφορές από την ανάγνωση της %1: 1")
                           .arg(reads[0].ended.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    EXPECT_GT(form_->controls().grid->display()->comparisonMarkCount(), 0);
    EXPECT_TRUE(counts().contains(QStringLiteral("σύγκριση: 1 διαφέρει"))) << qPrintable(counts());

    // The dialog counts the difference, and «Σύγκριση» of the two reads marks it again, with the
    // later read in the grid whatever order they were chosen in.
    form_->showArchive();
    ArchiveDialog* dialog = form_->archiveDialog();
    ASSERT_NE(dialog, nullptr);
    // The list is filled when the archive answers, not when the dialog opens, so its size is
    // polled until both reads are there.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->readList()->topLevelItemCount(), 2, DeviceWaitMs);
    // Column 3 counts the differences from the read before; item 1 is the later of the two reads.
    EXPECT_EQ(dialog->readList()->topLevelItem(1)->text(3), QStringLiteral("1"));
    // Closing and opening the table empties it, so the rows and marks found after the comparison
    // can only come from the archive, not from the read before.
    form_->table().close();
    form_->table().open();
    dialog->readList()->selectAll();
    ASSERT_TRUE(dialog->compareButton()->isEnabled());
    // A new spy, created after the earlier answers, so the wait below ends on the answer to this
    // click.
    QSignalSpy answered(form_.get(), &MainWindow::archiveAnswered);
    dialog->compareButton()->click();
    ASSERT_TRUE(answered.wait(DeviceWaitMs));
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    EXPECT_GT(form_->table().rowCount(), 0);
    EXPECT_EQ(strip(), QStringLiteral("Διαφορές από την ανάγνωση της %1: 1")
                           .arg(reads[0].ended.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    EXPECT_GT(form_->controls().grid->display()->comparisonMarkCount(), 0);
}

TEST_F(ArchiveReads, TheDialogListsPrintersAndReadsAndOpensAReadInTheGrid) {
    start(archivePath());
    readAndStore();
    readAndStore();
    // The printer's reports do not change between the two reads, so this one count serves for the
    // range of the first read and for the grid after opening it.
    const int rows = form_->table().rowCount();
    ASSERT_GT(rows, 0);

    form_->showArchive();
    ArchiveDialog* dialog = form_->archiveDialog();
    ASSERT_NE(dialog, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->readList()->topLevelItemCount(), 2, DeviceWaitMs);
    ASSERT_EQ(dialog->printerList()->topLevelItemCount(), 1);
    const QTreeWidgetItem* printer = dialog->printerList()->topLevelItem(0);
    EXPECT_EQ(printer->text(0), QString::fromLatin1(Serial));
    EXPECT_EQ(printer->text(2), QStringLiteral("2"));
    const QTreeWidgetItem* first = dialog->readList()->topLevelItem(0);
    // The range runs from the first report to the last: with 10 rows the text is "1–10", written
    // with an en dash.
    EXPECT_EQ(first->text(1), QStringLiteral("1–%1").arg(rows));
    EXPECT_EQ(first->text(3), QStringLiteral("—")) << "nothing before the first read";
    EXPECT_EQ(dialog->readList()->topLevelItem(1)->text(3), QStringLiteral("0"));
    EXPECT_EQ(first->text(4).size(), 12);

    // A failed read empties the grid; «Άνοιγμα» fills it from the archive.
    form_->table().close();
    form_->table().open();
    ASSERT_EQ(form_->table().rowCount(), 0);
    // Cleared first, so that exactly one read is selected when the button is checked.
    dialog->readList()->clearSelection();
    dialog->readList()->topLevelItem(0)->setSelected(true);
    ASSERT_TRUE(dialog->openButton()->isEnabled());
    QSignalSpy answered(form_.get(), &MainWindow::archiveAnswered);
    dialog->openButton()->click();
    ASSERT_TRUE(answered.wait(DeviceWaitMs));
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    EXPECT_EQ(form_->table().rowCount(), rows);
    // A read opened from the archive also becomes the window's last image, just as the grid takes
    // its rows, and the title says where it came from.
    ASSERT_TRUE(form_->lastImage().has_value());
    EXPECT_TRUE(form_->windowTitle().contains(QStringLiteral("αρχείο αναγνώσεων")));
}

TEST_F(ArchiveReads, ReadingTheNewReportsBuildsOnTheLatestReadAndGivesTheSameRows) {
    start(archivePath());
    EXPECT_FALSE(form_->controls().readNewAction->isEnabled()) << "the archive knows no printer";
    readAndStore();
    // The export of the full read, kept as bytes: the shorter read below has to give the same
    // export once its reports are joined to the archived ones.
    const QByteArray full = exportZTable(form_->table());
    // The connected printer's serial number is in the archive now.
    QTRY_VERIFY_WITH_TIMEOUT(form_->controls().readNewAction->isEnabled(), DeviceWaitMs);

    // Two signals are awaited, the end of the read and then the archive's answer. Both spies
    // precede the trigger, since the answer may already have come by the time the first wait
    // returns.
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    QSignalSpy answered(form_.get(), &MainWindow::archiveAnswered);
    form_->controls().readNewAction->trigger();
    ASSERT_TRUE(ended.wait(DeviceWaitMs)) << "the read did not end";
    ASSERT_EQ(ended.first().first().value<ReadResult>(), ReadResult::Done);
    ASSERT_TRUE(answered.count() > 0 || answered.wait(DeviceWaitMs)) << "no answer";
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);

    EXPECT_EQ(exportZTable(form_->table()), full);
    const auto reads = archivedReads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(reads[0].buildsOnSha256.isEmpty());
    // The reads are linked by hash: the second names the first as the one it builds on, while a
    // full read leaves the field empty.
    EXPECT_EQ(reads[1].buildsOnSha256, reads[0].readSha256);
    EXPECT_TRUE(strip().startsWith(QStringLiteral("Καμία διαφορά από την ανάγνωση της ")))
        << qPrintable(strip());
    // The reports before the overlap came from the archive: the strip claims nothing of them,
    // and the archive's list gives the read the range it took from the printer.
    EXPECT_TRUE(strip().contains(QStringLiteral("που διαβάστηκαν ξανά")))
        << qPrintable(strip());
    const int rows = form_->table().rowCount();
    // With no more rows than the overlap, the range expected below would start at 1 or lower and
    // would not differ from that of a full read.
    ASSERT_GT(rows, NewOnlyOverlap);
    form_->showArchive();
    ArchiveDialog* dialog = form_->archiveDialog();
    ASSERT_NE(dialog, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->readList()->topLevelItemCount(), 2, DeviceWaitMs);
    EXPECT_EQ(dialog->readList()->topLevelItem(0)->text(1), QStringLiteral("1–%1").arg(rows));
    // No report was added between the reads, so only the overlap was taken from the printer. With
    // 10 rows and an overlap of 3, the range would be 10 - 3 + 1 = 8, hence "8–10".
    EXPECT_EQ(dialog->readList()->topLevelItem(1)->text(1),
              QStringLiteral("%1–%2").arg(rows - NewOnlyOverlap + 1).arg(rows));
}

// An image of a read the archive holds, saved and opened again, is not stored twice.
TEST_F(ArchiveReads, AnImageTheArchiveHoldsIsNotStoredAgain) {
    start(archivePath());
    readAndStore();
    const QString path = dir_.filePath("read.image");
    // The save dialog, like the open dialog below, is replaced by a function that returns the path
    // at once, so no real dialog waits for a user.
    form_->setSaveDialog([path](QWidget*, const QString&, const SaveProposal&) { return path; });
    form_->saveToFile();
    ASSERT_TRUE(QFile::exists(path));

    form_->setOpenDialog(
        [path](QWidget*, const QString&, const QString&, const QStringList&) { return path; });
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    // The archive answers for an opened image too, even when it stores nothing; the strip's text
    // is checked only after that answer.
    QSignalSpy answered(form_.get(), &MainWindow::archiveAnswered);
    form_->openImage();
    ASSERT_TRUE(ended.wait(DeviceWaitMs)) << "the image did not open";
    ASSERT_TRUE(answered.count() > 0 || answered.wait(DeviceWaitMs)) << "no answer";
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    const auto reads = archivedReads();
    // Still one read: the image was recognised as the one already stored, and the strip names that
    // read by its end time.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(strip(),
              QStringLiteral("Η εικόνα είναι ήδη στο αρχείο αναγνώσεων: η ανάγνωση της %1.")
                  .arg(reads[0].ended.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
}

// One kind of unusable location. The name becomes the last part of the test's name, so it may hold
// only letters, digits and underscores.
struct BadArchive {
    const char* name;
    QByteArray content;  // written at the location first; empty: a folder stands there
};

class BadArchiveSetting : public ArchiveReads, public ::testing::WithParamInterface<BadArchive> {};

TEST_P(BadArchiveSetting, SaysSoInGreekAndTheGridKeepsTheRows) {
    const QString location = dir_.filePath(QStringLiteral("bad.sqlite"));
    // The location is spoilt before start(), so the window meets it on its very first use of the
    // archive.
    if (GetParam().content.isEmpty()) {
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("bad.sqlite")));
    } else {
        QFile file(location);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    start(location);
    // The read itself still has to end as Done, and the archive has to answer although it could
    // not store; a failed archive must not cost the user the rows.
    readAndStore();
    EXPECT_GT(form_->table().rowCount(), 0);
    // Exactly one message: a second warning for the same failure would break this check.
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].kind, MessageKind::Warning);
    EXPECT_TRUE(
        shown_[0].text.startsWith(QStringLiteral("Η ανάγνωση δεν φυλάχτηκε στο αρχείο αναγνώσεων")))
        << qPrintable(shown_[0].text);
    // The archive's own message, whole, after the window's first line.
    const auto opened = Archive::open(location);
    ASSERT_FALSE(opened.hasValue());
    EXPECT_TRUE(shown_[0].text.endsWith(QStringLiteral("\r\n") + opened.error().message))
        << qPrintable(shown_[0].text);
    EXPECT_EQ(strip(), QStringLiteral("Η ανάγνωση δεν φυλάχτηκε στο αρχείο αναγνώσεων."));
    // The file that is not an archive is left as it was.
    if (!GetParam().content.isEmpty()) {
        QFile file(location);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), GetParam().content);
    }
}

// The last argument turns each entry's name into the suffix of its test, as in
// "Table/BadArchiveSetting.SaysSoInGreekAndTheGridKeepsTheRows/NotSqlite". The empty content of
// the second entry selects the folder case.
INSTANTIATE_TEST_SUITE_P(Table, BadArchiveSetting,
                         ::testing::Values(BadArchive{"NotSqlite", "a text file, not a database\n"},
                                           BadArchive{"AFolder", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The location entry: named, back to the program's own, and off.
TEST(ArchiveSettings, ALocationIsRememberedAndOffTurnsTheArchiveOff) {
    QTemporaryDir dir;
    // Declared before the window further down, so the settings outlive the form that is given a
    // pointer to them.
    WindowSettings settings(dir.filePath("korvalen.ini"));
    EXPECT_FALSE(settings.archiveOff());
    // Settings of a file of their own keep their archive beside it, never in the user's.
    EXPECT_EQ(settings.archiveLocation(), dir.filePath("archive.sqlite"));
    // The spaces at both ends are dropped when the location is stored. A server address is kept as
    // it is, not turned into a path.
    settings.setArchiveLocation(QStringLiteral(" postgresql://kara@office/korvalen "));
    EXPECT_EQ(settings.archiveLocation(), QStringLiteral("postgresql://kara@office/korvalen"));
    settings.setArchiveOff(true);
    EXPECT_TRUE(settings.archiveOff());

    MainWindow form;
    form.setSettings(&settings);
    // Off wins over a location: the settings still name one, yet the archive stays off and both of
    // its actions are disabled.
    EXPECT_FALSE(form.archive().on());
    EXPECT_FALSE(form.controls().archiveAction->isEnabled());
    EXPECT_FALSE(form.controls().readNewAction->isEnabled());
    // Naming a location with false as the second argument turns the archive on again at once, in
    // the same window and without new settings.
    form.setArchiveLocation(dir.filePath("other.sqlite"), false);
    EXPECT_TRUE(form.archive().on());
    EXPECT_EQ(form.archive().location(), dir.filePath("other.sqlite"));
    EXPECT_TRUE(form.controls().archiveAction->isEnabled());
    EXPECT_EQ(form.controls().archiveAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    EXPECT_EQ(form.controls().readNewAction->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
}

}  // namespace
